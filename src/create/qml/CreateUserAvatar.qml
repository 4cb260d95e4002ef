import QtQuick
import QtQuick.Controls
import Tavolin

// A user's picture as a circle: the avatar image once loaded, the initials
// on grey meanwhile, a person symbol when there is no user.
Item {
    id: avatar

    // The empty user for none.
    property userValue user
    property int size: 24
    // The colour around the avatar: it rounds the picture's corners (a
    // picture with a light background would show as a square).
    property color maskColor: Theme.surface

    readonly property bool hasUser: avatar.user.accountId !== ""
    readonly property string avatarUrl: avatar.user.avatarUrl

    implicitWidth: size
    implicitHeight: size

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: avatar.hasUser ? Theme.statusNew : "transparent"
        visible: picture.status !== Image.Ready
    }
    Label {
        anchors.centerIn: parent
        visible: avatar.hasUser && picture.status !== Image.Ready
        text: avatar.user.initials
        textFormat: Text.PlainText
        color: Theme.statusNewText
        font.pixelSize: avatar.size / 2
    }
    SvgIcon {
        anchors.centerIn: parent
        visible: !avatar.hasUser
        name: "person.fill"
        color: Theme.tertiaryText
        width: avatar.size * 0.8
        height: avatar.size * 0.8
    }
    Image {
        id: picture
        anchors.fill: parent
        visible: status === Image.Ready
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        // Only web addresses; the request carries no credentials.
        source: PictureAddress.forImage(avatar.avatarUrl)
        sourceSize.width: avatar.size * 2
        sourceSize.height: avatar.size * 2
    }
    // Rounds the square picture into a circle without a layer.
    Rectangle {
        objectName: "avatarMask"
        visible: picture.visible
        anchors.centerIn: parent
        width: avatar.size * 1.5
        height: width
        radius: width / 2
        color: "transparent"
        // A point over the picture's edge: its light corners leave no rim.
        border.width: (width - avatar.size) / 2 + 1
        border.color: avatar.maskColor
    }
}
