// A whole-number field with range, step and a prefix ("$5000");
// `picked(value)` reports the player's changes only. Typed values must lie on
// the step from `from` and inside the range; anything else is refused and the
// field keeps its value. It wears the text fields' frame; its own − and +
// steppers are drawn in the game's look, or left out (`steppers` false) where
// the screen puts its own buttons beside the field.
import QtQuick
import QtQuick.Controls.Basic

SpinBox {
    id: field

    property int font_size: 24
    property string prefix
    property bool steppers: true
    property var style_normal: null
    property var style_hover: null
    property var style_pressed: null
    property var style_disabled: null
    property var style_focus: null
    property color text_normal: "#f5f9fc"
    property color text_hover: "#f5f9fc"
    property color text_pressed: "#f5f9fc"
    property color text_disabled: "#9fc5dc"
    property color text_focus: "#f5f9fc"
    property int outline_size: 0
    property color outline_color: "transparent"
    property color caret_color: "#00e4ef"
    property color selection_color: "#126a83"

    readonly property var current_style: !enabled ? (style_disabled || style_normal)
                                       : activeFocus ? style_focus : style_normal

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

    padding: 0
    leftPadding: steppers ? up.indicator.width : 0
    rightPadding: steppers ? down.indicator.width : 0

    contentItem: TextInput {
        text: field.displayText
        font: field.font
        color: !field.enabled ? field.text_disabled : field.activeFocus ? field.text_focus : field.text_normal
        selectionColor: field.selection_color
        selectedTextColor: field.text_normal
        horizontalAlignment: Qt.AlignHCenter
        verticalAlignment: Qt.AlignVCenter
        // Digits and the dollar sign read left to right inside Arabic screens.
        LayoutMirroring.enabled: false
        readOnly: !field.editable
        validator: field.validator
        inputMethodHints: Qt.ImhDigitsOnly
        selectByMouse: true
        clip: true
        cursorDelegate: Rectangle {
            width: 2
            color: field.caret_color
            visible: parent.cursorVisible
        }
    }

    background: Item {
        implicitWidth: 200
        implicitHeight: 48
        StyleFrame {
            anchors.fill: parent
            box: field.current_style
        }
        Rectangle {
            anchors.fill: parent
            visible: !field.current_style
            color: "#061d2b"
            border.color: field.activeFocus ? "#00e4ef" : "#78afca"
            border.width: 2
            radius: 8
        }
    }

    component Stepper: Item {
        id: stepper

        required property var part
        required property string sign

        visible: field.steppers
        width: field.steppers ? Math.min(field.height, field.width / 4) : 0
        height: field.height
        StyleFrame {
            anchors.fill: parent
            anchors.margins: 4
            box: !stepper.enabled ? field.style_disabled
               : stepper.part.pressed || stepper.part.hovered ? field.style_focus : field.style_normal
        }
        Text {
            anchors.fill: parent
            text: stepper.sign
            font: field.font
            color: stepper.enabled ? field.text_normal : field.text_disabled
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }
    // The right end lowers and the left end raises, as "+" stands left of
    // "−" on the game's right-to-left screens.
    down.indicator: Stepper {
        part: field.down
        sign: "−"
        x: field.width - width
        enabled: field.value > field.from
    }
    up.indicator: Stepper {
        part: field.up
        sign: "+"
        x: 0
        enabled: field.value < field.to
    }
}
