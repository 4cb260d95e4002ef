pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// The issue's attachments in a three-column grid, the picker of files to
// upload (the one the create sheet has), and the upload button.
ColumnLayout {
    id: root
    required property IssueDetailViewModel viewModel
    required property IssueDetailController controller
    required property JiraAPIClient apiClient

    // The upload's outcome wants to be seen: the panel scrolls it into view.
    signal revealRequested(Item item)

    spacing: 8

    // A sentence beside the Upload button may make its row taller: the row
    // is brought into view whole, where the user pressed the button.
    // (Not when another issue opens with a sentence of its own: it opens at its top.)
    // Set, not bound: a binding would take the new key before the sentence changes.
    property string keyOfLastSentence
    Component.onCompleted: keyOfLastSentence = root.viewModel.issueKey
    // The row takes its new height and place at a later layout pass than the
    // sentence arrives, one frame or several on a busy machine: until the
    // sentence goes, each of them brings the row into view again.
    property bool revealPending: false
    function revealUploadRow() {
        if (revealPending)
            Qt.callLater(() => root.revealRequested(uploadRow)); /* 6.4 qmllint: Qt.callLater unknown */ // qmllint disable type
    }
    Connections {
        target: root.viewModel
        function onUploadErrorChanged() {
            root.revealPending = root.viewModel.uploadError !== ""
                                 && root.keyOfLastSentence === root.viewModel.issueKey;
            root.revealUploadRow();
            root.keyOfLastSentence = root.viewModel.issueKey;
        }
        function onIssueKeyChanged() {
            root.revealPending = false;
        }
    }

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
                required property detailAttachment modelData
                objectName: "attachmentTile_" + modelData.id
                attachment: modelData
                apiClient: root.apiClient
                onOpenRequested: id => root.controller.openAttachment(id)
            }
        }
    }
    PlainLabel {
        objectName: "attachmentOpenError"
        visible: root.controller.openError !== ""
        text: root.controller.openError
        color: Theme.danger
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }

    // Files chosen for upload: tiles, the drop zone and "Add files...".
    AttachmentPickerView {
        objectName: "attachmentPicker"
        // An issue the site no longer has takes no files.
        visible: !root.viewModel.issueGone
        Layout.fillWidth: true
        attachments: root.viewModel.pendingAttachmentsModel
    }
    // An upload that takes more than a moment: the file and how much has gone.
    ColumnLayout {
        id: uploadProgress
        objectName: "uploadProgress"
        readonly property UploadStatus status: root.viewModel.uploadStatus
        visible: status.shown && status.issueKey === root.viewModel.issueKey
        Layout.fillWidth: true
        spacing: 4
        PlainLabel {
            objectName: "uploadProgressText"
            text: uploadProgress.status.text
            color: Theme.secondaryText
            elide: Text.ElideMiddle
            Layout.fillWidth: true
        }
        ProgressBar {
            objectName: "uploadProgressBar"
            from: 0
            to: 1
            value: uploadProgress.status.fraction
            // Waiting for the site to take the file again: no share to show.
            indeterminate: uploadProgress.status.waiting
            Layout.fillWidth: true
        }
    }
    RowLayout {
        id: uploadRow
        objectName: "uploadRow"
        visible: root.viewModel.pendingAttachmentCount > 0 && !root.viewModel.issueGone
        // As wide as the panel: a long sentence beside the button wraps
        // inside it instead of running past its edge.
        Layout.fillWidth: true
        onHeightChanged: root.revealUploadRow()
        onYChanged: root.revealUploadRow()
        Button {
            objectName: "uploadButton"
            text: qsTr("Upload %n file(s)", "", root.viewModel.pendingAttachmentCount)
            highlighted: true
            enabled: !root.viewModel.isUploadingAttachments
            onClicked: root.controller.upload()
        }
        BusyIndicator {
            objectName: "uploadSpinner"
            visible: root.viewModel.isUploadingAttachments
            running: visible
            implicitWidth: 20
            implicitHeight: 20
        }
        // What the last upload came to when a file did not go up (it is
        // among those waiting), beside the button that sent it.
        PlainLabel {
            objectName: "uploadErrorText"
            visible: root.viewModel.uploadError !== "" && !root.viewModel.isUploadingAttachments
            text: root.viewModel.uploadError
            color: Theme.danger
            font.pixelSize: 11
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
        }
    }
}
