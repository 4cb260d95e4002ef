import QtQuick
import Tavolin

// The divider between the board and the detail panel with an 8-point strip
// that drags the panel's width. The pointer is read in window coordinates:
// the strip moves with the panel while it resizes.
Item {
    id: root
    objectName: "panelResizeHandle"

    // The detail column's width (board area and panel), which bounds the panel.
    required property real columnWidth
    required property real panelWidth
    signal widthDragged(real width)

    property real widthAtDragStart: -1
    property real pressX: 0
    property bool dragging: false

    implicitWidth: 1
    z: 1

    Rectangle { anchors.fill: parent; color: Theme.separator }

    MouseArea {
        objectName: "resizeStrip"
        anchors.horizontalCenter: parent.horizontalCenter
        width: 8
        height: parent.height
        hoverEnabled: true
        cursorShape: Qt.SizeHorCursor
        preventStealing: true
        onPressed: mouse => {
            root.pressX = mapToItem(null, mouse.x, mouse.y).x
            root.dragging = false
        }
        onPositionChanged: mouse => {
            if (!pressed)
                return
            const translation = mapToItem(null, mouse.x, mouse.y).x - root.pressX
            if (!root.dragging && Math.abs(translation) < 1)
                return
            if (!root.dragging) {
                root.dragging = true
                root.widthAtDragStart = root.panelWidth
            }
            root.widthDragged(DetailPanelGeometry.dragWidth(root.widthAtDragStart, translation, root.columnWidth))
        }
        onReleased: {
            root.dragging = false
            root.widthAtDragStart = -1
        }
        onCanceled: {
            root.dragging = false
            root.widthAtDragStart = -1
        }
    }
}
