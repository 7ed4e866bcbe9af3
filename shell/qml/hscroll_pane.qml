// Horizontal scrolling over its content item; see ScrollPane.qml.
import QtQuick

ScrollPane {
    horizontal: true
}
