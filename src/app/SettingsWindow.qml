import QtQuick
import Tavolin
import QtQuick.Window

// The settings window, opened by "Settings…" (Ctrl+,).
Window {
    id: settingsWindow
    objectName: "settingsWindow"
    title: "Settings"
    width: 640
    height: 480
    visible: false

    property AppState appState: null

    SettingsView {
        anchors.fill: parent
        appState: settingsWindow.appState
    }
}
