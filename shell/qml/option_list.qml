// A drop-down choice; `activated(index)` reports the player's choice only.
import QtQuick
import QtQuick.Controls.Basic

ComboBox {
    property int font_size: 23

    font.pixelSize: font_size
}
