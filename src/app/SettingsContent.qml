import QtQuick
import Tavolin

// What the settings window shows, made from this file's address while the
// window is open: the settings' files are read when it first opens, not
// with the app's window.
SettingsView {
    required property SettingsWindow settingsWindow

    appState: settingsWindow.appState
    signedIn: settingsWindow.signedIn
    board: settingsWindow.appState.mainViewModel ? settingsWindow.appState.mainViewModel.board : null
}
