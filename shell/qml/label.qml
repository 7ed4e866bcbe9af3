// Plain text. Qt's text layout takes the direction from the text itself, so
// Arabic runs right to left, joined, and Latin left to right.
import QtQuick

Text {
    property int font_size: 24

    font.pixelSize: font_size
    color: "#f5f9fc"
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    wrapMode: Text.WordWrap
    textFormat: Text.PlainText
    clip: true
}
