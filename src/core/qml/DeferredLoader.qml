import QtQuick

// Holds something the window does not show when it opens (a menu, a dialog)
// and makes it from its file only once the window has drawn a frame: the
// first frame waits neither for the making nor for the reading of its file
// and of the types it uses. Whoever needs it sooner calls `ensure()`, which
// makes it at once and returns it.
//
// A popup made here takes this loader as its parent item: give the loader
// the place the popup would have had (`anchors.fill: parent`).
Loader {
    id: root

    // The file to make, and the properties to make it with.
    required property url file
    property var properties: ({})

    function ensure() {
        if (!item)
            setSource(file, properties)
        return item
    }

    Connections {
        // Let go of the window once made: the signal comes every frame.
        target: root.item ? null : root.Window.window
        // Said before each frame is drawn; the first frame is drawn before
        // the call comes.
        function onAfterAnimating() { Qt.callLater(root.ensure) } /* 6.4 qmllint: Qt.callLater unknown */ // qmllint disable type
    }
}
