// Draws one style box: a nine-slice picture or a flat box, reaching beyond
// its item by the box's expand margins. Nothing without a box.
import QtQuick

Item {
    id: frame

    property var box: null
    readonly property bool nine: box !== null && box !== undefined && box.kind === "nine"
    readonly property bool flat: box !== null && box !== undefined && box.kind === "flat"

    BorderImage {
        anchors.fill: parent
        anchors.leftMargin: frame.nine ? -frame.box.expand.left : 0
        anchors.topMargin: frame.nine ? -frame.box.expand.top : 0
        anchors.rightMargin: frame.nine ? -frame.box.expand.right : 0
        anchors.bottomMargin: frame.nine ? -frame.box.expand.bottom : 0
        visible: frame.nine
        source: frame.nine ? frame.box.source : ""
        border.left: frame.nine ? frame.box.border.left : 0
        border.top: frame.nine ? frame.box.border.top : 0
        border.right: frame.nine ? frame.box.border.right : 0
        border.bottom: frame.nine ? frame.box.border.bottom : 0
        smooth: true
    }

    Rectangle {
        anchors.fill: parent
        anchors.leftMargin: frame.flat ? -frame.box.expand.left : 0
        anchors.topMargin: frame.flat ? -frame.box.expand.top : 0
        anchors.rightMargin: frame.flat ? -frame.box.expand.right : 0
        anchors.bottomMargin: frame.flat ? -frame.box.expand.bottom : 0
        visible: frame.flat
        color: frame.flat ? frame.box.color : "transparent"
        border.color: frame.flat ? frame.box.border_color : "transparent"
        border.width: frame.flat ? frame.box.border_width : 0
        radius: frame.flat ? frame.box.radius : 0
    }
}
