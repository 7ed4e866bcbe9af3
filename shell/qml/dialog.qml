// The dialog atom: a title, a text and one or two buttons (GameDialog).
import QtQuick

GameDialog {
}
