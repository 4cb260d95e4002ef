import QtQuick
import Tavolin

// What the settings window shows, made from this file's address while the
// window is open: the settings' files are read when it first opens, not
// with the app's window.
SettingsView {
    id: content
    required property SettingsWindow settingsWindow
    // The main window's board, or null while there is none.
    readonly property BoardViewModel board: settingsWindow.appState.mainViewModel
                                            ? settingsWindow.appState.mainViewModel.board : null

    preferences: settingsWindow.appState.settingsPreferences
    account: settingsWindow.appState.settingsAccount
    cardConfiguration: settingsWindow.appState.cardConfiguration
    signedIn: settingsWindow.signedIn
    boardIssueTypes: content.board ? content.board.discoveredIssueTypes : []
    boardStatuses: content.board ? content.board.discoveredStatuses : []
    onFiltersChosen: {
        if (content.board)
            content.board.setHiddenFilters(content.preferences.hiddenIssueTypeIds, content.preferences.hiddenStatusIds)
    }
}
