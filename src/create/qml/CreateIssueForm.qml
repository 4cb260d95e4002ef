pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// The body of the create sheet: "Loading fields…" until the first metadata
// arrives, then the scrolling form (issue type, summary, the fixed rows the
// metadata lists, one row per further field, attachments), and
// a dimming layer while the issue is created. Keeps only which popover is
// open and the parent filter (`popovers`); every value lives in the view model.
Item {
    id: form

    required property CreateIssueViewModel viewModel
    required property EditorPagePool editorPages

    readonly property CreateSheetPopoverState popovers: CreateSheetPopoverState {}

    function validationMessage(key: string): string {
        return form.viewModel.validationErrors.of(key)
    }

    ColumnLayout {
        objectName: "loadingState"
        anchors.centerIn: parent
        visible: form.viewModel.showsLoading
        spacing: 12
        DelayedBusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            active: parent.visible
        }
        Label {
            objectName: "loadingText"
            text: qsTr("Loading fields\u2026")
            textFormat: Text.PlainText
            color: Theme.secondaryText
        }
    }

    ScrollView {
        id: scroll
        objectName: "formScroll"
        anchors.fill: parent
        visible: !form.viewModel.showsLoading
        contentWidth: availableWidth
        // The form sits 20 points in from every edge: the scroll height
        // counts both paddings, or the foot of the form stays out of reach.
        contentHeight: sections.implicitHeight + 40
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn

        ColumnLayout {
            id: sections
            width: scroll.availableWidth - 40
            x: 20
            y: 20
            spacing: 16

            // Issue type.
            ColumnLayout {
                objectName: "issueTypeSection"
                Layout.fillWidth: true
                spacing: 6
                CreateFieldLabel { title: qsTr("Issue Type") }
                BusyIndicator {
                    visible: form.viewModel.isLoadingIssueTypes
                    running: visible
                    implicitWidth: 24
                    implicitHeight: 24
                }
                CreateIconComboBox {
                    objectName: "issueTypePicker"
                    visible: !form.viewModel.isLoadingIssueTypes
                    noneText: qsTr("Select...")
                    fallbackIcon: "doc"
                    entries: form.viewModel.issueTypes
                    currentId: form.viewModel.selectedIssueTypeId
                    onChosen: id => form.viewModel.selectedIssueTypeId = id
                }
            }

            // Summary.
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                CreateFieldLabel { title: qsTr("Summary"); isRequired: true }
                TextField {
                    id: summaryField
                    objectName: "summaryField"
                    Layout.fillWidth: true
                    placeholderText: qsTr("Summary")
                    text: form.viewModel.summary
                    onTextEdited: form.viewModel.summary = text
                    // A frame that shows in either theme (the style's own
                    // all but vanishes on a dark window).
                    background: Rectangle {
                        objectName: "summaryFrame"
                        implicitWidth: 120
                        implicitHeight: 28
                        radius: Theme.smallRadius
                        color: Theme.textBackground
                        border.width: 1
                        border.color: summaryField.activeFocus ? Theme.accent : Theme.fieldBorder
                    }
                }
                CreateFieldProblem {
                    objectName: "summaryProblem"
                    text: form.validationMessage("summary")
                }
            }

            CreateFieldBox {
                objectName: "descriptionSection"
                Layout.fillWidth: true
                visible: form.viewModel.showsDescription
                title: qsTr("Description")
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 200
                    Layout.minimumHeight: 150
                    Layout.maximumHeight: 300
                    radius: 6
                    color: Theme.surface
                    TipTapEditorView {
                        objectName: "descriptionEditor"
                        anchors.fill: parent
                        anchors.margins: 1
                        adfContent: form.viewModel.descriptionContent
                        isEditable: true
                        placeholder: qsTr("Enter description...")
                        pagePool: form.editorPages
                    }
                    BusyIndicator {
                        anchors.centerIn: parent
                        visible: form.viewModel.isLoadingMeta
                        running: visible
                    }
                }
            }
            CreateFieldProblem {
                objectName: "fieldProblem_description"
                visible: text !== "" && form.viewModel.showsDescription
                text: form.validationMessage("description")
            }

            ColumnLayout {
                objectName: "prioritySection"
                Layout.fillWidth: true
                visible: form.viewModel.priorityOptions.length > 0
                spacing: 6
                CreateFieldLabel { title: qsTr("Priority"); isRequired: form.viewModel.priorityRequired }
                CreateIconComboBox {
                    objectName: "priorityPicker"
                    noneText: qsTr("None")
                    fallbackIcon: "flag"
                    entries: form.viewModel.priorityOptions
                    currentId: form.viewModel.selectedPriorityId
                    onChosen: id => form.viewModel.selectedPriorityId = id
                }
                CreateFieldProblem {
                    objectName: "fieldProblem_priority"
                    text: form.validationMessage("priority")
                }
            }

            CreateFieldBox {
                objectName: "assigneeSection"
                Layout.fillWidth: true
                visible: form.viewModel.showsAssignee
                title: qsTr("Assignee")
                CreateUserButton {
                    Layout.fillWidth: true
                    viewModel: form.viewModel
                    user: form.viewModel.selectedAssignee
                    popoverOpen: form.popovers.showAssigneePopover
                    onOpened: form.popovers.showAssigneePopover = true
                    onClosed: form.popovers.showAssigneePopover = false
                    onUserChosen: accountId => form.viewModel.chooseAssignee(accountId)
                    onUserCleared: form.viewModel.clearAssignee()
                }
            }
            CreateFieldProblem {
                objectName: "fieldProblem_assignee"
                text: form.validationMessage("assignee")
            }

            CreateFieldBox {
                objectName: "labelsSection"
                Layout.fillWidth: true
                visible: form.viewModel.showsLabels
                title: qsTr("Labels")
                FieldFormView {
                    Layout.fillWidth: true
                    fieldType: "labels"
                    labels: form.viewModel.labels
                    onLabelsEdited: labels => form.viewModel.labels = labels
                }
            }
            CreateFieldProblem {
                objectName: "fieldProblem_labels"
                text: form.validationMessage("labels")
            }

            MultiSelectPicker {
                objectName: "componentsSection"
                Layout.fillWidth: true
                visible: form.viewModel.componentOptions.length > 0
                title: qsTr("Components")
                options: form.viewModel.componentOptions
                selectedIds: form.viewModel.selectedComponentIds
                onSelectionEdited: ids => form.viewModel.selectedComponentIds = ids
            }
            CreateFieldProblem {
                objectName: "fieldProblem_components"
                text: form.validationMessage("components")
            }

            MultiSelectPicker {
                objectName: "fixVersionsSection"
                Layout.fillWidth: true
                visible: form.viewModel.fixVersionOptions.length > 0
                title: qsTr("Fix Versions")
                options: form.viewModel.fixVersionOptions
                selectedIds: form.viewModel.selectedFixVersionIds
                onSelectionEdited: ids => form.viewModel.selectedFixVersionIds = ids
            }
            CreateFieldProblem {
                objectName: "fieldProblem_fixVersions"
                text: form.validationMessage("fixVersions")
            }

            CreateFieldBox {
                objectName: "dueDateSection"
                Layout.fillWidth: true
                visible: form.viewModel.showsDueDate
                title: qsTr("Due Date")
                FieldFormView {
                    Layout.fillWidth: true
                    fieldType: "date"
                    dateValue: form.viewModel.dueDate
                    onDateEdited: date => form.viewModel.dueDate = date
                }
            }
            CreateFieldProblem {
                objectName: "fieldProblem_duedate"
                text: form.validationMessage("duedate")
            }

            Repeater {
                model: form.viewModel.fieldsModel
                delegate: CreateExtraFieldRow {
                    viewModel: form.viewModel
                    popovers: form.popovers
                }
            }

            CreateFieldBox {
                objectName: "attachmentsSection"
                Layout.fillWidth: true
                title: qsTr("Attachments")
                AttachmentPickerView {
                    Layout.fillWidth: true
                    attachments: form.viewModel.pendingAttachmentsModel
                }
            }
        }
    }

    // Dims the form while the issue is created.
    Rectangle {
        objectName: "creatingOverlay"
        anchors.fill: parent
        visible: form.viewModel.isSubmitting
        color: Qt.rgba(0, 0, 0, 0.3)

        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
        }
        Rectangle {
            anchors.centerIn: parent
            implicitWidth: creating.implicitWidth + 32
            implicitHeight: creating.implicitHeight + 24
            radius: 8
            color: Theme.surface
            ColumnLayout {
                id: creating
                anchors.centerIn: parent
                BusyIndicator {
                    Layout.alignment: Qt.AlignHCenter
                    running: form.viewModel.isSubmitting
                }
                Label {
                    text: qsTr("Creating issue...")
                    textFormat: Text.PlainText
                    color: Theme.text
                    Layout.alignment: Qt.AlignHCenter
                }
                // The chosen files going up, once that takes more than a moment.
                PlainLabel {
                    objectName: "createUploadProgressText"
                    visible: form.viewModel.uploadStatus.shown
                    text: form.viewModel.uploadStatus.text
                    color: Theme.secondaryText
                    Layout.maximumWidth: 360
                    elide: Text.ElideMiddle
                }
                ProgressBar {
                    objectName: "createUploadProgressBar"
                    visible: form.viewModel.uploadStatus.shown
                    from: 0
                    to: 1
                    value: form.viewModel.uploadStatus.fraction
                    // Waiting for the site to take the file again: no share to show.
                    indeterminate: form.viewModel.uploadStatus.waiting
                    Layout.fillWidth: true
                }
            }
        }
    }
}
