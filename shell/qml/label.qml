// Plain text. Qt's text layout takes the direction from the text itself, so
// Arabic runs right to left, joined, and Latin left to right. Alignment
// (horizontalAlignment, verticalAlignment), elide and an outline of any size
// are options; Text's own outline is one pixel wide, so a wider one is drawn
// from copies of the text around it.
import QtQuick

Text {
    id: label

    property int font_size: 24
    property int outline_size: 0
    property color outline_color: "transparent"
    property int line_spacing: 0

    font.pixelSize: font_size
    color: "#f5f9fc"
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    wrapMode: Text.WordWrap
    textFormat: Text.PlainText
    clip: outline_size === 0
    lineHeightMode: line_spacing !== 0 ? Text.FixedHeight : Text.ProportionalHeight
    lineHeight: line_spacing !== 0 ? Math.max(1, metrics.height + line_spacing) : 1.0

    FontMetrics {
        id: metrics
        font: label.font
    }

    Repeater {
        model: label.outline_size > 0 ? 8 : 0

        Text {
            z: -1
            x: Math.round(Math.cos(index * Math.PI / 4) * label.outline_size)
            y: Math.round(Math.sin(index * Math.PI / 4) * label.outline_size)
            width: label.width
            height: label.height
            text: label.text
            font: label.font
            color: label.outline_color
            horizontalAlignment: label.horizontalAlignment
            verticalAlignment: label.verticalAlignment
            wrapMode: label.wrapMode
            elide: label.elide
            textFormat: label.textFormat
            lineHeightMode: label.lineHeightMode
            lineHeight: label.lineHeight
        }
    }
}
