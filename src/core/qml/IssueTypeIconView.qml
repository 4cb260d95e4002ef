pragma ComponentBehavior: Bound
import QtQuick
import Tavolin

// An issue type's icon from its address, or a drawn symbol chosen by the
// type's name while it loads, when it fails and without an address.
Item {
    id: root

    property bool hasType: false
    property string typeName: ""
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
        name: PictureSymbols.issueTypeSymbolName(root.typeName, root.hasType)
        color: PictureSymbols.color(PictureSymbols.issueTypeSymbolColor(root.typeName, root.hasType), Theme.dark)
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
