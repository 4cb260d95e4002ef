import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// One chosen file: its picture (or its file-type icon), its name and size,
// and a remove button while the pointer is over it.
Item {
    id: tile

    property string filename: ""
    property string sizeText: ""
    // The picture; a null image shows the file-type icon.
    property var previewImage
    property string iconName: "doc"

    signal removeClicked()

    implicitWidth: 72
    implicitHeight: column.implicitHeight

    HoverHandler { id: hover }

    ColumnLayout {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 4

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 64
            implicitHeight: 64
            radius: 6
            color: Qt.rgba(Theme.secondaryText.r, Theme.secondaryText.g, Theme.secondaryText.b, 0.1)
            clip: true

            PreviewImage {
                id: preview
                objectName: "attachmentPreview"
                anchors.fill: parent
                image: tile.previewImage
                visible: hasImage
            }
            SvgIcon {
                anchors.centerIn: parent
                visible: !preview.hasImage
                name: tile.iconName
                color: Theme.secondaryText
                width: 24
                height: 24
            }
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 64
            text: tile.filename
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            maximumLineCount: 1
            color: Theme.text
            font.pixelSize: 10
        }
        Label {
            objectName: "pendingFileSize"
            Layout.alignment: Qt.AlignHCenter
            text: tile.sizeText
            textFormat: Text.PlainText
            color: Theme.secondaryText
            font.pixelSize: 10
        }
    }

    IconButton {
        objectName: "removeAttachmentButton"
        visible: hover.hovered
        // At the picture's top right corner, 4 right and 4 up: it overhangs
        // the picture but stays on the tile, whose hover shows it.
        x: tile.width / 2 + 32 - width + 4
        y: -4
        iconName: "xmark.circle.fill"
        iconColor: PictureSymbols.color("red", Theme.dark)
        iconBackdrop: "white"
        onClicked: tile.removeClicked()
    }
}
