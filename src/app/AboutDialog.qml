import QtQuick
import QtQuick.Controls

// "About Tavolin": the name, the version and what it is.
Dialog {
    objectName: "aboutDialog"
    title: qsTr("About Tavolin")
    anchors.centerIn: parent
    modal: true
    standardButtons: Dialog.Ok
    Label {
        text: qsTr("Tavolin %1\nA desktop client for Jira Cloud.").arg(Qt.application.version)
        textFormat: Text.PlainText
    }
}
