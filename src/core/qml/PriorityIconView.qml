pragma ComponentBehavior: Bound
import QtQuick
import Tavolin

// A priority's icon from its address, or a drawn symbol chosen by the
// priority's name while it loads, when it fails and without an address.
Item {
    id: root

    property bool hasPriority: false
    property string priorityName: ""
    property string iconUrl: ""
    property real size: 14

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size

    SvgIcon {
        anchors.centerIn: parent
        visible: picture.status !== Image.Ready
        width: root.size * 0.8
        height: width
        name: PictureSymbols.prioritySymbolName(root.priorityName, root.hasPriority)
        color: PictureSymbols.color(PictureSymbols.prioritySymbolColor(root.priorityName, root.hasPriority), Theme.dark)
    }
    Image {
        id: picture
        anchors.fill: parent
        source: root.iconUrl
        sourceSize: Qt.size(Math.ceil(root.size * 2), Math.ceil(root.size * 2))
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        visible: status === Image.Ready
    }
}
