import QtQuick
import Tavolin

// A project's 16-point avatar; the folder symbol while it loads and when it
// fails; nothing at all without an address.
Item {
    id: root
    property string url: ""

    visible: url !== ""
    implicitWidth: 16
    implicitHeight: 16

    SvgIcon {
        objectName: "projectAvatarFallback"
        anchors.fill: parent
        visible: picture.status !== Image.Ready
        name: "folder"
        color: Theme.secondaryText
    }
    Image {
        id: picture
        anchors.fill: parent
        source: PictureAddress.forImage(root.url)
        sourceSize.width: 32
        sourceSize.height: 32
        asynchronous: true
        visible: status === Image.Ready
    }
}
