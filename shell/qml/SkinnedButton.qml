// A button drawn by its skin: a style box and a text colour per state, set
// from C++ (apply_skin). Without a skin it draws a plain navy box.
import QtQuick
import QtQuick.Controls.Basic

Button {
    id: control

    property int font_size: 23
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
    property int minimum_width: 0
    property int minimum_height: 0
    // Presses still let a drag scroll the pane the button sits in.
    property bool lets_drag_through: true

    readonly property var current_style: !enabled ? style_disabled
                                       : down ? style_pressed
                                       : hovered ? style_hover
                                       : style_normal
    readonly property color current_text: !enabled ? text_disabled
                                        : down ? text_pressed
                                        : hovered ? text_hover
                                        : visualFocus ? text_focus
                                        : text_normal
    readonly property bool skinned: style_normal !== null && style_normal !== undefined

    font.pixelSize: font_size
    implicitWidth: Math.max(minimum_width, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(minimum_height, implicitContentHeight + topPadding + bottomPadding)
    leftPadding: current_style ? current_style.content.left : 12
    rightPadding: current_style ? current_style.content.right : 12
    topPadding: current_style ? current_style.content.top : 6
    bottomPadding: current_style ? current_style.content.bottom : 6

    background: Item {
        StyleFrame {
            anchors.fill: parent
            box: control.current_style
        }
        StyleFrame {
            anchors.fill: parent
            box: control.style_focus
            visible: control.visualFocus && control.enabled
        }
        Rectangle {
            anchors.fill: parent
            visible: !control.skinned
            color: control.down ? "#020f18" : "#061d2b"
            border.color: "#78afca"
            border.width: 2
            radius: 8
        }
    }

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.current_text
        style: control.outline_size > 0 ? Text.Outline : Text.Normal
        styleColor: control.outline_color
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
