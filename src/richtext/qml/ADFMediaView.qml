// Not "pragma ComponentBehavior: Bound": a Loader in Qt 6.4 instantiates its
// component in a child context, which bound components refuse.
import QtQuick
import QtQuick.Controls
import Tavolin

// The tile of one media node: an image with its downloaded thumbnail, a
// video, or a file; nothing when the node's attachment is not found. A
// thumbnail that cannot be loaded leaves a file tile.
Item {
    id: root

    required property ADFBlock block
    // May be null: nothing is drawn.
    required property ADFMediaContext mediaContext

    implicitWidth: tileLoader.item ? tileLoader.item.implicitWidth : 0 /* 6.4 qmllint: Loader.item is a QObject */ // qmllint disable type
    implicitHeight: tileLoader.item ? tileLoader.item.implicitHeight : 0 /* 6.4 qmllint: Loader.item is a QObject */ // qmllint disable type

    ADFMediaTile {
        id: tile
        mediaId: root.block.mediaId
        nodeWidth: root.block.mediaWidth
        nodeHeight: root.block.mediaHeight
        context: root.mediaContext
    }

    Loader {
        id: tileLoader
        width: root.width
        sourceComponent: {
            switch (tile.kind) {
            case ADFMediaTile.Image:
                return tile.failed ? fileTile : imageTile;
            case ADFMediaTile.Video:
                return videoTile;
            case ADFMediaTile.File:
                return fileTile;
            default:
                return null;
            }
        }
    }

    // The picture keeps its proportions: the loader stretches what it loads
    // to the full width, so the picture sits in a frame of that width at its
    // own size, scaled down (never up) when the frame is narrower.
    Component {
        id: imageTile
        Item {
            id: imageFrame
            readonly property real naturalWidth: tile.hasThumbnail ? tile.thumbnailSize.width : tile.displayWidth
            readonly property real naturalHeight: tile.hasThumbnail ? tile.thumbnailSize.height : tile.displayHeight
            readonly property real fit: naturalWidth > 0 && width > 0 && width < naturalWidth ? width / naturalWidth : 1
            implicitWidth: naturalWidth
            implicitHeight: image.height

            Item {
                id: image
                objectName: "adfImageTile"
                width: Math.max(0, imageFrame.naturalWidth * imageFrame.fit)
                height: Math.max(0, imageFrame.naturalHeight * imageFrame.fit)

                Rectangle {
                    anchors.fill: parent
                    visible: !tile.hasThumbnail
                    radius: Theme.radius
                    color: Qt.rgba(0.5, 0.5, 0.5, 0.1)
                    BusyIndicator {
                        anchors.centerIn: parent
                        running: tile.loading
                    }
                }
                ADFImageItem {
                    anchors.fill: parent
                    image: tile.thumbnail /* 6.4 qmllint: QImage unknown */ // qmllint disable type
                    visible: tile.hasThumbnail
                }
                Rectangle {
                    anchors.fill: parent
                    radius: Theme.radius
                    color: "transparent"
                    border.width: 1
                    border.color: Qt.rgba(0.5, 0.5, 0.5, 0.2)
                }
                HoverHandler {
                    id: imageHover
                    cursorShape: Qt.PointingHandCursor
                }
                TapHandler {
                    onTapped: tile.activate()
                }
                PlainToolTip {
                    visible: imageHover.hovered
                    text: tile.filename
                }
            }
        }
    }

    Component {
        id: videoTile
        Rectangle {
            objectName: "adfVideoTile"
            implicitHeight: 62
            radius: Theme.radius
            color: Qt.rgba(0.5, 0.5, 0.5, 0.1)

            Rectangle {
                x: 6
                y: 6
                width: 80
                height: 50
                radius: Theme.radius
                color: Qt.rgba(0, 0, 0, 0.8)
                SvgIcon {
                    anchors.centerIn: parent
                    name: "play.fill"
                    color: "white"
                    width: 18
                    height: 18
                }
            }
            Column {
                x: 94
                width: parent.width - 100
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                PlainLabel {
                    width: parent.width
                    text: tile.filename
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                PlainLabel {
                    text: tile.sizeText
                    font.pointSize: Math.max(1, Theme.font.pointSize * 0.77)
                    color: Theme.secondaryText
                }
            }
            HoverHandler {
                id: videoHover
                cursorShape: Qt.PointingHandCursor
            }
            TapHandler {
                onTapped: tile.activate()
            }
            PlainToolTip {
                visible: videoHover.hovered
                text: qsTr("Play %1").arg(tile.filename)
            }
        }
    }

    Component {
        id: fileTile
        Item {
            implicitHeight: fileBox.height
            Rectangle {
                id: fileBox
                objectName: "adfFileTile"
                width: Math.min(parent.width, fileRow.implicitWidth + 16)
                height: fileRow.implicitHeight + 8
                radius: Theme.radius
                color: Qt.rgba(0.5, 0.5, 0.5, 0.1)
                Row {
                    id: fileRow
                    x: 8
                    y: 4
                    spacing: 6
                    SvgIcon {
                        name: "doc"
                        color: Theme.secondaryText
                        width: 14
                        height: 14
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    PlainLabel {
                        objectName: "adfFileName"
                        text: tile.filename
                        font.pointSize: Math.max(1, Theme.font.pointSize * 0.85)
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        width: Math.min(implicitWidth, Math.max(0, fileBox.parent.width - 36))
                    }
                }
                HoverHandler {
                    id: fileHover
                    cursorShape: Qt.PointingHandCursor
                }
                TapHandler {
                    onTapped: tile.openInDefaultApp()
                }
                PlainToolTip {
                    visible: fileHover.hovered
                    text: tile.filename
                }
            }
        }
    }
}
