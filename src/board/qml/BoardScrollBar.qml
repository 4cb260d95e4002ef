pragma ComponentBehavior: Bound
import QtQuick
import Tavolin

// The board's own horizontal scroll bar: a track that pages by 0.9 of the
// view on a click, a thumb that drags, and a vertical wheel over it that
// scrolls the board sideways. Shown only while the board is wider than its
// view.
Item {
    id: root

    required property BoardScrollState state

    visible: state.barVisible
    height: 15

    readonly property real trackWidth: width - 32
    property real dragStartOffset: NaN
    readonly property bool thumbDragging: !isNaN(dragStartOffset)

    HoverHandler { id: hover }

    WheelHandler {
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        onWheel: (event) => {
            root.state.wheel(event.pixelDelta.x !== 0 || event.pixelDelta.y !== 0 ? event.pixelDelta.x : event.angleDelta.x / 2,
                             event.pixelDelta.x !== 0 || event.pixelDelta.y !== 0 ? event.pixelDelta.y : event.angleDelta.y / 2)
        }
    }

    Item {
        id: track
        objectName: "scrollTrack"
        x: 16
        width: root.trackWidth
        height: 14
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 1

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: 8
            radius: 4
            color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, hover.hovered ? 0.1 : 0.06)
        }
        MouseArea {
            anchors.fill: parent
            onClicked: (event) => root.state.pageAt(event.x, root.trackWidth)
        }
        Rectangle {
            id: thumb
            objectName: "scrollThumb"
            anchors.verticalCenter: parent.verticalCenter
            x: root.state.thumbXFor(root.trackWidth) + 0 * root.state.offset
            width: root.state.thumbWidthFor(root.trackWidth) + 0 * root.state.contentWidth + 0 * root.state.viewportWidth
            height: 8
            radius: 4
            color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, hover.hovered || root.thumbDragging ? 0.45 : 0.3)

            MouseArea {
                anchors.fill: parent
                preventStealing: true
                property real pressX: 0
                onPressed: (event) => {
                    pressX = mapToItem(track, event.x, 0).x
                    root.dragStartOffset = root.state.offset
                }
                onPositionChanged: (event) => {
                    const x = mapToItem(track, event.x, 0).x
                    root.state.dragThumb(root.dragStartOffset, x - pressX, root.trackWidth)
                }
                onReleased: root.dragStartOffset = NaN
                onCanceled: root.dragStartOffset = NaN
            }
        }
    }
}
