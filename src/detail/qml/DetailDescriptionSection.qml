import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// The description: read (double click or the pencil edits it) or edited.
ColumnLayout {
    id: root
    required property IssueDetailViewModel viewModel
    required property IssueDetailController controller
    readonly property bool editing: viewModel.editingField === "description"

    spacing: 8

    RowLayout {
        Layout.fillWidth: true
        Label { text: qsTr("Description"); font.bold: true; color: Theme.text }
        Item { Layout.fillWidth: true }
        ToolButton {
            objectName: "editDescriptionButton"
            visible: !root.editing
            ToolTip.text: qsTr("Edit description")
            ToolTip.visible: hovered
            onClicked: root.controller.beginEditing("description")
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
            text: root.viewModel.isSaving ? "" : qsTr("Save")
            highlighted: true
            enabled: !root.viewModel.isSaving
            onClicked: root.controller.save("description")
            BusyIndicator {
                anchors.centerIn: parent
                width: 16
                height: 16
                visible: root.viewModel.isSaving
                running: visible
            }
        }
    }

    Item {
        objectName: "descriptionRead"
        visible: !root.editing
        Layout.fillWidth: true
        implicitHeight: descriptionText.implicitHeight
        PlainLabel {
            id: descriptionText
            width: parent.width
            readonly property string body: root.viewModel.issue.descriptionText ?? ""
            text: body.length > 0 ? body : qsTr("No description")
            font.italic: body.length === 0
            color: body.length > 0 ? Theme.text : Theme.tertiaryText
            wrapMode: Text.Wrap
        }
        TapHandler { onDoubleTapped: root.controller.beginEditing("description") }
    }

    // The rich-text editor, only while editing: it edits the whole document,
    // so saving keeps every mark, table and panel of the description.
    Loader {
        objectName: "descriptionEditorLoader"
        active: root.editing
        visible: active
        Layout.fillWidth: true
        Layout.preferredHeight: 300
        sourceComponent: TipTapEditorView {
            objectName: "descriptionEditor"
            adfContent: root.viewModel.descriptionDraft
            isEditable: !root.viewModel.isSaving
            placeholder: qsTr("Enter description...")
            onSubmit: root.controller.save("description")
        }
    }
}
