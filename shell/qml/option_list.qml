// A drop-down choice; `activated(index)` reports the player's choice only.
// The closed button takes a skin; the open list takes the theme's list panel,
// hover box, colours and row separation.
import QtQuick
import QtQuick.Controls.Basic

ComboBox {
    id: control

    property int font_size: 23
    property var style_normal: null
    property var style_hover: null
    property var style_pressed: null
    property var style_disabled: null
    property var style_focus: null
    property color text_normal: "#f5f9fc"
    property color text_hover: "#f5f9fc"
    property color text_pressed: "#f5f9fc"
    property color text_disabled: "#9fc5dc"
    property color text_focus: "#f5f9fc"
    property int outline_size: 0
    property color outline_color: "transparent"
    property var list_panel_style: null
    property var list_hover_style: null
    property color list_text: "#f5f9fc"
    property color list_hover_text: "#00e4ef"
    property color list_disabled_text: "#9fc5dc"
    property int list_separation: 22

    readonly property var current_style: !enabled ? style_disabled
                                       : down ? style_pressed
                                       : hovered || visualFocus ? style_hover
                                       : style_normal

    font.pixelSize: font_size

    background: Item {
        implicitWidth: 200
        implicitHeight: 56
        StyleFrame {
            anchors.fill: parent
            box: control.current_style
        }
        Rectangle {
            anchors.fill: parent
            visible: !control.current_style
            color: "#061d2b"
            border.color: "#78afca"
            border.width: 2
            radius: 8
        }
    }
    contentItem: Text {
        leftPadding: 14
        rightPadding: control.indicator.width + 8
        text: control.displayText
        font: control.font
        color: !control.enabled ? control.text_disabled : control.hovered ? control.text_hover : control.text_normal
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    delegate: ItemDelegate {
        id: row

        required property int index
        required property var modelData

        width: ListView.view ? ListView.view.width : implicitWidth
        topPadding: control.list_separation / 2
        bottomPadding: control.list_separation / 2
        highlighted: control.highlightedIndex === index
        contentItem: Text {
            text: row.modelData
            font: control.font
            color: !row.enabled ? control.list_disabled_text
                 : row.highlighted || row.hovered ? control.list_hover_text : control.list_text
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        background: StyleFrame {
            box: row.highlighted || row.hovered ? control.list_hover_style : null
        }
    }
    // The open list lives in the window's overlay, outside the scaled UI
    // root: it takes the scale the closed button is drawn at, and a solid
    // surface under its frame so the page never shows through.
    popup.transformOrigin: Popup.TopLeft
    Connections {
        target: control.popup
        function onAboutToShow() {
            const left = control.mapToItem(null, 0, 0)
            const right = control.mapToItem(null, control.width, 0)
            control.popup.scale = control.width > 0 ? Math.max(0.1, (right.x - left.x) / control.width) : 1
        }
    }
    popup.background: Item {
        Rectangle {
            anchors.fill: parent
            anchors.margins: 4
            visible: !!control.list_panel_style
            color: "#061d2b"
            radius: 8
        }
        StyleFrame {
            anchors.fill: parent
            box: control.list_panel_style
        }
        Rectangle {
            anchors.fill: parent
            visible: !control.list_panel_style
            color: "#061d2b"
            border.color: "#78afca"
        }
    }
}
