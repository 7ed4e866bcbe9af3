// Scrolling over a content item that grows with what is placed in it. A drag
// starts only past a dead zone of 12 design units, and it may start on a
// button or card inside: the pane then takes the pointer over and the press
// does not click. The pane follows keyboard focus into its content, and can
// hide its scroll bar.
import QtQuick
import QtQuick.Controls.Basic

Flickable {
    id: pane

    property bool horizontal: false
    property bool show_scroll_bar: true
    property real dead_zone: 12
    property var track_style: null
    property var thumb_style: null
    property var grab_style: null

    clip: true
    interactive: false
    contentWidth: horizontal ? contentItem.childrenRect.x + contentItem.childrenRect.width : width
    contentHeight: horizontal ? height : contentItem.childrenRect.y + contentItem.childrenRect.height
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: horizontal ? Flickable.HorizontalFlick : Flickable.VerticalFlick

    function clamp_offset(value, content, view) {
        return Math.max(0, Math.min(value, Math.max(0, content - view)))
    }
    // Scrolls just enough to show the item, if it lies in the content.
    function reveal(item) {
        if (!item || item === pane.contentItem) return
        let inside = item.parent
        while (inside && inside !== pane.contentItem) inside = inside.parent
        if (!inside) return
        const r = item.mapToItem(pane.contentItem, 0, 0, item.width, item.height)
        if (horizontal) {
            if (r.x < contentX) contentX = clamp_offset(r.x, contentWidth, width)
            else if (r.x + r.width > contentX + width) contentX = clamp_offset(r.x + r.width - width, contentWidth, width)
        } else {
            if (r.y < contentY) contentY = clamp_offset(r.y, contentHeight, height)
            else if (r.y + r.height > contentY + height) contentY = clamp_offset(r.y + r.height - height, contentHeight, height)
        }
    }

    DragHandler {
        id: drag

        property real start: 0

        target: null
        // Design units: the pane's own scale maps them to the scene.
        dragThreshold: Math.max(1, Math.round(pane.dead_zone * pane.scene_scale()))
        xAxis.enabled: pane.horizontal
        yAxis.enabled: !pane.horizontal
        grabPermissions: PointerHandler.CanTakeOverFromAnything
        onActiveChanged: start = pane.horizontal ? pane.contentX : pane.contentY
        onTranslationChanged: {
            if (!active) return
            const scale = pane.scene_scale()
            if (pane.horizontal)
                pane.contentX = pane.clamp_offset(start - translation.x / scale, pane.contentWidth, pane.width)
            else
                pane.contentY = pane.clamp_offset(start - translation.y / scale, pane.contentHeight, pane.height)
        }
    }

    // The product of the scales above the pane; bindings that call it follow
    // every change of those scales.
    function scene_scale() {
        let s = 1
        for (let p = pane.parent; p; p = p.parent) s *= p.scale
        return Math.max(0.001, s * pane.scale)
    }

    WheelHandler {
        onWheel: function(event) {
            const step = event.angleDelta.y !== 0 ? event.angleDelta.y : event.angleDelta.x
            if (pane.horizontal)
                pane.contentX = pane.clamp_offset(pane.contentX - step, pane.contentWidth, pane.width)
            else
                pane.contentY = pane.clamp_offset(pane.contentY - step, pane.contentHeight, pane.height)
        }
    }

    Connections {
        target: pane.Window.window
        function onActiveFocusItemChanged() { pane.reveal(pane.Window.window.activeFocusItem) }
    }

    ScrollBar.vertical: ScrollBar {
        visible: !pane.horizontal && pane.show_scroll_bar
        policy: pane.contentHeight > pane.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
    }
    ScrollBar.horizontal: ScrollBar {
        visible: pane.horizontal && pane.show_scroll_bar
        policy: pane.contentWidth > pane.width ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
    }
}
