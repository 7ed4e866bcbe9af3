// A whole-number field with range, step and a prefix ("$5000");
// `picked(value)` reports the player's changes only. Typed values must lie on
// the step from `from` and inside the range; anything else is refused and the
// field keeps its value.
import QtQuick
import QtQuick.Controls.Basic

SpinBox {
    id: field

    property int font_size: 24
    property string prefix

    signal picked(int value)

    function accepts(value) {
        return !isNaN(value) && value >= from && value <= to && (value - from) % Math.max(1, stepSize) === 0
    }
    function parse(text) {
        const digits = text.startsWith(field.prefix) ? text.slice(field.prefix.length) : text
        return /^-?[0-9]+$/.test(digits) ? parseInt(digits, 10) : NaN
    }

    font.pixelSize: font_size
    editable: true
    textFromValue: function(value) { return field.prefix + value }
    valueFromText: function(text) {
        const value = field.parse(text)
        return field.accepts(value) ? value : field.value
    }
    validator: RegularExpressionValidator {
        regularExpression: /.*/
    }
    onValueModified: picked(value)
}
