pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tavolin

// One issue of the release list: type symbol, key, summary (two lines at
// most) and the assignee's initials; dimmed when done. A click selects it.
Rectangle {
    id: root

    required property string issueKey
    required property string summary
    required property string typeName
    required property string assigneeName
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
        SvgIcon {
            name: "doc"
            color: Theme.secondaryText
            opacity: root.done ? 0.6 : 1
            Layout.preferredWidth: 14
            Layout.preferredHeight: 14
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
        Rectangle {
            visible: root.assigneeName !== ""
            opacity: root.done ? 0.6 : 1
            width: 16
            height: 16
            radius: 8
            color: Theme.statusNew
            Layout.alignment: Qt.AlignTop
            PlainLabel {
                anchors.centerIn: parent
                text: root.assigneeName.split(" ").filter(p => p.length > 0).slice(0, 2).map(p => p[0]).join("")
                font.pixelSize: 7
                color: Theme.statusNewText
            }
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: root.clicked()
    }
    Accessible.role: Accessible.ListItem
    Accessible.name: root.accessibleName
}
