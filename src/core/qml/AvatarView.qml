pragma ComponentBehavior: Bound
import QtQuick
import Tavolin

// A user's picture in a circle, or a gray circle with the first letter of
// the name (or a person symbol) while it loads, when it fails and when
// there is no usable address. The item itself is the gray circle (clear
// once the picture has loaded): one item less for each card of a board.
Rectangle {
    id: root

    property string displayName: ""
    property bool hasUser: false
    property string avatarUrl: ""
    property real size: 20
    // The colour around the avatar: it rounds the picture's corners.
    property color maskColor: Theme.surface

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size

    readonly property bool loaded: picture.status === Image.Ready

    radius: width / 2
    color: loaded ? "transparent" : Qt.rgba(0.5, 0.5, 0.5, 0.3)

    Text {
        anchors.centerIn: parent
        visible: !root.loaded && root.hasUser && root.displayName.length > 0
        textFormat: Text.PlainText
        text: PictureSymbols.initialsOf(root.displayName)
        font.pixelSize: Math.max(1, Math.round(root.size * 0.5))
        font.weight: Font.Medium
        color: Theme.secondaryText
    }
    SvgIcon {
        anchors.centerIn: parent
        visible: !root.loaded && (!root.hasUser || root.displayName.length === 0)
        name: "person.fill"
        width: root.size * 0.5
        height: width
        color: Theme.secondaryText
    }

    Image {
        id: picture
        anchors.fill: parent
        source: PictureAddress.forImage(root.avatarUrl)
        sourceSize.width: Math.ceil(root.size * 2)
        sourceSize.height: Math.ceil(root.size * 2)
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        visible: root.loaded
    }
    // Rounds the square picture into a circle without a layer.
    Rectangle {
        visible: root.loaded
        anchors.centerIn: parent
        width: root.size * 1.5
        height: width
        radius: width / 2
        color: "transparent"
        border.width: (width - root.size) / 2
        border.color: root.maskColor
    }
}
