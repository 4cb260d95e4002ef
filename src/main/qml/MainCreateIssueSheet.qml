import QtQuick
import Tavolin

// The create sheet for the main view's selected project. Like the detail
// panel, it is made from this file's address, so its files are not read with
// the window.
CreateIssueSheet {
    required property MainView mainView

    viewModel: mainView.mainViewModel.createIssue
    editorPages: mainView.mainViewModel.editorPages
    transientParent: mainView.Window.window
    visible: true
    // After the closing event: the sheet goes, then its view model.
    onDismissed: Qt.callLater(() => { /* 6.4 qmllint: Qt.callLater unknown */ // qmllint disable type
        mainView.commands.showCreateIssueSheet = false
        mainView.mainViewModel.closeCreateIssue()
    })
}
