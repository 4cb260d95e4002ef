import QtQuick
import Tavolin

// The detail panel as the main view shows it, bound to the view's state.
// The main view makes it from this file's address, so the panel's files are
// read with the first issue opened (or at the first quiet moment before it),
// not with the window.
IssueDetailView {
    required property MainView mainView

    visible: mainView.issueOpen
    viewModel: mainView.mainViewModel.detail
    issueKey: mainView.board.selectedIssueKey
    siteUrl: mainView.mainViewModel.siteUrl
    apiClient: mainView.mainViewModel.apiClient
    userService: mainView.mainViewModel.userService
    editorPages: mainView.mainViewModel.editorPages
    // The card appearance settings decide the optional rows.
    showAssignee: mainView.board.cardDisplay.cardShowAssignee
    showLabels: mainView.board.cardDisplay.cardShowLabels
    showFixVersion: mainView.board.cardDisplay.cardShowFixVersion
    showStoryPoints: mainView.board.cardDisplay.cardShowStoryPoints
    showDueDate: mainView.board.cardDisplay.cardShowDueDate
    onCloseRequested: mainView.mainViewModel.closeIssue()
}
