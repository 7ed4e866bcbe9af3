// A modal dialog with a title, a text and one or two buttons; without a
// cancel text it is a plain notice.
import QtQuick
import QtQuick.Controls.Basic

Dialog {
    id: dialog

    property string body
    property string accept_text: "حسنًا"
    property string reject_text
    property int font_size: 22

    modal: true
    closePolicy: Popup.NoAutoClose
    font.pixelSize: font_size
    // A popup lives in the window's overlay, outside the scaled UI root; it
    // takes its parent's scale (dialogs are made in the UI root) so that its
    // design rectangle lands where the root's controls would.
    transformOrigin: Popup.TopLeft
    scale: parent ? parent.scale : 1

    header: Text {
        text: dialog.title
        visible: text.length > 0
        font.pixelSize: dialog.font_size + 4
        font.bold: true
        color: "#f5f9fc"
        horizontalAlignment: Text.AlignHCenter
        topPadding: 18
        bottomPadding: 4
    }

    contentItem: Text {
        text: dialog.body
        font: dialog.font
        color: "#f5f9fc"
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        color: "#061d2b"
        border.color: "#78afca"
        border.width: 2
        radius: 8
    }

    footer: DialogButtonBox {
        alignment: Qt.AlignHCenter
        background: null

        Button {
            objectName: "Accept"
            text: dialog.accept_text
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
        Button {
            objectName: "Reject"
            text: dialog.reject_text
            visible: dialog.reject_text.length > 0
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }
}
