pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tavolin

// One issue of the release list: the issue type's icon, key, summary (two
// lines at most) and the assignee's picture (a person placeholder when
// unassigned); dimmed when done. A click (or Return or Space) selects it.
Rectangle {
    id: root

    required property string issueKey
    required property string summary
    required property bool hasType
    required property string typeName
    required property string typeIconUrl
    required property bool hasAssignee
    required property string assigneeName
    required property string assigneeAvatarUrl
    required property bool done
    required property bool selected
    required property string accessibleName
    signal clicked()

    implicitHeight: row.implicitHeight + 6
    radius: Theme.smallRadius
    color: selected ? Theme.selection : hover.hovered ? Theme.surfaceHover : "transparent"

    HoverHandler { id: hover }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        spacing: 6
        FieldIconView {
            objectName: "releaseTypeIcon"
            present: root.hasType
            name: root.typeName
            iconUrl: root.typeIconUrl
            size: 14
            opacity: root.done ? 0.6 : 1
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 2
        }
        PlainLabel {
            text: root.issueKey
            color: Theme.secondaryText
            font.weight: Font.Medium
            font.pixelSize: 12
            Layout.alignment: Qt.AlignTop
        }
        PlainLabel {
            text: root.summary
            color: root.done ? Theme.secondaryText : Theme.text
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
        }
        AvatarView {
            objectName: "releaseAvatar"
            hasUser: root.hasAssignee
            displayName: root.assigneeName
            avatarUrl: root.assigneeAvatarUrl
            size: 16
            maskColor: root.color.a > 0 ? root.color : Theme.sidebarBackground
            opacity: root.done ? 0.6 : 1
            // Dimmed as one picture: the ring that rounds the square image
            // must hide its corners before the whole is made see-through.
            layer.enabled: root.done
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 1
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: root.clicked()
    }
    // The list's one row that Tab stops at; Up and Down go on to the rows
    // above and below, Return or Space selects the row as a click does.
    property bool tabStop: true
    signal stepRequested(int step)
    activeFocusOnTab: tabStop
    Keys.onPressed: (event) => {
        event.accepted = event.modifiers === Qt.NoModifier
        if (!event.accepted)
            return
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space)
            root.clicked()
        else if (event.key === Qt.Key_Up || event.key === Qt.Key_Down)
            root.stepRequested(event.key === Qt.Key_Up ? -1 : 1)
        else
            event.accepted = false
    }
    FocusRing { radius: Theme.smallRadius }
    Accessible.role: Accessible.ListItem
    Accessible.name: root.accessibleName
}
