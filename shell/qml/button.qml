import QtQuick
import QtQuick.Controls.Basic

Button {
    property int font_size: 23

    font.pixelSize: font_size

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
