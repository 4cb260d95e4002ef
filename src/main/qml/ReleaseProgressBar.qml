import QtQuick
import Tavolin

// Done (green), in progress (blue) and to do (gray) side by side, each as
// wide as its share of the issues, inside a capsule. The fill is painted
// through a rounded clip: clipping an item to a rounded rectangle would keep
// its children's corners square.
Item {
    id: root
    required property int doneCount
    required property int inProgressCount
    required property int toDoCount
    readonly property real unit: width / Math.max(doneCount + inProgressCount + toDoCount, 1)

    implicitHeight: 4
    Accessible.ignored: true

    Canvas {
        id: fill
        objectName: "progressFill"
        anchors.fill: parent
        readonly property var segments: [
            { width: root.unit * root.doneCount, color: Theme.success, alpha: 1 },
            { width: root.unit * root.inProgressCount, color: Theme.accent, alpha: 1 },
            { width: root.unit * root.toDoCount, color: Theme.tertiaryText, alpha: 0.4 }
        ]
        onSegmentsChanged: requestPaint()
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onPaint: {
            const context = getContext("2d")
            context.reset()
            context.clearRect(0, 0, width, height)
            context.beginPath()
            context.roundedRect(0, 0, width, height, height / 2, height / 2)
            context.clip()
            let x = 0
            for (const segment of segments) {
                context.globalAlpha = segment.alpha
                context.fillStyle = segment.color
                context.fillRect(x, 0, segment.width, height)
                x += segment.width
            }
        }
    }
}
