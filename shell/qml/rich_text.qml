// Styled text with links (<a href="...">); a click on a link reports its
// address through linkActivated.
import QtQuick

Text {
    id: rich

    property int font_size: 22

    font.pixelSize: font_size
    color: "#f5f9fc"
    wrapMode: Text.WordWrap
    textFormat: Text.StyledText
    linkColor: "#00e4ef"
    clip: true

    HoverHandler {
        cursorShape: rich.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
