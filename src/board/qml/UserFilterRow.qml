pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tavolin

// One row of the assignee filter: a user (or "Unassigned"), checked when
// chosen; a click anywhere on the row toggles it.
Rectangle {
    id: root

    property bool isUnassigned: false
    property string displayName: ""
    property string avatarUrl: ""
    property bool isSelected: false
    signal toggled()

    implicitHeight: row.implicitHeight + 16
    color: isSelected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.1) : "transparent"

    RowLayout {
        id: row
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; leftMargin: 12; rightMargin: 12 }
        spacing: 8
        SvgIcon {
            visible: root.isUnassigned
            name: "person.slash"
            Layout.preferredWidth: 24
            Layout.preferredHeight: 24
            color: Theme.secondaryText
        }
        AvatarView {
            visible: !root.isUnassigned
            hasUser: true
            displayName: root.displayName
            avatarUrl: root.avatarUrl
            size: 24
            maskColor: Theme.surface
        }
        PlainLabel {
            Layout.fillWidth: true
            text: root.isUnassigned ? qsTr("Unassigned") : root.displayName
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.text
        }
        SvgIcon {
            visible: root.isSelected
            name: "checkmark"
            width: 12
            height: 12
            color: BoardPresentation.color("blue", Theme.dark)
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: root.toggled()
    }
}
