import QtQuick
import QtQuick.Controls
import Tavolin

// A popover under its button, or above it when the window has no room for
// it below: it opens whole wherever it fits, and never runs off the window.
Popup {
    id: popover

    // The button it belongs to (its parent).
    readonly property Item button: parent
    readonly property int gap: 4
    readonly property int windowMargin: 8

    // Worked out on every opening: the form may have scrolled meanwhile.
    function place() {
        if (!popover.button || !popover.button.Window.window)
            return
        const top = popover.button.mapToItem(null, 0, 0).y
        const below = popover.button.Window.height - top - popover.button.height - popover.gap - popover.windowMargin
        const above = top - popover.gap - popover.windowMargin
        const wanted = popover.implicitHeight
        const under = wanted <= below || below >= above
        popover.height = Math.max(0, Math.min(wanted, under ? below : above))
        popover.y = under ? popover.button.height + popover.gap : -popover.height - popover.gap
    }

    padding: 0
    focus: true
    onAboutToShow: place()
    onImplicitHeightChanged: if (popover.visible) place()
    background: Rectangle {
        color: Theme.surface
        border.color: Theme.border
        radius: Theme.radius
    }
}
