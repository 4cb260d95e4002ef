// No "pragma ComponentBehavior: Bound" here: the row contents are components
// that EditableFieldView instantiates, which Qt 6.4 refuses for bound ones.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// Issue type, key, copy link and priority; the summary; the status badge
// whose double click opens the transitions.
ColumnLayout {
    id: root
    required property IssueDetailViewModel viewModel
    // The field in edit mode, its drafts and the saves.
    readonly property IssueFieldEdits edits: viewModel.fieldEdits
    required property IssueDetailController controller
    readonly property detailIssue issue: viewModel.issue

    spacing: 8

    RowLayout {
        spacing: 8
        Layout.fillWidth: true

        ToolButton {
            id: typeButton
            objectName: "issueTypeButton"
            // Shrinks and elides a long type name rather than widen the panel.
            Layout.fillWidth: true
            Layout.maximumWidth: implicitWidth
            ToolTip.text: qsTr("Change issue type")
            ToolTip.visible: hovered
            onClicked: root.controller.openIssueTypePicker()
            contentItem: FieldIconView {
                objectName: "issueTypeIcon"
                present: root.issue.hasIssueType
                name: root.issue.issueType.name
                iconUrl: root.issue.issueType.iconUrl
                size: 20
            }
            DetailPickerPopover {
                objectName: "issueTypePopover"
                y: typeButton.height
                width: 220
                maximumHeight: 260
                title: qsTr("Issue Type")
                emptyText: qsTr("No issue types available")
                isLoading: root.viewModel.isLoadingIssueTypes
                options: root.viewModel.availableIssueTypes
                picture: "issueType"
                currentId: root.issue.issueType.id
                shown: root.controller.showIssueTypePopover
                onClosed: root.controller.showIssueTypePopover = false
                onChosen: id => root.controller.chooseIssueType(id)
            }
        }
        PendingNote {
            objectName: "issueTypePending"
            visible: root.edits.pendingFields.has(IssueFieldEdits.IssueType)
        }
        PlainLabel {
            objectName: "issueKeyLabel"
            text: root.issue.key
            font.bold: true
            color: Theme.secondaryText
        }
        ToolButton {
            id: copyButton
            objectName: "copyLinkButton"
            implicitWidth: 28
            implicitHeight: 28
            ToolTip.text: qsTr("Copy issue URL")
            ToolTip.visible: hovered && !root.controller.showCopiedTooltip
            onClicked: root.controller.copyIssueUrl()
            contentItem: SvgIcon { name: "link"; color: Theme.secondaryText }
            // Over the button, 22 up: a popup, so that the panel's scrolling
            // content, which starts just above, does not cut it off.
            Popup {
                objectName: "copiedPopup"
                visible: root.controller.showCopiedTooltip
                closePolicy: Popup.NoAutoClose
                y: -22
                padding: 0
                background: Rectangle { color: Qt.rgba(0, 0, 0, 0.75); radius: 4 }
                contentItem: Label {
                    objectName: "copiedLabel"
                    text: qsTr("Copied")
                    color: "white"
                    font.pixelSize: 11
                    leftPadding: 8
                    rightPadding: 8
                    topPadding: 4
                    bottomPadding: 4
                }
            }
        }
        Item { Layout.fillWidth: true }
        PendingNote {
            objectName: "priorityPending"
            visible: root.edits.pendingFields.has(IssueFieldEdits.Priority)
        }
        ToolButton {
            id: priorityButton
            objectName: "priorityButton"
            Layout.fillWidth: true
            Layout.maximumWidth: implicitWidth
            ToolTip.text: qsTr("Change priority")
            ToolTip.visible: hovered
            onClicked: root.controller.openPriorityPicker()
            contentItem: FieldIconView {
                objectName: "priorityIcon"
                kind: FieldIconView.Priority
                present: root.issue.hasPriority
                name: root.issue.priority.name
                iconUrl: root.issue.priority.iconUrl
                size: 16
            }
            DetailPickerPopover {
                objectName: "priorityPopover"
                y: priorityButton.height
                x: priorityButton.width - width
                width: 200
                maximumHeight: 250
                title: qsTr("Priority")
                isLoading: root.viewModel.isLoadingPriorities
                options: root.viewModel.availablePriorities
                picture: "priority"
                currentId: root.issue.priority.id
                shown: root.controller.showPriorityPopover
                onClosed: root.controller.showPriorityPopover = false
                onChosen: id => root.controller.choosePriority(id)
            }
        }
    }

    EditableFieldView {
        objectName: "summaryField"
        Layout.fillWidth: true
        label: qsTr("Summary")
        isEditing: root.edits.editingField === IssueFieldEdits.Summary
        hasDraft: root.edits.keptDraftFields.has(IssueFieldEdits.Summary)
        isSaving: root.edits.isSaving
        isPending: root.edits.pendingFields.has(IssueFieldEdits.Summary)
        problem: root.edits.refusedField === IssueFieldEdits.Summary ? root.edits.saveError : ""
        onBeginEditRequested: root.controller.beginEditing(IssueFieldEdits.Summary)
        onSaveRequested: root.controller.save(IssueFieldEdits.Summary)
        onCancelRequested: root.controller.cancelEditing()
        readContent: PlainLabel {
            objectName: "summaryText"
            text: root.issue.summary
            font.pixelSize: 18
            font.weight: Font.DemiBold
            color: Theme.text
            wrapMode: Text.Wrap
        }
        editContent: ColumnLayout {
            spacing: 4
            TextField {
                id: summaryEditor
                objectName: "summaryEditor"
                Layout.fillWidth: true
                placeholderText: qsTr("Summary")
                text: root.edits.draftSummary
                font.pixelSize: 18
                font.weight: Font.DemiBold
                color: Theme.text
                placeholderTextColor: Theme.tertiaryText
                selectionColor: Theme.textSelection
                selectedTextColor: Theme.selectedText
                leftPadding: 6
                rightPadding: 6
                // A frame that shows in either theme, so that the field reads
                // as one being edited.
                background: Rectangle {
                    objectName: "summaryEditorFrame"
                    implicitWidth: 120
                    implicitHeight: 32
                    radius: Theme.smallRadius
                    color: Theme.textBackground
                    border.width: 1
                    border.color: summaryEditor.activeFocus ? Theme.accent : Theme.fieldBorder
                }
                onTextEdited: root.edits.draftSummary = text
                onAccepted: root.controller.save(IssueFieldEdits.Summary)
                Component.onCompleted: forceActiveFocus()
            }
            // The site's limit, said while the summary is typed past it.
            Label {
                objectName: "summaryLimitNote"
                readonly property string problem: DetailText.summaryLengthProblem(summaryEditor.text)
                Layout.fillWidth: true
                visible: problem !== ""
                text: problem
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.danger
                font.pixelSize: 11
            }
        }
    }

    StatusBadgeView {
        id: badge
        objectName: "statusBadge"
        Layout.maximumWidth: root.width
        visible: root.issue.hasStatus
        name: root.issue.status.name
        category: root.issue.status.category
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        TapHandler { onDoubleTapped: root.controller.openStatusPicker() }
        // From the keyboard: Tab reaches it, Return, Space or F2 opens the
        // transitions.
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Status: %1").arg(badge.name)
        Keys.onPressed: (event) => {
            event.accepted = event.modifiers === Qt.NoModifier
                && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                    || event.key === Qt.Key_Space || event.key === Qt.Key_F2)
            if (event.accepted)
                root.controller.openStatusPicker()
        }
        FocusRing { radius: height / 2 + outset }
        ToolTip.text: qsTr("Double-click to change status")
        ToolTip.visible: badgeHover.hovered
        HoverHandler { id: badgeHover }

        // Beside the badge while a status change awaits its reply.
        PendingNote {
            objectName: "statusPending"
            visible: root.edits.pendingFields.has(IssueFieldEdits.Status)
            anchors { left: parent.right; leftMargin: 8; verticalCenter: parent.verticalCenter }
        }

        DetailPickerPopover {
            objectName: "statusPopover"
            y: badge.height + 4
            width: 220
            maximumHeight: 240
            title: qsTr("Status")
            emptyText: qsTr("No available transitions")
            isLoading: root.viewModel.isLoadingTransitions
            // Rows are transitions; every one leading to the current status is ticked.
            transitions: root.viewModel.availableTransitions
            listsTransitions: true
            currentId: root.issue.status.id
            shown: root.controller.showStatusPopover
            onClosed: root.controller.showStatusPopover = false
            onChosen: id => root.controller.chooseTransition(id)
        }
    }
}
