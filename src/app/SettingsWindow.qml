import QtQuick
import QtQuick.Window
import Tavolin

// The settings window, opened by "Settings…" (Ctrl+,) and the board's
// settings button.
Window {
    id: settingsWindow
    objectName: "settingsWindow"
    title: qsTr("Settings")
    width: 450
    height: 550
    minimumWidth: 450
    minimumHeight: 550
    visible: false
    color: Theme.windowBackground

    required property AppState appState
    // Whether the main window shows a signed-in site.
    required property bool signedIn

    // Built while the window shows, so each opening starts on Account and
    // loads the field definitions afresh.
    Loader {
        anchors.fill: parent
        active: settingsWindow.visible
        Component.onCompleted: setSource(Qt.resolvedUrl("SettingsContent.qml"), { settingsWindow: settingsWindow })
    }

    ToolTipsGiveWay {}

    Shortcut {
        sequences: [StandardKey.Cancel]
        onActivated: settingsWindow.close()
    }
}
