import QtQuick
import Tavolin

// The refresh symbol; it turns while the board loads and eases back upright.
// It turns about the point at half its width and 57 % of its height (the
// middle of the symbol's circle), not about its centre: the item that turns
// reaches below the symbol so that its own centre is that point.
Item {
    id: root

    property bool isRefreshing: false
    property alias color: symbol.color

    implicitWidth: 16
    implicitHeight: 16

    Item {
        id: turning
        objectName: "refreshTurning"
        width: root.width
        height: root.height * 1.14
        transformOrigin: Item.Center

        SvgIcon {
            id: symbol
            name: "arrow.clockwise"
            width: root.width
            height: root.height
        }

        // An animator: it turns the symbol on the render thread, so the
        // frames it asks for never hold up the thread that is loading the board.
        RotationAnimator on rotation {
            running: root.isRefreshing
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
        }
    }
    NumberAnimation {
        id: settle
        target: turning
        property: "rotation"
        to: 0
        duration: 150
        easing.type: Easing.OutQuad
    }
    onIsRefreshingChanged: {
        if (!isRefreshing)
            settle.restart()
    }
}
