pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tavolin

// The header of one swimlane in a column: chevron, colour dot, name and
// count; a click anywhere on it collapses or expands the lane on the whole
// board.
Item {
    id: root

    required property BoardViewModel board
    required property string laneId
    required property string laneName
    required property string laneColor
    // An empty colour key still has a dot (purple); only a lane without a
    // key has none.
    required property bool laneHasColor
    required property int laneIssueCount
    required property bool laneCollapsed
    property real s: 1
    // The board's keyboard is on this header (Return or Space toggles it).
    property bool hasKeyboard: false
    function px(n) { return Math.max(1, Math.round(n * root.s)) }

    implicitHeight: row.implicitHeight + 12

    Rectangle {
        anchors.fill: parent
        radius: 4
        color: Qt.rgba(Theme.surface.r, Theme.surface.g, Theme.surface.b, 0.5)
    }

    RowLayout {
        id: row
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; leftMargin: 8; rightMargin: 8 }
        spacing: 8
        SvgIcon {
            objectName: "laneChevron"
            name: root.laneCollapsed ? "chevron.right" : "chevron.down"
            Layout.preferredWidth: 12
            Layout.preferredHeight: root.px(11)
            color: Theme.secondaryText
        }
        Rectangle {
            objectName: "laneDot"
            visible: root.laneHasColor
            width: 8
            height: 8
            radius: 4
            color: BoardPresentation.color(BoardPresentation.colorNameOf(root.laneColor, root.laneHasColor), Theme.dark)
        }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: root.laneName
            font.pixelSize: root.px(13)
            font.weight: Font.Medium
            color: Theme.text
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Rectangle {
            implicitWidth: count.implicitWidth + 12
            implicitHeight: count.implicitHeight + 4
            radius: 8
            color: Qt.rgba(0.5, 0.5, 0.5, 0.15)
            Text {
                textFormat: Text.PlainText
                id: count
                objectName: "laneCount"
                anchors.centerIn: parent
                text: String(root.laneIssueCount)
                font.pixelSize: root.px(10)
                font.weight: Font.Medium
                color: Theme.secondaryText
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: root.board.toggleSwimlane(root.laneId)
    }
    FocusRing {
        shown: root.hasKeyboard
        radius: 6
    }
}
