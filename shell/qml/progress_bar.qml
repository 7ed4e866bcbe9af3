// Progress from 0 to 100, without a printed percentage, filling from the
// right as Arabic reads.
import QtQuick
import QtQuick.Controls.Basic

ProgressBar {
    id: bar

    property var background_style: null
    property var fill_style: null

    from: 0
    to: 100
    LayoutMirroring.enabled: true

    background: Item {
        implicitWidth: 200
        implicitHeight: 18
        StyleFrame {
            anchors.fill: parent
            box: bar.background_style
        }
        Rectangle {
            anchors.fill: parent
            visible: !bar.background_style
            color: "#020f18"
            border.color: "#9fc5dc"
            radius: 9
        }
    }
    contentItem: Item {
        StyleFrame {
            x: bar.mirrored ? parent.width - width : 0
            width: parent.width * bar.position
            height: parent.height
            visible: bar.position > 0
            box: bar.fill_style
        }
        Rectangle {
            x: bar.mirrored ? parent.width - width : 0
            width: parent.width * bar.position
            height: parent.height
            visible: !bar.fill_style && bar.position > 0
            color: "#00e4ef"
            radius: 9
        }
    }
}
