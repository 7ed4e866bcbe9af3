// A framed box; it lets the pointer through to what lies beneath. With a
// panel style set from C++ it draws that style; otherwise a plain navy box.
import QtQuick

Rectangle {
    id: panel

    property alias border_color: panel.border.color
    property var panel_style: null

    color: panel_style ? "transparent" : "#061d2b"
    border.color: "#78afca"
    border.width: panel_style ? 0 : 2
    radius: 8

    StyleFrame {
        anchors.fill: parent
        box: panel.panel_style
        z: -1
    }
}
