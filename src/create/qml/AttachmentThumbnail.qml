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
    // A data: URL of the picture, or "".
    property string previewSource: ""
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

            Image {
                id: preview
                anchors.fill: parent
                source: tile.previewSource
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                visible: status === Image.Ready
                sourceSize.width: 128
                sourceSize.height: 128
            }
            SvgIcon {
                anchors.centerIn: parent
                visible: preview.status !== Image.Ready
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
            Layout.alignment: Qt.AlignHCenter
            text: tile.sizeText
            textFormat: Text.PlainText
            color: Theme.secondaryText
            font.pixelSize: 10
        }
    }

    CreateIconButton {
        objectName: "removeAttachmentButton"
        visible: hover.hovered
        x: tile.width / 2 + 32 - width / 2 + 4
        y: -4
        iconName: "xmark.circle.fill"
        iconColor: PictureSymbols.color("red", Theme.dark)
        iconBackdrop: "white"
        onClicked: tile.removeClicked()
    }
}
