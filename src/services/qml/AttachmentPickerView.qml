pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import Tavolin

// Collects files to upload later: the chosen files as tiles, and a drop
// zone with "Add files..." that also takes dropped files and pasted pictures
// or files. Uploads nothing; the list belongs to the caller (the create
// sheet's form, or the detail panel's open issue).
ColumnLayout {
    id: picker

    required property PendingAttachmentListModel attachments
    property bool isDraggingOver: false
    // The desktop has no file dialog of its own: the chooser below stands in.
    property bool usesOwnChooser: false

    function chooseFiles() {
        if (usesOwnChooser) {
            fileChooser.open()
            return
        }
        fileDialog.open()
        // Qt's built-in stand-in takes one file at a time: ours takes several.
        if (FileDialogSupport.isBuiltIn(fileDialog)) {
            fileDialog.close()
            usesOwnChooser = true
            fileChooser.open()
        }
    }

    spacing: 12

    ListView {
        objectName: "attachmentTiles"
        Layout.fillWidth: true
        implicitHeight: 104
        visible: picker.attachments.count > 0
        orientation: ListView.Horizontal
        spacing: 8
        topMargin: 4
        bottomMargin: 4
        clip: true
        model: picker.attachments
        delegate: AttachmentThumbnail {
            required property string attachmentId
            required filename
            required sizeText
            required previewImage
            required iconName
            onRemoveClicked: picker.attachments.removeAttachment(attachmentId)
        }
    }

    Rectangle {
        id: dropZone
        objectName: "dropZone"
        Layout.fillWidth: true
        implicitHeight: dropRow.implicitHeight + 16
        color: picker.isDraggingOver ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.1) : "transparent"

        // The outline: 2 wide inside the edge, dashed 6 on and 3 off.
        Canvas {
            id: dropOutline
            objectName: "dropZoneOutline"
            anchors.fill: parent
            readonly property color stroke: picker.isDraggingOver
                                            ? Theme.accent
                                            : Qt.rgba(Theme.secondaryText.r, Theme.secondaryText.g, Theme.secondaryText.b, 0.3)
            readonly property var dashPattern: [3, 1.5] // in line widths: 6 and 3 points
            onStrokeChanged: requestPaint()
            onWidthChanged: requestPaint()
            onHeightChanged: requestPaint()
            onPaint: {
                const context = getContext("2d")
                context.reset()
                context.clearRect(0, 0, width, height)
                context.lineWidth = 2
                context.strokeStyle = stroke
                context.setLineDash(dashPattern)
                context.beginPath()
                context.roundedRect(1, 1, width - 2, height - 2, 7, 7)
                context.stroke()
            }
        }

        RowLayout {
            id: dropRow
            anchors.fill: parent
            anchors.margins: 8
            Button {
                objectName: "addFilesButton"
                text: qsTr("Add files...")
                icon.source: "qrc:/qt/qml/Tavolin/resources/icons/paperclip.svg"
                icon.color: Theme.text
                onClicked: picker.chooseFiles()
            }
            Label {
                Layout.fillWidth: true
                text: qsTr("or drag files here")
                textFormat: Text.PlainText
                color: Theme.secondaryText
                font.pixelSize: 11
            }
        }

        DropArea {
            anchors.fill: parent
            onEntered: drag => {
                drag.accepted = drag.hasUrls
                picker.isDraggingOver = drag.hasUrls
            }
            onExited: picker.isDraggingOver = false
            onDropped: drop => {
                picker.isDraggingOver = false
                if (drop.hasUrls) {
                    picker.attachments.addDroppedUrls(drop.urls)
                    drop.accept(Qt.CopyAction)
                }
            }
        }
    }

    Label {
        objectName: "attachmentProblem"
        Layout.fillWidth: true
        visible: picker.attachments.problem !== ""
        text: picker.attachments.problem
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.danger
        font.pixelSize: 11
    }

    // Paste of a copied picture or copied files, while no text field takes it.
    Shortcut {
        sequences: [StandardKey.Paste]
        onActivated: picker.attachments.pasteFromClipboard()
    }

    FileDialog {
        id: fileDialog
        objectName: "addFilesDialog"
        title: qsTr("Add files")
        fileMode: FileDialog.OpenFiles
        onAccepted: picker.attachments.addFileUrls(selectedFiles)
    }

    FileChooserDialog {
        id: fileChooser
        onFilesChosen: files => picker.attachments.addFileUrls(files)
    }
}
