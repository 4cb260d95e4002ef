import QtQuick

// Says when a wait has lasted: `lasted` turns true once `active` has stayed
// true for `delay` ms, and false as soon as `active` is false. For what
// shows only on waits that are not short (a spinner, a turning symbol).
Timer {
    property bool active: false
    property int delay: 400
    property bool lasted: false

    interval: delay
    running: active && !lasted
    onTriggered: lasted = true
    onActiveChanged: {
        if (!active)
            lasted = false
    }
}
