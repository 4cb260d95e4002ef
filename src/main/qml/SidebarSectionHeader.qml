pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tavolin

// The header of a collapsible sidebar section: its title and a chevron;
// a click toggles the section.
Item {
    id: root

    required property string title
    required property bool expanded
    signal toggled()

    implicitHeight: 30
    implicitWidth: row.implicitWidth

    RowLayout {
        id: row
        anchors.fill: parent
        spacing: 6
        PlainLabel {
            text: root.title
            font.bold: true
            color: Theme.text
            Layout.fillWidth: true
        }
        SvgIcon {
            name: root.expanded ? "chevron.down" : "chevron.right"
            color: Theme.secondaryText
            implicitWidth: 12
            implicitHeight: 12
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.toggled()
    }
    Accessible.role: Accessible.Button
    Accessible.name: root.title
}
