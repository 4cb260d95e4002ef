import QtQuick
import QtQuick.Controls
import Tavolin

// A user's picture: the avatar image when there is one, else initials on a
// gray circle, else a person symbol.
Rectangle {
    id: root
    required property userValue user
    // Without a user: the person symbol.
    required property bool hasUser
    property int size: 24
    readonly property string avatarUrl: hasUser ? user.avatarUrl : ""

    implicitWidth: size
    implicitHeight: size
    radius: size / 2
    color: hasUser ? "#8993a4" : "transparent"
    clip: true

    Label {
        anchors.centerIn: parent
        visible: root.hasUser && avatar.status !== Image.Ready
        text: {
            if (!root.hasUser)
                return ""
            const parts = root.user.displayName.split(" ").filter(p => p.length > 0)
            return parts.slice(0, 2).map(p => p[0].toUpperCase()).join("")
        }
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: root.size * 0.4
    }
    Image {
        id: avatar
        anchors.fill: parent
        source: PictureAddress.forImage(root.avatarUrl)
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        visible: status === Image.Ready
    }
    SvgIcon {
        anchors.centerIn: parent
        visible: !root.hasUser
        name: "person.crop.circle"
        color: Theme.secondaryText
        width: root.size
        height: root.size
    }
}
