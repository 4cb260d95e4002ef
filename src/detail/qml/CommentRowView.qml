pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// One comment card: author, when, Reply, and the body.
Rectangle {
    id: root
    required property detailComment comment
    // The body as rich text and the media of its pictures (compact tiles).
    required property bool hasBody
    required property ADFRenderDocument document
    required property ADFMediaContext mediaContext
    readonly property bool unreadable: root.comment.bodyUnreadable
    signal replyRequested(string commentId)

    implicitHeight: column.implicitHeight + 24
    radius: 8
    color: Theme.surface

    ColumnLayout {
        id: column
        x: 12
        y: 12
        width: root.width - 24
        spacing: 8
        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            DetailAvatarView { user: root.comment.author; hasUser: root.comment.hasAuthor; size: 28 }
            // A long name elides; the Reply button stays in the card.
            ColumnLayout {
                spacing: 2
                Layout.fillWidth: true
                PlainLabel {
                    objectName: "commentAuthor"
                    text: root.comment.hasAuthor ? root.comment.author.displayName : qsTr("Unknown")
                    font.weight: Font.Medium
                    color: Theme.text
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "commentTime"
                    text: DetailText.relativeDate(root.comment.created, RelativeTimeClock.now)
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: Theme.secondaryText
                }
            }
            ToolButton {
                objectName: "replyButton"
                onClicked: root.replyRequested(root.comment.id)
                contentItem: RowLayout {
                    spacing: 4
                    SvgIcon { name: "arrowshape.turn.up.left"; color: Theme.secondaryText; implicitWidth: 12; implicitHeight: 12 }
                    Label { text: qsTr("Reply"); font.pixelSize: 11; color: Theme.secondaryText }
                }
            }
        }
        ADFRendererView {
            objectName: "commentBody"
            visible: root.hasBody
            Layout.fillWidth: true
            document: root.document
            mediaContext: root.mediaContext
        }
        PlainLabel {
            objectName: "commentEmpty"
            visible: !root.hasBody && !root.unreadable
            text: qsTr("(empty comment)")
            font.italic: true
            color: Theme.tertiaryText
            Layout.fillWidth: true
        }
        // A body Jira sent that cannot be read here is not an empty one.
        PlainLabel {
            objectName: "commentUnreadableNote"
            visible: !root.hasBody && root.unreadable
            text: qsTr("This comment can't be shown here and is kept as it is on Jira.")
            wrapMode: Text.Wrap
            font.italic: true
            color: Theme.secondaryText
            Layout.fillWidth: true
        }
        TextEdit {
            objectName: "commentUnreadableText"
            visible: !root.hasBody && root.unreadable && text !== ""
            text: root.unreadable ? root.comment.text : ""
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
}
