import QtQuick
import QtQuick.Controls.Basic

TextField {
    property int font_size: 24

    // Only edits by the player, not text set by the program.
    signal edited(string value)

    font.pixelSize: font_size
    onTextEdited: edited(text)
}
