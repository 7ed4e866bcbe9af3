// An on/off switch with its text; `switched(on)` reports the player's toggles.
import QtQuick
import QtQuick.Controls.Basic

Switch {
    property int font_size: 23

    signal switched(bool on)

    font.pixelSize: font_size
    onToggled: switched(checked)

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
