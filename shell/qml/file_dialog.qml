// The photo picker: a game dialog that browses the folders for pictures,
// right to left like every screen, folders first and then only the files
// that match `nameFilters`. A tap on a folder opens it, a tap on a file
// chooses it, and `chosen(path)` reports the local file on "اختيار".
import QtQuick
import QtQuick.Controls.Basic
import Qt.labs.folderlistmodel

GameDialog {
    id: dialog

    signal chosen(string path)

    property var nameFilters: []
    property url currentFolder
    property url selectedFile

    accept_text: "اختيار"
    reject_text: "إلغاء"

    // "Images (*.png *.jpg)" gives "*.png" and "*.jpg".
    function patterns() {
        let all = []
        for (const filter of dialog.nameFilters) {
            const inside = /\(([^)]*)\)/.exec(filter)
            for (const part of (inside ? inside[1] : filter).split(" "))
                if (part.length > 0) all.push(part)
        }
        return all
    }
    function local(url) {
        const text = url.toString()
        return text.startsWith("file://") ? decodeURIComponent(text.slice(7)) : text
    }

    onAccepted: if (selectedFile.toString().length > 0) chosen(local(selectedFile))

    contentItem: Item {
        implicitHeight: 640
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true

        SkinnedButton {
            id: up
            objectName: "PickerUp"
            anchors.left: parent.left
            anchors.top: parent.top
            width: 150
            height: 56
            font_size: 20
            text: "المجلد الأعلى"
            enabled: files.parentFolder.toString().length > 0
            onClicked: {
                dialog.currentFolder = files.parentFolder
                dialog.selectedFile = ""
            }
        }
        Text {
            objectName: "PickerFolder"
            anchors.left: up.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.verticalCenter: up.verticalCenter
            text: dialog.local(dialog.currentFolder)
            color: "#9fc5dc"
            font.pixelSize: 18
            elide: Text.ElideMiddle
            horizontalAlignment: Text.AlignLeft
        }
        ListView {
            objectName: "PickerFiles"
            anchors.top: up.bottom
            anchors.topMargin: 12
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: chosen_line.top
            anchors.bottomMargin: 8
            clip: true
            spacing: 6
            boundsBehavior: Flickable.StopAtBounds
            model: FolderListModel {
                id: files
                folder: dialog.currentFolder
                nameFilters: dialog.patterns()
                showDirsFirst: true
                showDotAndDotDot: false
                showHidden: false
                caseSensitive: false
                sortCaseSensitive: false
            }
            delegate: SkinnedButton {
                required property string fileName
                required property url fileUrl
                required property bool fileIsDir
                objectName: "PickerEntry"
                width: ListView.view.width
                height: 54
                font_size: 20
                text: (fileIsDir ? "▸ " : "") + fileName
                highlighted: !fileIsDir && dialog.selectedFile === fileUrl
                contentItem: Text {
                    text: parent.text
                    font: parent.font
                    color: parent.highlighted ? "#00e4ef" : "#f5f9fc"
                    elide: Text.ElideRight
                    horizontalAlignment: Text.AlignLeft
                    verticalAlignment: Text.AlignVCenter
                    leftPadding: 14
                    rightPadding: 14
                }
                onClicked: {
                    if (fileIsDir) {
                        dialog.currentFolder = fileUrl
                        dialog.selectedFile = ""
                    } else {
                        dialog.selectedFile = fileUrl
                    }
                }
                onDoubleClicked: if (!fileIsDir) dialog.accept()
            }
        }
        Text {
            id: chosen_line
            objectName: "PickerChosen"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 34
            text: dialog.selectedFile.toString().length > 0 ? dialog.local(dialog.selectedFile).split("/").pop()
                                                             : "اختر صورة PNG أو JPEG"
            color: "#9fc5dc"
            font.pixelSize: 18
            elide: Text.ElideMiddle
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }
}
