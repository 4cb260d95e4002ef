import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// A picture (loaded from a web address, with a bundled fallback icon) and a
// text. No address: the text alone.
RowLayout {
    id: row

    property string text: ""
    property string iconUrl: ""
    property string fallbackIcon: "doc"

    readonly property string pictureAddress: PictureAddress.forImage(row.iconUrl)
    readonly property bool hasPicture: row.pictureAddress !== ""

    spacing: 6

    Item {
        visible: row.hasPicture
        implicitWidth: 16
        implicitHeight: 16
        Image {
            id: picture
            anchors.fill: parent
            source: row.pictureAddress
            asynchronous: true
            sourceSize.width: 32
            sourceSize.height: 32
            visible: status === Image.Ready
        }
        SvgIcon {
            anchors.centerIn: parent
            visible: picture.status !== Image.Ready
            name: row.fallbackIcon
            color: Theme.secondaryText
            width: 14
            height: 14
        }
    }
    Label {
        Layout.fillWidth: true
        text: row.text
        textFormat: Text.PlainText
        color: Theme.text
        elide: Text.ElideRight
    }
}
