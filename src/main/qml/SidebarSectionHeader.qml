pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tavolin

// The header of a collapsible sidebar section: its title and a chevron;
// a click, or Return or Space with the keyboard on it, toggles the section.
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
    // Tab reaches it; Return or Space toggles the section.
    activeFocusOnTab: true
    Keys.onPressed: (event) => {
        event.accepted = event.modifiers === Qt.NoModifier
            && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space)
        if (event.accepted)
            root.toggled()
    }
    FocusRing { radius: Theme.smallRadius }
    Accessible.role: Accessible.Button
    Accessible.name: root.title
}
