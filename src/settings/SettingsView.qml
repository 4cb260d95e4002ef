import QtQuick
import Tavolin
import QtQuick.Controls

// The settings window's content. Placeholder until the settings tabs exist.
Item {
    id: root
    objectName: "settingsView"

    property AppState appState: null

    Label {
        anchors.centerIn: parent
        text: "Settings"
        textFormat: Text.PlainText
    }
}
