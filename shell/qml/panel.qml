// A framed box; it lets the pointer through to what lies beneath.
import QtQuick

Rectangle {
    id: panel

    property alias border_color: panel.border.color

    color: "#061d2b"
    border.color: "#78afca"
    border.width: 2
    radius: 8
}
