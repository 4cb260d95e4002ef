import QtQuick
import Tavolin

// A version's name and its release date: a name too long for the row is cut
// with "…", the date after it always shows.
Item {
    id: row

    // The version's name and short release date ("" for none).
    property string versionName: ""
    property string releaseDate: ""

    implicitWidth: name.implicitWidth + (date.visible ? date.implicitWidth + 6 : 0)
    implicitHeight: Math.max(name.implicitHeight, date.implicitHeight)

    PlainLabel {
        id: name
        objectName: "versionName"
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, Math.min(implicitWidth, row.width - (date.visible ? date.implicitWidth + 6 : 0)))
        text: row.versionName
        color: Theme.text
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    PlainLabel {
        id: date
        objectName: "versionDate"
        anchors.verticalCenter: parent.verticalCenter
        x: name.width + 6
        visible: text !== ""
        text: row.releaseDate
        color: Theme.secondaryText
    }
}
