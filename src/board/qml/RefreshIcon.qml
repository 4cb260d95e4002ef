import QtQuick
import Tavolin

// The refresh symbol; it turns while the board loads and eases back upright.
// It starts turning only once the load has lasted `turnDelay` ms: a quick
// refresh ends before, so the symbol does not twitch and no frames are drawn
// for it while the board is fetched and put together.
// It turns about the point at half its width and 57 % of its height (the
// middle of the symbol's circle), not about its centre: the item that turns
// reaches below the symbol so that its own centre is that point.
Item {
    id: root

    property bool isRefreshing: false
    property alias color: symbol.color
    property int turnDelay: 400
    // The load has lasted the delay: the symbol turns.
    readonly property bool isTurning: turnWait.lasted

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
            running: root.isTurning
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
        }
    }
    LastingWait {
        id: turnWait
        active: root.isRefreshing
        delay: root.turnDelay
    }
    NumberAnimation {
        id: settle
        target: turning
        property: "rotation"
        to: 0
        duration: 150
        easing.type: Easing.OutQuad
    }
    // Only a symbol that turned needs to come back upright.
    onIsTurningChanged: {
        if (!isTurning)
            settle.restart()
    }
}
