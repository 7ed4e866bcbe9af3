// Vertical scrolling over its content item; the content grows with what is
// placed in it.
import QtQuick
import QtQuick.Controls.Basic

Flickable {
    clip: true
    contentWidth: width
    contentHeight: contentItem.childrenRect.height
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: Flickable.VerticalFlick

    ScrollBar.vertical: ScrollBar {}
}
