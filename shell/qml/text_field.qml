import QtQuick
import QtQuick.Controls.Basic

TextField {
    id: field

    property int font_size: 24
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

    readonly property var current_style: readOnly || !enabled ? (style_disabled || style_normal)
                                       : activeFocus ? style_focus : style_normal

    // Only edits by the player, not text set by the program.
    signal edited(string value)

    font.pixelSize: font_size
    color: !enabled ? text_disabled : activeFocus ? text_focus : text_normal
    selectionColor: "#126a83"
    leftPadding: current_style ? current_style.content.left : 10
    rightPadding: current_style ? current_style.content.right : 10
    topPadding: current_style ? current_style.content.top : 6
    bottomPadding: current_style ? current_style.content.bottom : 6
    cursorDelegate: Rectangle {
        width: 2
        color: field.caret_color
        visible: field.cursorVisible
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
    onTextEdited: edited(text)
}
