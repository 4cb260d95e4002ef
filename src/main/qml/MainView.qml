pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tavolin

// The main window's content while signed in: the sidebar, the board area
// and, while an issue is selected, the detail panel.
Item {
    id: root
    objectName: "mainView"

    required property MainViewModel mainViewModel
    required property AppCommands commands

    property int refreshRequests: 0
    property bool searchFocusRequested: false

    Component.onCompleted: root.mainViewModel.start()

    Connections {
        target: root.commands
        function onRefreshBoard() {
            root.refreshRequests += 1
            root.mainViewModel.refreshBoard()
        }
        function onFocusSearch() { root.searchFocusRequested = true }
        // "New Issue": the create sheet with a new view model for the
        // selected project (no sheet without one).
        function onShowCreateIssueSheetChanged() {
            if (root.commands.showCreateIssueSheet)
                root.mainViewModel.openCreateIssue()
        }
    }

    Loader {
        objectName: "createIssueSheetLoader"
        active: root.commands.showCreateIssueSheet && root.mainViewModel.createIssue !== null
        sourceComponent: CreateIssueSheet {
            viewModel: root.mainViewModel.createIssue
            transientParent: root.Window.window
            visible: true
            // After the closing event: the sheet goes, then its view model.
            onDismissed: Qt.callLater(() => {
                root.commands.showCreateIssueSheet = false
                root.mainViewModel.closeCreateIssue()
            })
        }
    }

    Label {
        anchors.centerIn: parent
        text: root.mainViewModel.windowTitle
        textFormat: Text.PlainText
    }
}
