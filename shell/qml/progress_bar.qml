// Progress from 0 to 100, without a printed percentage.
import QtQuick
import QtQuick.Controls.Basic

ProgressBar {
    id: bar

    property var background_style: null
    property var fill_style: null

    from: 0
    to: 100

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
            width: parent.width * bar.visualPosition
            height: parent.height
            visible: bar.visualPosition > 0
            box: bar.fill_style
        }
        Rectangle {
            width: parent.width * bar.visualPosition
            height: parent.height
            visible: !bar.fill_style && bar.visualPosition > 0
            color: "#00e4ef"
            radius: 9
        }
    }
}
