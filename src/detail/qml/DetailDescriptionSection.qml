import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// The description: read as rich text (a double click on the section, or the
// pencil, edits it) or edited in the rich-text editor.
Item {
    id: root
    required property IssueDetailViewModel viewModel
    // The field in edit mode, its drafts and the saves.
    readonly property IssueFieldEdits edits: viewModel.fieldEdits
    required property IssueDetailController controller
    required property IssueDetailDocuments documents
    required property AbstractUserService userService
    // Where the editor gets a loaded page from (null: it loads its own).
    required property EditorPagePool editorPages
    readonly property bool editing: root.edits.editingField === IssueFieldEdits.Description
    readonly property bool unreadable: viewModel.issue.descriptionUnreadable

    implicitHeight: column.implicitHeight

    ColumnLayout {
        id: column
        width: root.width
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Label { text: qsTr("Description"); font.bold: true; color: Theme.text }
            PendingNote {
                objectName: "descriptionPending"
                visible: root.edits.pendingFields.has(IssueFieldEdits.Description)
            }
            Label {
                objectName: "descriptionDraftNote"
                visible: !root.editing && root.edits.keptDraftFields.has(IssueFieldEdits.Description)
                text: qsTr("Unsaved changes")
                font.pixelSize: 11
                font.italic: true
                color: Theme.secondaryText
            }
            Item { Layout.fillWidth: true }
            ToolButton {
                objectName: "editDescriptionButton"
                visible: !root.editing && !root.viewModel.issueGone
                ToolTip.text: qsTr("Edit description")
                ToolTip.visible: hovered
                onClicked: root.controller.beginEditing(IssueFieldEdits.Description)
                contentItem: SvgIcon { name: "pencil"; color: Theme.secondaryText }
            }
            Button {
                visible: root.editing
                text: qsTr("Cancel")
                onClicked: root.controller.cancelEditing()
            }
            Button {
                objectName: "saveDescriptionButton"
                visible: root.editing
                text: root.edits.isSaving ? "" : qsTr("Save")
                highlighted: true
                enabled: !root.edits.isSaving && !root.viewModel.issueGone
                onClicked: root.controller.save(IssueFieldEdits.Description)
                BusyIndicator {
                    anchors.centerIn: parent
                    width: 16
                    height: 16
                    visible: root.edits.isSaving
                    running: visible
                }
            }
        }

        ADFRendererView {
            id: readView
            objectName: "descriptionRead"
            visible: !root.editing && !root.unreadable
            Layout.fillWidth: true
            document: root.documents.description
            mediaContext: root.documents.descriptionMedia
            onTextDoubleClicked: root.controller.beginEditing(IssueFieldEdits.Description)
        }

        // A description Jira sent that cannot be read here: never shown as
        // empty, and its text (as far as it can be found) still readable.
        ColumnLayout {
            objectName: "descriptionUnreadable"
            visible: !root.editing && root.unreadable
            Layout.fillWidth: true
            spacing: 8
            PlainLabel {
                objectName: "descriptionUnreadableNote"
                text: qsTr("This description can't be shown here and is kept as it is on Jira.")
                wrapMode: Text.Wrap
                font.italic: true
                color: Theme.secondaryText
                Layout.fillWidth: true
            }
            TextEdit {
                objectName: "descriptionUnreadableText"
                visible: text !== ""
                text: root.unreadable ? root.viewModel.issue.descriptionText : ""
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                color: Theme.text
                selectionColor: Theme.textSelection
                selectedTextColor: Theme.selectedText
                Layout.fillWidth: true
            }
        }

        // The rich-text editor, only while editing: it edits the whole
        // document, so saving keeps every mark, table and panel of the
        // description. Framed like the comment box; as tall as the text it
        // edits was shown, from 300 to 600.
        Rectangle {
            objectName: "descriptionEditorFrame"
            visible: root.editing
            Layout.fillWidth: true
            Layout.minimumHeight: 300
            Layout.maximumHeight: 600
            Layout.preferredHeight: Math.max(300, Math.min(600, readView.implicitHeight + 48))
            radius: 8
            color: Theme.textBackground

            Loader {
                objectName: "descriptionEditorLoader"
                anchors.fill: parent
                anchors.margins: 2
                active: root.editing
                sourceComponent: TipTapEditorView {
                    objectName: "descriptionEditor"
                    adfContent: root.edits.descriptionDraft
                    isEditable: !root.edits.isSaving
                    placeholder: qsTr("Enter description...")
                    userService: root.userService
                    pagePool: root.editorPages
                    focusOnOpen: true
                    onSubmit: root.controller.save(IssueFieldEdits.Description)
                }
            }

            Rectangle {
                anchors.fill: parent
                radius: 8
                color: "transparent"
                border.color: Theme.separator
                border.width: 1
            }
        }
        // What the site said when it refused the description, under the editor.
        PlainLabel {
            objectName: "descriptionProblem"
            visible: root.editing && root.edits.refusedField === IssueFieldEdits.Description
            Layout.fillWidth: true
            text: root.edits.saveError
            color: Theme.danger
            font.pixelSize: 11
            wrapMode: Text.Wrap
        }
    }

    // A double click on the section: on its header or between its parts
    // here; on the text through the text itself (a handler of the section
    // is not asked once the text has taken the press), which leaves the
    // text free to select and its links to open on one click.
    TapHandler {
        objectName: "descriptionDoubleClick"
        enabled: !root.editing
        onDoubleTapped: root.controller.beginEditing(IssueFieldEdits.Description)
    }
}
