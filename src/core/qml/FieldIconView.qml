pragma ComponentBehavior: Bound
import QtQuick
import Tavolin

// An issue type's or a priority's icon from its address, or a drawn symbol
// chosen by its name while it loads, when it fails and without an address.
Item {
    id: root

    enum Kind { IssueType, Priority }

    property int kind: FieldIconView.IssueType
    // Whether the issue has a value of this kind at all.
    property bool present: false
    property string name: ""
    property string iconUrl: ""
    property real size: 14

    readonly property bool _priority: kind === FieldIconView.Priority

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size

    SvgIcon {
        anchors.centerIn: parent
        visible: picture.status !== Image.Ready
        width: root.size * 0.8
        height: width
        name: root._priority ? PictureSymbols.prioritySymbolName(root.name, root.present)
                             : PictureSymbols.issueTypeSymbolName(root.name, root.present)
        color: PictureSymbols.color(root._priority ? PictureSymbols.prioritySymbolColor(root.name, root.present)
                                                   : PictureSymbols.issueTypeSymbolColor(root.name, root.present),
                                    Theme.dark)
    }
    Image {
        id: picture
        anchors.fill: parent
        source: PictureAddress.forImage(root.iconUrl)
        sourceSize.width: Math.ceil(root.size * 2)
        sourceSize.height: Math.ceil(root.size * 2)
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        visible: status === Image.Ready
    }
}
