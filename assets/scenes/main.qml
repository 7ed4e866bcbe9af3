// The game's main scene: the root item the game controller is made in, under
// the window's content. The controller builds its UI root beside it.
import QtQuick

Item {
    objectName: "MainScene"
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
}
