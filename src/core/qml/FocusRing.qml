import QtQuick
import Tavolin

// The ring that shows which control has the keyboard: drawn just outside
// the item it is put in. A control that gets the keyboard while scrolled out
// of sight is brought into view of the list or scroll view that holds it.
Rectangle {
    id: ring

    // Whether the ring shows: by default while its item has the keyboard.
    property bool shown: parent ? parent.activeFocus : false
    property real outset: 2

    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: -outset
    visible: shown
    z: 100
    radius: Theme.radius
    color: "transparent"
    border.width: 2
    border.color: Theme.accent

    onShownChanged: {
        if (shown)
            bringIntoView()
    }

    // Scrolls the nearest flickable above the item so that the item, ring
    // included, shows whole (its top first when it is taller than the view).
    function bringIntoView() {
        const item = ring.parent
        if (!item)
            return
        for (let view = item.parent; view; view = view.parent) {
            if (view.contentY === undefined || view.contentItem === undefined || view.flicking === undefined)
                continue
            const top = item.mapToItem(view.contentItem, 0, 0).y - ring.outset
            const bottom = top + item.height + 2 * ring.outset
            const first = view.originY - (view.topMargin ?? 0)
            const last = Math.max(first, view.originY + view.contentHeight + (view.bottomMargin ?? 0) - view.height)
            let wanted = view.contentY
            if (bottom > view.contentY + view.height)
                wanted = bottom - view.height
            if (top < wanted)
                wanted = top
            view.contentY = Math.max(first, Math.min(last, wanted))
            return
        }
    }
}
