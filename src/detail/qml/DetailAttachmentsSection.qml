pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Tavolin

// The issue's attachments in a three-column grid, the files chosen for
// upload, and the upload button.
ColumnLayout {
    id: root
    required property IssueDetailViewModel viewModel
    required property IssueDetailController controller
    required property QtObject apiClient

    spacing: 8

    Label {
        objectName: "attachmentsTitle"
        text: qsTr("Attachments (%1)").arg(root.viewModel.attachments.length)
        font.bold: true
        color: Theme.text
    }
    GridLayout {
        visible: root.viewModel.attachments.length > 0
        columns: 3
        columnSpacing: 8
        rowSpacing: 8
        Repeater {
            model: root.viewModel.attachments
            delegate: AttachmentTileView {
                required property var modelData
                attachment: modelData
                apiClient: root.apiClient
                onOpenRequested: id => root.controller.openAttachment(id)
            }
        }
    }
    PlainLabel {
        visible: root.controller.openError !== ""
        text: root.controller.openError
        color: Theme.danger
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }

    // Files waiting for upload.
    Repeater {
        model: root.viewModel.pendingAttachments
        delegate: RowLayout {
            id: pendingRow
            required property var modelData
            spacing: 6
            Layout.fillWidth: true
            SvgIcon { name: "paperclip"; color: Theme.secondaryText }
            PlainLabel {
                text: pendingRow.modelData.filename
                color: Theme.text
                elide: Text.ElideMiddle
                Layout.fillWidth: true
            }
            Label { text: DetailText.byteCount(pendingRow.modelData.size); color: Theme.secondaryText; font.pixelSize: 11 }
            ToolButton {
                onClicked: root.controller.removePendingFile(pendingRow.modelData.id)
                contentItem: SvgIcon { name: "xmark"; color: Theme.secondaryText }
            }
        }
    }
    RowLayout {
        Button {
            objectName: "addFilesButton"
            text: qsTr("Add Files…")
            onClicked: fileDialog.open()
        }
        Button {
            objectName: "uploadButton"
            visible: root.viewModel.pendingAttachmentCount > 0
            text: qsTr("Upload %1 file(s)").arg(root.viewModel.pendingAttachmentCount)
            highlighted: true
            enabled: !root.viewModel.isUploadingAttachments
            onClicked: root.controller.upload()
        }
        BusyIndicator {
            visible: root.viewModel.isUploadingAttachments
            running: visible
            implicitWidth: 20
            implicitHeight: 20
        }
    }
    FileDialog {
        id: fileDialog
        objectName: "addFilesDialog"
        title: qsTr("Choose files to attach")
        fileMode: FileDialog.OpenFiles
        onAccepted: root.controller.addFiles(selectedFiles)
    }
}
