import QtQuick
import Tavolin

// Done (green), in progress (blue) and to do (gray) side by side, each as
// wide as its share of the issues.
Item {
    id: root
    required property int doneCount
    required property int inProgressCount
    required property int toDoCount
    readonly property real unit: width / Math.max(doneCount + inProgressCount + toDoCount, 1)

    implicitHeight: 4
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: "transparent"
        clip: true
        Row {
            anchors.fill: parent
            Rectangle { width: root.unit * root.doneCount; height: root.height; color: Theme.success }
            Rectangle { width: root.unit * root.inProgressCount; height: root.height; color: Theme.accent }
            Rectangle { width: root.unit * root.toDoCount; height: root.height; color: Theme.tertiaryText; opacity: 0.4 }
        }
    }
}
