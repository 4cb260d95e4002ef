pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// One attachment: a thumbnail (images) or a file symbol with the extension,
// the name and the size. A click opens it.
Item {
    id: root
    required property detailAttachment attachment
    required property JiraAPIClient apiClient
    signal openRequested(string attachmentId)

    readonly property string mime: attachment.mimeType
    readonly property bool isImage: mime.startsWith("image/")

    implicitWidth: 108
    implicitHeight: column.implicitHeight
    HoverHandler { id: hover }
    PlainToolTip {
        text: root.attachment.filename
        visible: hover.hovered
    }
    TapHandler { onTapped: root.openRequested(root.attachment.id) }

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 4
        Rectangle {
            Layout.preferredWidth: 100
            Layout.preferredHeight: 80
            Layout.alignment: Qt.AlignHCenter
            radius: 6
            color: Theme.surface
            border.width: 1
            border.color: hover.hovered ? Theme.accent : Qt.rgba(0.5, 0.5, 0.5, 0.2)
            clip: true

            AuthorizedImage {
                id: thumbnail
                anchors.fill: parent
                anchors.margins: 1
                visible: root.isImage
                fill: true
                apiClient: root.apiClient
                source: root.isImage ? root.attachment.thumbnail : ""
            }
            BusyIndicator {
                anchors.centerIn: parent
                visible: root.isImage && thumbnail.status === AuthorizedImage.Loading
                running: visible
            }
            SvgIcon {
                anchors.centerIn: parent
                visible: root.isImage && (thumbnail.status === AuthorizedImage.Error || thumbnail.status === AuthorizedImage.Null)
                name: "photo"
                color: Theme.tertiaryText
                width: 24
                height: 24
            }
            ColumnLayout {
                anchors.centerIn: parent
                visible: !root.isImage
                spacing: 4
                SvgIcon {
                    name: DetailText.fileIconName(root.mime)
                    color: DetailPalette.color(DetailText.fileIconColor(root.mime))
                    implicitWidth: 24
                    implicitHeight: 24
                    Layout.alignment: Qt.AlignHCenter
                }
                PlainLabel {
                    text: DetailText.fileExtension(root.attachment.filename)
                    font.pixelSize: 10
                    font.weight: Font.Medium
                    color: Theme.secondaryText
                    Layout.alignment: Qt.AlignHCenter
                }
            }
        }
        PlainLabel {
            text: root.attachment.filename
            font.pixelSize: 10
            elide: Text.ElideMiddle
            horizontalAlignment: Text.AlignHCenter
            color: Theme.text
            Layout.preferredWidth: 100
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            objectName: "attachmentSize"
            text: DetailText.byteCount(root.attachment.size) /* 6.4 qmllint: qint64 unknown */ // qmllint disable type
            font.pixelSize: 10
            color: Theme.secondaryText
            Layout.alignment: Qt.AlignHCenter
        }
    }
}
