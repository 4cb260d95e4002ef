// No "pragma ComponentBehavior: Bound" here: the row contents are components
// that EditableFieldView instantiates, which Qt 6.4 refuses for bound ones.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// The people, labels, fix versions, sprint, story points, due date and
// dates rows; the optional rows follow the card appearance settings.
ColumnLayout {
    id: root
    required property IssueDetailViewModel viewModel
    // The field in edit mode, its drafts and the saves.
    readonly property IssueFieldEdits edits: viewModel.fieldEdits
    required property IssueDetailController controller
    required property bool showAssignee
    required property bool showLabels
    required property bool showFixVersion
    required property bool showStoryPoints
    required property bool showDueDate
    readonly property detailIssue issue: viewModel.issue

    spacing: 12

    component Caption: Label {
        font.pixelSize: 11
        color: Theme.secondaryText
    }
    component NoneText: Label {
        text: qsTr("None")
        font.italic: true
        color: Theme.tertiaryText
    }
    component Chip: Rectangle {
        id: chip
        required property string text
        property color tint: DetailPalette.color("purple")
        property bool removable: false
        signal removeRequested()
        implicitWidth: chipRow.implicitWidth + 16
        implicitHeight: chipRow.implicitHeight + 8
        width: parent ? Math.min(implicitWidth, parent.width) : implicitWidth
        radius: 4
        color: Qt.rgba(tint.r, tint.g, tint.b, 0.15)
        RowLayout {
            id: chipRow
            anchors.centerIn: parent
            width: Math.min(implicitWidth, chip.width - 16)
            spacing: 4
            PlainLabel { text: chip.text; color: chip.tint; font.pixelSize: 11; elide: Text.ElideRight; Layout.fillWidth: true }
            ToolButton {
                visible: chip.removable
                implicitWidth: 14
                implicitHeight: 14
                padding: 0
                onClicked: chip.removeRequested()
                contentItem: SvgIcon { name: "xmark"; color: chip.tint; implicitWidth: 8; implicitHeight: 8 }
            }
        }
    }
    component PersonField: ColumnLayout {
        id: person
        required property string label
        required property userValue user
        required property bool hasUser
        spacing: 4
        Caption { text: person.label }
        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            DetailAvatarView { user: person.user; hasUser: person.hasUser; size: 24 }
            PlainLabel {
                text: person.hasUser ? person.user.displayName : qsTr("Unassigned")
                color: person.hasUser ? Theme.text : Theme.secondaryText
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
    }
    component ReadOnlyField: ColumnLayout {
        id: readOnly
        required property string label
        required property string value
        spacing: 4
        Caption { text: readOnly.label }
        PlainLabel { text: readOnly.value; color: Theme.text; elide: Text.ElideRight; Layout.fillWidth: true }
    }

    // People: long names elide, each column at most its natural width.
    RowLayout {
        spacing: 24
        Layout.fillWidth: true
        ColumnLayout {
            visible: root.showAssignee
            spacing: 4
            Layout.fillWidth: true
            Layout.maximumWidth: implicitWidth
            RowLayout {
                spacing: 6
                Caption { text: qsTr("Assignee") }
                PendingNote {
                    objectName: "assigneePending"
                    visible: root.edits.pendingFields.has(IssueFieldEdits.Assignee)
                }
            }
            Button {
                id: assigneeButton
                objectName: "assigneeButton"
                Layout.fillWidth: true
                Layout.maximumWidth: implicitWidth
                flat: true
                leftPadding: 0
                onClicked: {
                    if (root.controller.showAssigneePopover)
                        root.controller.showAssigneePopover = false
                    else
                        root.controller.openAssigneePicker()
                }
                contentItem: RowLayout {
                    spacing: 8
                    DetailAvatarView { user: root.issue.assignee; hasUser: root.issue.hasAssignee; size: 24 }
                    PlainLabel {
                        objectName: "assigneeName"
                        text: root.issue.hasAssignee ? root.issue.assignee.displayName : qsTr("Unassigned")
                        color: root.issue.hasAssignee ? Theme.text : Theme.secondaryText
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                    SvgIcon { name: "chevron.down"; color: Theme.tertiaryText; implicitWidth: 10; implicitHeight: 10 }
                }
                // Opened and closed by the controller's flag. A press on the
                // button does not close it: the button's click does, so a
                // second click closes it instead of opening it again.
                Popup {
                    id: assigneePopover
                    objectName: "assigneePopover"
                    y: assigneeButton.height
                    padding: 0
                    focus: true
                    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
                    readonly property bool shown: root.controller.showAssigneePopover
                    onShownChanged: shown ? open() : close()
                    Component.onCompleted: if (shown) open()
                    onAboutToShow: assigneePopover.contentItem.ToolTip.toolTip.close()
                    onOpened: assigneePicker.focusSearch()
                    onClosed: root.controller.showAssigneePopover = false
                    background: Rectangle {
                        color: Theme.surface
                        border.color: Theme.border
                        radius: Theme.radius
                    }
                    contentItem: AssigneePickerPopover {
                        id: assigneePicker
                        users: root.viewModel.assignableUsers
                        searchResults: root.viewModel.userSearchResults
                        isLoading: root.viewModel.isLoadingAssignableUsers
                        searchQuery: root.viewModel.userSearchQuery
                        currentAccountId: root.issue.assignee.accountId
                        searchFailed: root.viewModel.userSearchFailed
                        usersFailed: root.viewModel.assignableUsersFailed
                        onReloadRequested: root.controller.retryAssignableUsers()
                        onUserChosen: id => root.controller.chooseAssignee(id)
                        onUnassignChosen: root.controller.unassign()
                        onSearchRequested: query => root.controller.searchUsers(query)
                        onRetryRequested: root.controller.searchUsers(root.viewModel.userSearchQuery)
                    }
                }
            }
        }
        PersonField {
            visible: root.issue.hasReporter
            label: qsTr("Reporter")
            user: root.issue.reporter
            hasUser: root.issue.hasReporter
            Layout.fillWidth: true
            Layout.maximumWidth: implicitWidth
        }
    }

    // Labels.
    EditableFieldView {
        objectName: "labelsField"
        visible: root.showLabels
        Layout.fillWidth: true
        label: qsTr("Labels")
        isEditing: root.edits.editingField === IssueFieldEdits.Labels
        hasDraft: root.edits.keptDraftFields.has(IssueFieldEdits.Labels)
        isSaving: root.edits.isSaving
        isPending: root.edits.pendingFields.has(IssueFieldEdits.Labels)
        problem: root.edits.refusedField === IssueFieldEdits.Labels ? root.edits.saveError : ""
        onBeginEditRequested: root.controller.beginEditing(IssueFieldEdits.Labels)
        onSaveRequested: root.controller.save(IssueFieldEdits.Labels)
        onCancelRequested: root.controller.cancelEditing()
        readContent: Item {
            implicitHeight: root.issue.labels.length > 0 ? labelFlow.implicitHeight : noLabels.implicitHeight
            Flow {
                id: labelFlow
                width: parent.width
                spacing: 4
                Repeater {
                    model: root.issue.labels
                    delegate: Chip {
                        required property string modelData
                        text: modelData
                    }
                }
            }
            NoneText { id: noLabels; visible: root.issue.labels.length === 0 }
        }
        editContent: ColumnLayout {
            spacing: 6
            Flow {
                spacing: 4
                Layout.fillWidth: true
                Repeater {
                    model: root.edits.draftLabels
                    delegate: Chip {
                        required property string modelData
                        text: modelData
                        removable: true
                        onRemoveRequested: root.controller.removeLabel(modelData)
                    }
                }
            }
            TextField {
                objectName: "labelInput"
                placeholderText: qsTr("Add label...")
                text: root.edits.draftLabelInput
                Layout.fillWidth: true
                onTextEdited: root.edits.draftLabelInput = text
                // Return adds the typed label; in the empty input it saves,
                // as the Save button does.
                onAccepted: {
                    if (text.trim() === "")
                        root.controller.save(IssueFieldEdits.Labels)
                    else
                        root.controller.addLabel()
                }
            }
        }
    }

    // Fix versions.
    EditableFieldView {
        objectName: "fixVersionsField"
        visible: root.showFixVersion
        Layout.fillWidth: true
        label: qsTr("Fix Versions")
        isEditing: root.edits.editingField === IssueFieldEdits.FixVersions
        hasDraft: root.edits.keptDraftFields.has(IssueFieldEdits.FixVersions)
        isSaving: root.edits.isSaving
        isPending: root.edits.pendingFields.has(IssueFieldEdits.FixVersions)
        problem: root.edits.refusedField === IssueFieldEdits.FixVersions ? root.edits.saveError : ""
        onBeginEditRequested: root.controller.beginEditing(IssueFieldEdits.FixVersions)
        onSaveRequested: root.controller.save(IssueFieldEdits.FixVersions)
        onCancelRequested: root.controller.cancelEditing()
        readContent: Item {
            implicitHeight: Math.max(versionRow.implicitHeight, noVersions.implicitHeight)
            Flow {
                id: versionRow
                width: parent.width
                spacing: 4
                Repeater {
                    model: root.issue.fixVersions
                    delegate: Chip {
                        required property detailVersion modelData
                        text: modelData.name
                        tint: DetailPalette.color("green")
                    }
                }
            }
            NoneText { id: noVersions; visible: root.issue.fixVersions.length === 0 }
        }
        editContent: ColumnLayout {
            spacing: 6
            DelayedBusyIndicator { visible: root.viewModel.isLoadingVersions; active: visible; scale: 0.7 }
            Label {
                visible: !root.viewModel.isLoadingVersions && root.viewModel.availableVersions.length === 0
                text: qsTr("No versions available")
                font.pixelSize: 11
                color: Theme.tertiaryText
            }
            Repeater {
                model: root.viewModel.isLoadingVersions ? []
                    : root.viewModel.availableVersions.filter(v => !v.archived && !v.released)
                delegate: PlainCheckBox {
                    required property detailVersion modelData
                    text: modelData.name
                    checked: root.edits.selectedVersionIds.indexOf(modelData.id) >= 0
                    onToggled: root.controller.setVersionSelected(modelData.id, checked)
                }
            }
        }
    }

    ReadOnlyField {
        objectName: "sprintField"
        Layout.fillWidth: true
        visible: root.issue.hasSprint
        label: qsTr("Sprint")
        value: root.issue.sprintName
    }

    // Story points.
    EditableFieldView {
        objectName: "storyPointsField"
        visible: root.showStoryPoints
        Layout.fillWidth: true
        label: qsTr("Story Points")
        isEditing: root.edits.editingField === IssueFieldEdits.StoryPoints
        hasDraft: root.edits.keptDraftFields.has(IssueFieldEdits.StoryPoints)
        isSaving: root.edits.isSaving
        isPending: root.edits.pendingFields.has(IssueFieldEdits.StoryPoints)
        problem: root.edits.refusedField === IssueFieldEdits.StoryPoints ? root.edits.saveError : ""
        onBeginEditRequested: root.controller.beginEditing(IssueFieldEdits.StoryPoints)
        onSaveRequested: root.controller.save(IssueFieldEdits.StoryPoints)
        onCancelRequested: root.controller.cancelEditing()
        readContent: Label {
            readonly property bool hasValue: root.issue.hasStoryPoints
            text: hasValue ? DetailText.storyPointsText(root.issue.storyPoints) : qsTr("None")
            font.italic: !hasValue
            color: hasValue ? Theme.text : Theme.tertiaryText
        }
        editContent: RowLayout {
            TextField {
                objectName: "storyPointsEditor"
                placeholderText: qsTr("Points")
                implicitWidth: 80
                text: root.edits.draftStoryPoints
                onTextEdited: root.edits.draftStoryPoints = text
                onAccepted: root.controller.save(IssueFieldEdits.StoryPoints)
            }
        }
    }

    // Due date.
    EditableFieldView {
        objectName: "dueDateField"
        visible: root.showDueDate
        Layout.fillWidth: true
        label: qsTr("Due Date")
        isEditing: root.edits.editingField === IssueFieldEdits.DueDate
        hasDraft: root.edits.keptDraftFields.has(IssueFieldEdits.DueDate)
        isSaving: root.edits.isSaving
        isPending: root.edits.pendingFields.has(IssueFieldEdits.DueDate)
        problem: root.edits.refusedField === IssueFieldEdits.DueDate ? root.edits.saveError : ""
        onBeginEditRequested: root.controller.beginEditing(IssueFieldEdits.DueDate)
        onSaveRequested: root.controller.save(IssueFieldEdits.DueDate)
        onCancelRequested: root.controller.cancelEditing()
        readContent: Label {
            readonly property bool hasValue: root.issue.duedate !== ""
            text: hasValue ? DetailText.dueDateText(root.issue.duedate) : qsTr("None")
            font.italic: !hasValue
            color: hasValue ? Theme.text : Theme.tertiaryText
        }
        editContent: RowLayout {
            DueDatePicker {
                visible: root.edits.draftHasDueDate
                dateText: root.edits.draftDueDateText
                onDatePicked: text => root.edits.draftDueDateText = text
            }
            ToolButton {
                visible: root.edits.draftHasDueDate
                ToolTip.text: qsTr("Clear date")
                ToolTip.visible: hovered
                onClicked: root.controller.clearDueDate()
                contentItem: SvgIcon { name: "xmark.circle"; color: Theme.secondaryText }
            }
            Button {
                visible: !root.edits.draftHasDueDate
                text: qsTr("Set Date")
                onClicked: root.controller.setDueDate()
            }
            // Keeps the clear button beside the date.
            Item { Layout.fillWidth: true }
        }
    }

    // Dates.
    RowLayout {
        spacing: 24
        ReadOnlyField {
            visible: root.issue.created !== ""
            label: qsTr("Created")
            value: DetailText.formatDate(root.issue.created)
        }
        ReadOnlyField {
            visible: root.issue.updated !== ""
            label: qsTr("Updated")
            value: DetailText.formatDate(root.issue.updated)
        }
    }
}
