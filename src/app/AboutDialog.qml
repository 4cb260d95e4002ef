import QtQuick
import QtQuick.Controls

// "About Tavolin": the name, the version and what it is.
Dialog {
    objectName: "aboutDialog"
    title: "About Tavolin"
    anchors.centerIn: parent
    modal: true
    standardButtons: Dialog.Ok
    Label {
        text: "Tavolin " + Qt.application.version + "\nA desktop client for Jira Cloud."
        textFormat: Text.PlainText
    }
}
