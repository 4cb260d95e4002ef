pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// The panel beside the board for the selected issue: loading, failed and
// empty states, or the issue with its header, fields, description,
// attachments and comments, edited in place.
Rectangle {
    id: root
    required property IssueDetailViewModel viewModel
    required property string issueKey
    required property string siteUrl
    required property JiraAPIClient apiClient
    // The user search behind mentions in the description and comment editors.
    required property AbstractUserService userService
    // The loaded editor pages the panel's editors open in.
    required property EditorPagePool editorPages
    required property bool showAssignee
    required property bool showLabels
    required property bool showFixVersion
    required property bool showStoryPoints
    required property bool showDueDate
    signal closeRequested()

    readonly property IssueDetailController controller: controller
    readonly property IssueDetailDocuments documents: documents
    readonly property string panelState: viewModel.hasIssue ? "issue"
        : viewModel.isLoadingIssue ? "loading"
        : viewModel.error !== "" ? "error" : "empty"

    implicitWidth: 520
    color: Theme.windowBackground

    // Another issue opens at its top; the same one shown again (after a
    // save or a refresh) keeps its place.
    onIssueKeyChanged: {
        const flickable = scroll.contentItem;
        if (flickable)
            flickable.contentY = flickable.originY;
    }

    // Scrolls the content the least that brings the item wholly into view
    // (its top first when it is taller than the view).
    function reveal(item: Item) {
        const flickable = scroll.contentItem;
        if (!flickable || !item)
            return;
        const place = item.mapToItem(flickable.contentItem, /* 6.4 qmllint: contentItem is only an Item */ // qmllint disable type
                                     0, 0, item.width, item.height);
        const margin = 16;
        let y = flickable.contentY;
        if (place.y + place.height + margin > y + flickable.height)
            y = place.y + place.height + margin - flickable.height;
        if (place.y - margin < y)
            y = place.y - margin;
        flickable.contentY = Math.max(0, Math.min(y, flickable.contentHeight - flickable.height));
    }

    LightboxPresenter {
        id: lightboxes
        apiClient: root.apiClient
        parentWindow: root.Window.window
    }
    IssueDetailDocuments {
        id: documents
        viewModel: root.viewModel
        apiClient: root.apiClient
        lightboxPresenter: lightboxes
    }
    IssueDetailController {
        id: controller
        viewModel: root.viewModel
        issueKey: root.issueKey
        siteUrl: root.siteUrl
        apiClient: root.apiClient
        lightboxPresenter: lightboxes
    }

    DetailStateView {
        objectName: "stateView"
        anchors.fill: parent
        visible: root.panelState !== "issue"
        panelState: root.panelState
        errorText: root.viewModel.error
        onRetryRequested: controller.retry()
    }

    // Top bar: actions and close, outside the scrolling content so they
    // stay in view.
    RowLayout {
        id: topBar
        objectName: "topBar"
        visible: root.panelState === "issue"
        anchors { top: parent.top; left: parent.left; right: parent.right; topMargin: 12; leftMargin: 16; rightMargin: 16 }
        spacing: 8
        Item { Layout.fillWidth: true }
        // While a delete or an archive of the issue awaits its reply.
        PendingNote {
            objectName: "removalPending"
            visible: root.viewModel.isPerformingDestructiveAction
            text: root.viewModel.isArchiving ? qsTr("Archiving…") : qsTr("Deleting…")
            Layout.alignment: Qt.AlignVCenter
        }
        ToolButton {
            id: actionsButton
            objectName: "actionsButton"
            enabled: !root.viewModel.isPerformingDestructiveAction
            ToolTip.text: qsTr("Issue actions")
            ToolTip.visible: hovered
            onClicked: actionsMenu.open()
            contentItem: SvgIcon { name: "ellipsis"; color: Theme.secondaryText }
            background: Rectangle { implicitWidth: 24; implicitHeight: 24; radius: 12; color: Theme.surface }
            FocusRing { shown: actionsButton.visualFocus; radius: height / 2 + outset }
            Menu {
                id: actionsMenu
                objectName: "actionsMenu"
                y: actionsButton.height
                MenuItem {
                    objectName: "openInBrowserItem"
                    text: qsTr("Open in browser")
                    icon.source: "qrc:/qt/qml/Tavolin/resources/icons/open-in-browser.svg"
                    icon.color: Theme.text
                    onTriggered: controller.openInBrowser()
                }
                MenuItem {
                    objectName: "archiveItem"
                    text: qsTr("Archive")
                    enabled: !root.viewModel.issueGone
                    icon.source: "qrc:/qt/qml/Tavolin/resources/icons/archivebox.svg"
                    icon.color: Theme.text
                    onTriggered: controller.showArchiveConfirmation = true
                }
                MenuSeparator {}
                // Destructive: drawn in the danger colour (the styles read
                // the text colour from different palette roles).
                MenuItem {
                    objectName: "deleteItem"
                    text: qsTr("Delete")
                    enabled: !root.viewModel.issueGone
                    icon.source: "qrc:/qt/qml/Tavolin/resources/icons/trash.svg"
                    icon.color: Theme.danger
                    palette.windowText: Theme.danger
                    palette.text: Theme.danger
                    palette.buttonText: Theme.danger
                    onTriggered: controller.showDeleteConfirmation = true
                }
            }
        }
        ToolButton {
            id: closeButton
            objectName: "closeButton"
            onClicked: root.closeRequested()
            contentItem: SvgIcon { name: "xmark"; color: Theme.secondaryText }
            background: Rectangle { implicitWidth: 24; implicitHeight: 24; radius: 12; color: Theme.surface }
            FocusRing { shown: closeButton.visualFocus; radius: height / 2 + outset }
        }
    }

    ScrollView {
        id: scroll
        objectName: "issueContent"
        anchors { top: topBar.bottom; left: parent.left; right: parent.right; bottom: parent.bottom; topMargin: 8 }
        visible: root.panelState === "issue"
        contentWidth: availableWidth
        // The content with its margins, so the last row scrolls fully into view.
        contentHeight: content.implicitHeight + 8 + 16
        ScrollBar.vertical.policy: ScrollBar.AsNeeded

        ColumnLayout {
            id: content
            x: 16
            y: 8
            width: scroll.availableWidth - 32
            spacing: 16

            // The issue is no longer on the site: said once, above all, and
            // nothing below offers a change.
            Rectangle {
                objectName: "issueGoneBanner"
                visible: root.viewModel.issueGone
                Layout.fillWidth: true
                implicitHeight: goneRow.implicitHeight + 16
                radius: 6
                color: Qt.rgba(Theme.danger.r, Theme.danger.g, Theme.danger.b, 0.1)
                RowLayout {
                    id: goneRow
                    x: 8
                    y: 8
                    width: parent.width - 16
                    spacing: 6
                    SvgIcon { name: "exclamationmark.triangle"; color: Theme.danger }
                    PlainLabel {
                        objectName: "issueGoneText"
                        text: root.viewModel.goneText
                        font.pixelSize: 11
                        color: Theme.danger
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
            }

            // Save-error banner.
            Rectangle {
                objectName: "saveErrorBanner"
                // A refusal of the field being edited is said beside it instead.
                visible: root.viewModel.fieldEdits.saveError !== ""
                         && (root.viewModel.fieldEdits.refusedField === IssueFieldEdits.None
                             || root.viewModel.fieldEdits.refusedField !== root.viewModel.fieldEdits.editingField)
                Layout.fillWidth: true
                implicitHeight: bannerRow.implicitHeight + 16
                radius: 6
                color: Qt.rgba(Theme.danger.r, Theme.danger.g, Theme.danger.b, 0.1)
                RowLayout {
                    id: bannerRow
                    x: 8
                    y: 8
                    width: parent.width - 16
                    spacing: 6
                    SvgIcon { name: "exclamationmark.triangle"; color: Theme.danger }
                    PlainLabel {
                        objectName: "saveErrorText"
                        text: root.viewModel.fieldEdits.saveError
                        font.pixelSize: 11
                        color: Theme.danger
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                    Button {
                        text: qsTr("Dismiss")
                        flat: true
                        font.pixelSize: 11
                        onClicked: controller.dismissError()
                    }
                }
            }

            DetailNoticeBanner {
                objectName: "saveNoticeBanner"
                Layout.fillWidth: true
                neutral: true
                text: root.viewModel.fieldEdits.saveNotice
                onDismissed: root.viewModel.fieldEdits.dismissSaveNotice()
            }

            DetailNoticeBanner {
                objectName: "browserErrorBanner"
                Layout.fillWidth: true
                text: controller.browserError
                onDismissed: controller.dismissBrowserError()
            }

            DetailHeaderSection {
                Layout.fillWidth: true
                enabled: !root.viewModel.issueGone
                viewModel: root.viewModel
                controller: controller
            }
            Rectangle { color: Theme.separator; implicitHeight: 1; Layout.fillWidth: true }
            DetailFieldsGrid {
                Layout.fillWidth: true
                enabled: !root.viewModel.issueGone
                viewModel: root.viewModel
                controller: controller
                showAssignee: root.showAssignee
                showLabels: root.showLabels
                showFixVersion: root.showFixVersion
                showStoryPoints: root.showStoryPoints
                showDueDate: root.showDueDate
            }
            Rectangle { color: Theme.separator; implicitHeight: 1; Layout.fillWidth: true }
            DetailDescriptionSection {
                Layout.fillWidth: true
                documents: documents
                viewModel: root.viewModel
                controller: controller
                userService: root.userService
                editorPages: root.editorPages
            }
            Rectangle { color: Theme.separator; implicitHeight: 1; Layout.fillWidth: true }
            DetailAttachmentsSection {
                Layout.fillWidth: true
                onRevealRequested: item => root.reveal(item)
                viewModel: root.viewModel
                controller: controller
                apiClient: root.apiClient
            }
            Rectangle { color: Theme.separator; implicitHeight: 1; Layout.fillWidth: true }
            DetailCommentsSection {
                Layout.fillWidth: true
                onRevealRequested: item => root.reveal(item)
                documents: documents
                thread: root.viewModel.commentThread
                issueGone: root.viewModel.issueGone
                controller: controller
                userService: root.userService
                editorPages: root.editorPages
            }
        }
    }

    PlainDialog {
        id: deleteDialog
        objectName: "deleteDialog"
        // Over the whole window, in its middle, like every confirmation.
        parent: Overlay.overlay
        anchors.centerIn: parent
        margins: 12
        modal: true
        title: qsTr("Delete %1?").arg(root.viewModel.issueKey)
        readonly property bool wanted: controller.showDeleteConfirmation
        onWantedChanged: wanted ? open() : close()
        onClosed: controller.showDeleteConfirmation = false
        Label {
            text: qsTr("This permanently deletes the issue. This action cannot be undone.")
            wrapMode: Text.Wrap
            width: Math.min(320, root.width - 64)
        }
        footer: DialogButtonBox {
            Button {
                objectName: "confirmDeleteButton"
                text: qsTr("Delete")
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole /* 6.4 qmllint: DialogButtonBox roles unknown */ // qmllint disable type
                // Destructive: red with light text.
                palette.button: Theme.danger
                palette.buttonText: "white"
                onClicked: controller.confirmDelete()
            }
            Button {
                objectName: "cancelDeleteButton"
                text: qsTr("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole /* 6.4 qmllint: DialogButtonBox roles unknown */ // qmllint disable type
            }
        }
    }
    // A description the app can't read is edited only as its plain text,
    // and only after the user agrees.
    PlainDialog {
        id: plainTextEditDialog
        objectName: "plainTextEditDialog"
        // Over the middle of the window, not of the panel at its edge.
        parent: Overlay.overlay
        anchors.centerIn: parent
        margins: 12
        modal: true
        title: qsTr("Edit as Plain Text?")
        readonly property bool wanted: controller.showPlainTextEditConfirmation
        onWantedChanged: wanted ? open() : close()
        onClosed: controller.showPlainTextEditConfirmation = false
        Label {
            text: qsTr("This description can't be shown here. Editing starts from its plain text, and saving replaces its formatting on Jira.")
            wrapMode: Text.Wrap
            width: Math.min(320, root.width - 64)
        }
        footer: DialogButtonBox {
            Button {
                objectName: "confirmPlainTextEditButton"
                text: qsTr("Edit as Plain Text")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole /* 6.4 qmllint: DialogButtonBox roles unknown */ // qmllint disable type
                onClicked: controller.confirmPlainTextEdit()
            }
            Button {
                objectName: "cancelPlainTextEditButton"
                text: qsTr("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole /* 6.4 qmllint: DialogButtonBox roles unknown */ // qmllint disable type
            }
        }
    }
    PlainDialog {
        id: archiveDialog
        objectName: "archiveDialog"
        // Over the middle of the window, not of the panel at its edge.
        parent: Overlay.overlay
        anchors.centerIn: parent
        margins: 12
        modal: true
        title: qsTr("Archive %1?").arg(root.viewModel.issueKey)
        readonly property bool wanted: controller.showArchiveConfirmation
        onWantedChanged: wanted ? open() : close()
        onClosed: controller.showArchiveConfirmation = false
        Label {
            text: qsTr("The issue will be archived and removed from the board. You can restore it from Jira.")
            wrapMode: Text.Wrap
            width: Math.min(320, root.width - 64)
        }
        footer: DialogButtonBox {
            Button {
                objectName: "confirmArchiveButton"
                text: qsTr("Archive")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole /* 6.4 qmllint: DialogButtonBox roles unknown */ // qmllint disable type
                onClicked: controller.confirmArchive()
            }
            Button {
                objectName: "cancelArchiveButton"
                text: qsTr("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole /* 6.4 qmllint: DialogButtonBox roles unknown */ // qmllint disable type
            }
        }
    }
}
