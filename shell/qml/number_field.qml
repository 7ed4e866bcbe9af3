// A whole-number field with range, step and a prefix ("$5000");
// `picked(value)` reports the player's changes only.
import QtQuick
import QtQuick.Controls.Basic

SpinBox {
    id: field

    property int font_size: 24
    property string prefix

    signal picked(int value)

    font.pixelSize: font_size
    editable: true
    textFromValue: function(value) { return field.prefix + value }
    valueFromText: function(text) {
        const digits = text.startsWith(field.prefix) ? text.slice(field.prefix.length) : text
        const value = parseInt(digits, 10)
        return isNaN(value) ? field.value : value
    }
    validator: RegularExpressionValidator {
        regularExpression: /.*/
    }
    onValueModified: picked(value)
}
