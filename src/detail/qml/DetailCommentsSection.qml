import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// The comments and the composer with its reply banner.
ColumnLayout {
    id: root
    required property IssueCommentThread thread
    required property IssueDetailController controller
    required property IssueDetailDocuments documents
    // The user search behind mentions in the composer.
    required property AbstractUserService userService
    // Warm editor pages: the composer's editor takes one when it first opens.
    required property EditorPagePool editorPages
    // The comment being written on the issue shown.
    readonly property CommentComposer commentComposer: thread.composer
    // The issue is no longer on the site: nothing is posted on it.
    property bool issueGone: false

    // The composer wants to be seen: the panel scrolls it into view.
    signal revealRequested(Item item)

    spacing: 8

    RowLayout {
        Label {
            objectName: "commentsTitle"
            // Comments that did not load have no count to give.
            text: root.thread.commentsFailedToLoad && root.thread.commentCount === 0
                  ? qsTr("Comments") : qsTr("Comments (%1)").arg(root.thread.commentCount)
            font.bold: true
            color: Theme.text
        }
        DelayedBusyIndicator {
            visible: root.thread.isLoadingComments
            active: visible
            implicitWidth: 18
            implicitHeight: 18
        }
    }
    RowLayout {
        objectName: "commentsFailure"
        visible: root.thread.commentsFailedToLoad && !root.thread.isLoadingComments
        Layout.fillWidth: true
        PlainLabel {
            objectName: "commentsFailureText"
            text: qsTr("Couldn't load the comments.")
            color: Theme.secondaryText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Button {
            objectName: "retryCommentsButton"
            text: qsTr("Retry")
            onClicked: root.controller.retryComments()
        }
    }
    Label {
        objectName: "noComments"
        visible: root.thread.commentCount === 0 && !root.thread.isLoadingComments
                 && !root.thread.commentsFailedToLoad
        text: qsTr("No comments yet")
        font.italic: true
        color: Theme.tertiaryText
        topPadding: 8
        bottomPadding: 8
    }
    ColumnLayout {
        objectName: "commentList"
        visible: commentRepeater.count > 0
        spacing: 12
        Layout.fillWidth: true
        Repeater {
            id: commentRepeater
            objectName: "commentRows"
            model: root.documents.comments
            delegate: CommentRowView {
                Layout.fillWidth: true
                onReplyRequested: id => {
                    root.commentComposer.startReply(id);
                    composer.activate();
                    // After the reply banner and the editor have taken their place.
                    Qt.callLater(() => root.revealRequested(composer));
                }
            }
        }
    }

    // Composer. The rich-text editor is a web page, heavy to build: until
    // the composer first takes focus (a click, Tab) or a reply starts, a
    // light stand-in that looks like the empty editor takes its place; once
    // built, the editor stays for every issue the panel shows.
    ColumnLayout {
        id: composer
        spacing: 8
        Layout.fillWidth: true
        Layout.topMargin: 8

        property bool editorWanted: false

        // Builds the editor when it is not there yet and gives it the keyboard.
        function activate() {
            composer.editorWanted = true;
            if (editorLoader.item)
                editorLoader.item.coordinator.focusEditor(); /* 6.4 qmllint: Loader.item is a QObject */ // qmllint disable type
        }

        Rectangle {
            objectName: "replyBanner"
            visible: root.commentComposer.isReplying
            Layout.fillWidth: true
            implicitHeight: bannerRow.implicitHeight + 8
            radius: 4
            color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.1)
            RowLayout {
                id: bannerRow
                x: 8
                y: 4
                width: parent.width - 16
                SvgIcon { name: "arrowshape.turn.up.left"; color: Theme.secondaryText }
                PlainLabel {
                    objectName: "replyBannerText"
                    text: root.commentComposer.replyBannerText
                    font.pixelSize: 11
                    color: Theme.secondaryText
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                ToolButton {
                    objectName: "cancelReplyButton"
                    onClicked: root.commentComposer.cancelReply()
                    contentItem: SvgIcon { name: "xmark.circle"; color: Theme.secondaryText }
                }
            }
        }

        // The editor frame: text background, rounded corners, a separator
        // outline drawn over the editor.
        Rectangle {
            objectName: "commentComposer"
            Layout.fillWidth: true
            Layout.minimumHeight: 100
            Layout.maximumHeight: 200
            Layout.preferredHeight: 140
            radius: 8
            color: Theme.textBackground

            Loader {
                id: editorLoader
                objectName: "commentEditorLoader"
                anchors.fill: parent
                anchors.margins: 2
                active: composer.editorWanted
                sourceComponent: TipTapEditorView {
                    objectName: "commentEditor"
                    adfContent: root.commentComposer.commentContent
                    isEditable: !root.commentComposer.isSubmittingComment
                    placeholder: qsTr("Write a comment...")
                    userService: root.userService
                    pagePool: root.editorPages
                    onSubmit: root.commentComposer.submit()
                    // The composer opens to be typed in: the keyboard goes
                    // to the page as soon as the view has one.
                    onCoordinatorChanged: {
                        if (coordinator)
                            coordinator.focusEditor();
                    }
                    Component.onCompleted: {
                        if (coordinator)
                            coordinator.focusEditor();
                    }
                }
            }

            // The stand-in: the empty editor's look, without its page.
            Item {
                objectName: "commentPlaceholder"
                anchors.fill: parent
                visible: !editorLoader.active
                activeFocusOnTab: true
                onActiveFocusChanged: {
                    if (activeFocus)
                        composer.activate();
                }
                Label {
                    x: 12
                    y: 10
                    width: parent.width - 24
                    text: qsTr("Write a comment...")
                    font.pixelSize: 13
                    color: Theme.tertiaryText
                    elide: Text.ElideRight
                }
                TapHandler {
                    onTapped: composer.activate()
                }
                HoverHandler {
                    cursorShape: Qt.IBeamCursor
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

        // A reply started elsewhere (a comment's Reply), or a draft kept
        // from an earlier session, brings the editor up with its document.
        // A reply or a draft (one taken up from an earlier session too) opens
        // the editor, also when the panel is made after it came.
        function openForDraft() {
            const draft = root.commentComposer;
            if ((draft.isReplying || draft.commentContent.hasDocument) && !composer.editorWanted)
                composer.activate();
        }
        Component.onCompleted: openForDraft()
        Connections {
            target: root.commentComposer
            function onComposerChanged() { composer.openForDraft() }
        }

        // A failure, or a post found to have gone through after all (said once,
        // in passing), shows beside Add Comment, from its top down: the button
        // stays where it was, under the pointer for the next click.
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            PlainLabel {
                objectName: "commentError"
                visible: root.commentComposer.commentError !== ""
                text: root.commentComposer.commentError
                color: Theme.danger
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
            }
            PlainLabel {
                objectName: "commentNotice"
                visible: root.commentComposer.commentError === "" && root.commentComposer.commentNotice !== ""
                text: root.commentComposer.commentNotice
                color: Theme.secondaryText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
            }
            Item { visible: root.commentComposer.commentError === "" && root.commentComposer.commentNotice === ""; Layout.fillWidth: true }
            Button {
                objectName: "addCommentButton"
                Layout.alignment: Qt.AlignTop | Qt.AlignRight
                text: root.commentComposer.isSubmittingComment ? "" : qsTr("Add Comment")
                highlighted: true
                // An issue the site no longer has takes no comment; what was
                // written stays in the editor.
                enabled: !root.commentComposer.isSubmittingComment && root.commentComposer.canSubmitComment
                         && !root.issueGone
                onClicked: root.commentComposer.submit()
                BusyIndicator {
                    anchors.centerIn: parent
                    width: 16
                    height: 16
                    visible: root.commentComposer.isSubmittingComment
                    running: visible
                }
            }
        }
    }
}
