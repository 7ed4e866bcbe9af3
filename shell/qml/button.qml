import QtQuick

SkinnedButton {
}
