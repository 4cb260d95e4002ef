import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// The result of "Check for Updates…", with the way to the download page
// when there is a newer version (an http(s) address only).
Dialog {
    id: dialog
    objectName: "updateDialog"

    required property SoftwareUpdater updater

    title: qsTr("Check for Updates")
    anchors.centerIn: parent
    modal: true
    standardButtons: Dialog.Close
    readonly property url downloadUrl: dialog.updater !== null ? dialog.updater.downloadUrl : ""
    ColumnLayout {
        spacing: 12
        Label {
            text: dialog.updater !== null ? dialog.updater.resultMessage : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            Layout.maximumWidth: 420
        }
        Button {
            objectName: "openDownloadButton"
            text: qsTr("Open Download Page")
            visible: dialog.updater !== null && dialog.updater.updateAvailable
                     && /^https?:\/\//.test(dialog.downloadUrl.toString())
            onClicked: Qt.openUrlExternally(dialog.downloadUrl)
        }
    }
}
