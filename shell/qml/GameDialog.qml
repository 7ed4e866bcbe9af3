// A modal dialog with a title, a body and one or two buttons; without a
// cancel text it is a plain notice. Its look (frame, title bar, body margins,
// button sizes, the close icon) is set from C++ by the dialog skins. The
// dialog atom and the photo picker are made from it.
import QtQuick
import QtQuick.Controls.Basic

Dialog {
    id: dialog

    property string body
    property string accept_text: "حسنًا"
    property string reject_text
    property int font_size: 22
    property var frame_style: null
    property int title_font_size: 26
    property real title_bar_height: 0
    property color title_color: "#f5f9fc"
    property real button_spacing: 12
    property string close_icon
    // The close icon's corner: this far in from the right edge and above the
    // top of the body.
    property real close_offset: 56
    property real close_size: 40
    property int body_alignment: Text.AlignHCenter
    // The least width popup keeps (the buttons row always fits).
    property real minimum_width: 0

    modal: true
    closePolicy: Popup.NoAutoClose
    font.pixelSize: font_size
    // A popup lives in the window's overlay, outside the scaled UI root; it
    // takes its parent's scale (dialogs are made in the UI root) so that its
    // design rectangle lands where the root's controls would.
    transformOrigin: Popup.TopLeft
    scale: parent ? parent.scale : 1

    header: Item {
        implicitHeight: dialog.title_bar_height > 0 ? dialog.title_bar_height : title.implicitHeight + 22
        implicitWidth: title.implicitWidth + 2 * dialog.close_offset

        Text {
            id: title
            anchors.fill: parent
            anchors.leftMargin: dialog.close_icon.length > 0 ? dialog.close_offset : 12
            anchors.rightMargin: dialog.close_icon.length > 0 ? dialog.close_offset : 12
            text: dialog.title
            visible: text.length > 0
            font.family: dialog.font.family
            font.weight: dialog.font.weight
            font.bold: dialog.frame_style === null
            font.pixelSize: dialog.title_font_size
            color: dialog.title_color
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }

        AbstractButton {
            objectName: "Close"
            visible: dialog.close_icon.length > 0
            x: parent.width - dialog.close_offset
            y: parent.height - dialog.close_offset
            width: dialog.close_size
            height: dialog.close_size
            onClicked: dialog.reject()
            contentItem: Image {
                source: dialog.close_icon
                sourceSize: Qt.size(width * 2, height * 2)
                fillMode: Image.PreserveAspectFit
            }
            background: null
        }
    }

    contentItem: Text {
        objectName: "Body"
        text: dialog.body
        font: dialog.font
        color: "#f5f9fc"
        wrapMode: Text.WordWrap
        horizontalAlignment: dialog.body_alignment
        verticalAlignment: Text.AlignVCenter
    }

    background: Item {
        // A solid surface under the frame, whose picture lets a little of
        // the screen through.
        Rectangle {
            anchors.fill: parent
            anchors.margins: 4
            visible: dialog.frame_style !== null
            color: "#061d2b"
            radius: 8
        }
        StyleFrame {
            // The frame sits around the body and reaches up over the title bar
            // by its top expand margin.
            x: 0
            y: dialog.header ? dialog.header.height : 0
            width: parent.width
            height: parent.height - y
            box: dialog.frame_style
        }
        Rectangle {
            anchors.fill: parent
            visible: dialog.frame_style === null
            color: "#061d2b"
            border.color: "#78afca"
            border.width: 2
            radius: 8
        }
    }

    footer: DialogButtonBox {
        alignment: Qt.AlignHCenter
        spacing: dialog.button_spacing
        background: null

        SkinnedButton {
            objectName: "Accept"
            text: dialog.accept_text
            font: dialog.font
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
        SkinnedButton {
            objectName: "Reject"
            text: dialog.reject_text
            font: dialog.font
            visible: dialog.reject_text.length > 0
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }
}
