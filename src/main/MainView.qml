import QtQuick
import Tavolin
import QtQuick.Controls

// The main window's content while signed in. Placeholder until the
// sidebar, board and detail panel exist; it already listens to the menu
// commands the board will answer.
Item {
    id: root
    objectName: "mainView"

    property AppState appState: null
    property AppCommands commands: null

    property int refreshRequests: 0
    property bool searchFocusRequested: false

    Connections {
        target: root.commands
        ignoreUnknownSignals: true
        function onRefreshBoard() { root.refreshRequests += 1 }
        function onFocusSearch() { root.searchFocusRequested = true }
    }

    Label {
        anchors.centerIn: parent
        text: "Tavolin"
        textFormat: Text.PlainText
    }
}
