// A slider from 0 to 100 in whole steps; `picked(value)` reports the
// player's moves only. Like the Arabic text around it, it runs right to left:
// 0 at the right end.
import QtQuick
import QtQuick.Controls.Basic

Slider {
    id: control

    property var track_style: null
    property var grab_style: null
    property var thumb_style: null

    signal picked(int value)

    from: 0
    to: 100
    stepSize: 1
    snapMode: Slider.SnapAlways
    LayoutMirroring.enabled: true
    onMoved: picked(Math.round(value))

    background: Item {
        x: control.leftPadding
        y: control.topPadding + control.availableHeight / 2 - height / 2
        implicitWidth: 200
        implicitHeight: 12
        width: control.availableWidth
        height: implicitHeight
        StyleFrame {
            anchors.fill: parent
            box: control.track_style
        }
        Rectangle {
            anchors.fill: parent
            visible: !control.track_style
            color: "#102d3c"
            radius: 3
        }
        StyleFrame {
            x: control.mirrored ? parent.width - width : 0
            width: control.position * parent.width
            height: parent.height
            box: control.grab_style
        }
    }
    handle: Item {
        x: control.leftPadding + control.visualPosition * (control.availableWidth - width)
        y: control.topPadding + control.availableHeight / 2 - height / 2
        implicitWidth: 28
        implicitHeight: 28
        StyleFrame {
            anchors.fill: parent
            box: control.pressed || control.hovered ? control.grab_style : control.thumb_style
        }
        Rectangle {
            anchors.fill: parent
            visible: !control.thumb_style
            radius: width / 2
            color: control.pressed ? "#00e4ef" : "#347c94"
        }
    }
}
