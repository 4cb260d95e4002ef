import QtQuick
import QtQuick.Layouts
import Tavolin

// A version's name and its release date: a name too long for the row is cut
// with "…", the date after it always shows.
RowLayout {
    id: row

    // {name, date} of a version entry, or null.
    property var entry: null

    spacing: 6

    PlainLabel {
        objectName: "versionName"
        text: row.entry ? row.entry.name : ""
        color: Theme.text
        elide: Text.ElideRight
        maximumLineCount: 1
        Layout.fillWidth: true
        Layout.maximumWidth: implicitWidth
        Layout.minimumWidth: 0
    }
    PlainLabel {
        objectName: "versionDate"
        visible: text !== ""
        text: row.entry ? row.entry.date : ""
        color: Theme.secondaryText
    }
    Item { Layout.fillWidth: true }
}
