pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// The comments and the composer with its reply banner.
ColumnLayout {
    id: root
    required property IssueDetailViewModel viewModel
    required property IssueDetailController controller
    required property IssueDetailDocuments documents

    spacing: 8

    RowLayout {
        Label {
            objectName: "commentsTitle"
            text: qsTr("Comments (%1)").arg(root.viewModel.commentCount)
            font.bold: true
            color: Theme.text
        }
        BusyIndicator {
            visible: root.viewModel.isLoadingComments
            running: visible
            implicitWidth: 18
            implicitHeight: 18
        }
    }
    Label {
        visible: root.viewModel.commentCount === 0 && !root.viewModel.isLoadingComments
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
                onReplyRequested: id => root.controller.startReply(id)
            }
        }
    }

    // Composer.
    ColumnLayout {
        spacing: 8
        Layout.fillWidth: true
        Layout.topMargin: 8
        Rectangle {
            objectName: "replyBanner"
            visible: root.controller.isReplying
            Layout.fillWidth: true
            implicitHeight: bannerColumn.implicitHeight + 8
            radius: 4
            color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.1)
            ColumnLayout {
                id: bannerColumn
                x: 8
                y: 4
                width: parent.width - 16
                spacing: 2
                RowLayout {
                    Layout.fillWidth: true
                    SvgIcon { name: "arrowshape.turn.up.left"; color: Theme.secondaryText }
                    PlainLabel {
                        text: root.controller.replyBannerText
                        font.pixelSize: 11
                        color: Theme.secondaryText
                        Layout.fillWidth: true
                    }
                    ToolButton {
                        objectName: "cancelReplyButton"
                        onClicked: root.controller.cancelReply()
                        contentItem: SvgIcon { name: "xmark.circle"; color: Theme.secondaryText }
                    }
                }
                PlainLabel {
                    text: root.controller.replyQuoteText
                    font.italic: true
                    font.pixelSize: 11
                    color: Theme.secondaryText
                    elide: Text.ElideRight
                    maximumLineCount: 2
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }
        TextArea {
            objectName: "commentEditor"
            background: Rectangle {
                color: Theme.surface
                border.color: Theme.border
                radius: Theme.smallRadius
            }
            Layout.fillWidth: true
            Layout.minimumHeight: 100
            placeholderText: qsTr("Write a comment...")
            text: root.controller.commentText
            readOnly: root.controller.isSubmittingComment
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            onTextChanged: root.controller.commentText = text
            Keys.onPressed: event => {
                if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                        && (event.modifiers & (Qt.ControlModifier | Qt.MetaModifier))) {
                    root.controller.submit()
                    event.accepted = true
                }
            }
        }
        PlainLabel {
            visible: root.controller.commentError !== ""
            text: root.controller.commentError
            color: Theme.danger
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            Button {
                objectName: "addCommentButton"
                text: root.controller.isSubmittingComment ? "" : qsTr("Add Comment")
                highlighted: true
                enabled: !root.controller.isSubmittingComment && root.controller.canSubmitComment
                onClicked: root.controller.submit()
                BusyIndicator {
                    anchors.centerIn: parent
                    width: 16
                    height: 16
                    visible: root.controller.isSubmittingComment
                    running: visible
                }
            }
        }
    }
}
