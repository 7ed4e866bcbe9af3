// The file dialog of the platform; `chosen(path)` reports a picked local file.
import QtQuick
import QtQuick.Dialogs

FileDialog {
    id: dialog

    signal chosen(string path)

    fileMode: FileDialog.OpenFile
    onAccepted: {
        const url = selectedFile.toString()
        chosen(url.startsWith("file://") ? decodeURIComponent(url.slice(7)) : url)
    }
}
