import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// A field's title with a red "*" when the field is required. A title longer
// than the form is wide is cut with "…" (the star stays).
RowLayout {
    id: label

    property string title: ""
    property bool isRequired: false

    spacing: 2
    Layout.fillWidth: true

    Label {
        text: label.title
        textFormat: Text.PlainText
        color: Theme.text
        font.weight: Font.DemiBold
        elide: Text.ElideRight
        maximumLineCount: 1
        Layout.fillWidth: true
        Layout.maximumWidth: implicitWidth
        Layout.minimumWidth: 0
    }
    Label {
        visible: label.isRequired
        text: "*"
        textFormat: Text.PlainText
        color: Theme.danger
        font.weight: Font.DemiBold
    }
    Item { Layout.fillWidth: true }
}
