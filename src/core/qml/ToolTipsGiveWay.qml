import QtQuick
import QtQuick.Controls

// Tooltips give way to menus and popovers: when one opens in this window,
// a tooltip still shown (most often that of the button that opened it, still
// under the pointer) is put away, so that it never covers the entries. It
// comes back once the pointer leaves its control and returns. One in each
// window that opens menus or popovers.
Item {
    id: root
    objectName: "toolTipsGiveWay"
    visible: false

    readonly property Item overlay: Overlay.overlay
    // The overlay's children shown at the last look, the tooltip's aside.
    property var shownBefore: []

    function look() {
        if (!root.overlay)
            return
        const tip = root.ToolTip.toolTip
        const tipItem = tip && tip.contentItem ? tip.contentItem.parent : null
        const shown = []
        for (let i = 0; i < root.overlay.visibleChildren.length; ++i) {
            const child = root.overlay.visibleChildren[i]
            if (child !== tipItem)
                shown.push(child)
        }
        const opened = shown.some(child => root.shownBefore.indexOf(child) < 0)
        root.shownBefore = shown
        if (opened && tip && tip.visible)
            tip.close()
    }

    Connections {
        target: root.overlay
        function onVisibleChildrenChanged() { root.look() }
    }
}
