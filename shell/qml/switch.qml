// An on/off switch with its text; `switched(on)` reports the player's toggles.
// Its pictures (icon_on, icon_off) are drawn at run time by the theme.
import QtQuick
import QtQuick.Controls.Basic

Switch {
    id: control

    property int font_size: 23
    property string icon_on
    property string icon_off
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

    readonly property var current_style: !enabled ? style_disabled
                                       : down ? style_pressed
                                       : hovered || visualFocus ? style_hover
                                       : style_normal

    signal switched(bool on)

    font.pixelSize: font_size
    onToggled: switched(checked)

    leftPadding: current_style ? current_style.content.left : 0
    rightPadding: current_style ? current_style.content.right : 0

    background: StyleFrame {
        box: control.current_style
    }

    indicator: Image {
        x: control.mirrored ? control.leftPadding : control.width - width - control.rightPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        width: 64
        height: 36
        visible: control.icon_on.length > 0
        source: control.checked ? control.icon_on : control.icon_off
    }
    contentItem: Text {
        leftPadding: control.mirrored ? control.indicator.width + control.spacing : 0
        rightPadding: control.mirrored ? 0 : control.indicator.width + control.spacing
        text: control.text
        font: control.font
        color: !control.enabled ? control.text_disabled
             : control.down ? control.text_pressed
             : control.hovered ? control.text_hover
             : control.visualFocus ? control.text_focus
             : control.text_normal
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
