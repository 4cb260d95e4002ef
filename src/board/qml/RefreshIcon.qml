import QtQuick
import Tavolin

// The refresh symbol; it turns while the board loads and eases back upright.
SvgIcon {
    id: root

    property bool isRefreshing: false

    name: "arrow.clockwise"
    transformOrigin: Item.Center

    // An animator: it turns the symbol on the render thread, so the frames
    // it asks for never hold up the thread that is loading the board.
    RotationAnimator on rotation {
        id: spin
        running: root.isRefreshing
        from: 0
        to: 360
        duration: 900
        loops: Animation.Infinite
    }
    NumberAnimation {
        id: settle
        target: root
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
