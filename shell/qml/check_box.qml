// A check box with its text; its box and tick are drawn at run time in the
// theme's colours, or are the pictures icon_on and icon_off (30 x 30) when
// set. right_to_left puts the box at the right. `switched(on)` reports the
// player's toggles.
import QtQuick
import QtQuick.Controls.Basic

CheckBox {
    id: control

    property int font_size: 23
    property color text_normal: "#f5f9fc"
    property color text_disabled: "#9fc5dc"
    property color box_color: "#061d2b"
    property color line_color: "#78afca"
    property color tick_color: "#00e4ef"
    property string icon_on
    property string icon_off
    property bool right_to_left: false
    readonly property bool has_icons: icon_on.length > 0 && icon_off.length > 0

    LayoutMirroring.enabled: right_to_left
    LayoutMirroring.childrenInherit: true

    signal switched(bool on)

    font.pixelSize: font_size
    onToggled: switched(checked)

    indicator: Item {
        x: control.mirrored ? control.width - width - control.rightPadding : control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        implicitWidth: control.has_icons ? 30 : 36
        implicitHeight: implicitWidth

        Image {
            anchors.fill: parent
            visible: control.has_icons
            source: control.has_icons ? (control.checked ? control.icon_on : control.icon_off) : ""
            smooth: true
        }
        Rectangle {
            anchors.fill: parent
            visible: !control.has_icons
            radius: 8
            color: control.box_color
            border.color: control.checked ? control.tick_color : control.line_color
            border.width: 2

            Canvas {
                id: tick
                anchors.fill: parent
                visible: control.checked
                onPaint: {
                    const g = getContext("2d")
                    g.reset()
                    g.strokeStyle = control.tick_color
                    g.lineWidth = width * 0.14
                    g.lineCap = "round"
                    g.lineJoin = "round"
                    g.beginPath()
                    g.moveTo(width * 0.24, height * 0.52)
                    g.lineTo(width * 0.43, height * 0.7)
                    g.lineTo(width * 0.76, height * 0.3)
                    g.stroke()
                }
            }
        }
    }
    contentItem: Text {
        leftPadding: control.mirrored ? 0 : control.indicator.width + control.spacing
        rightPadding: control.mirrored ? control.indicator.width + control.spacing : 0
        text: control.text
        font: control.font
        color: control.enabled ? control.text_normal : control.text_disabled
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
