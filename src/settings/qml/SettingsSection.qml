import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// One titled group of a settings form: a header, its rows on a rounded
// panel, and an optional footer note.
ColumnLayout {
    id: section

    property string title: ""
    property string footer: ""
    default property alias rows: panelContent.data

    Layout.fillWidth: true
    spacing: 6

    Label {
        visible: section.title.length > 0
        text: section.title
        textFormat: Text.PlainText
        font.weight: Font.DemiBold
        color: Theme.secondaryText
        Layout.leftMargin: 4
    }
    // A section whose rows are all hidden shows its title alone.
    Rectangle {
        visible: panelContent.implicitHeight > 0
        Layout.fillWidth: true
        implicitHeight: panelContent.implicitHeight + 20
        radius: Theme.radius
        color: Theme.surface
        border.color: Theme.border
        ColumnLayout {
            id: panelContent
            anchors.fill: parent
            anchors.margins: 10
            spacing: 8
        }
    }
    Label {
        visible: section.footer.length > 0
        text: section.footer
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font.pointSize: Theme.font.pointSize * 0.85
        color: Theme.secondaryText
        Layout.fillWidth: true
        Layout.leftMargin: 4
    }
}
