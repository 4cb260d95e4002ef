pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Tavolin

// One row of a release's issue list in the sidebar: a column's header (its
// name and count) or an issue of that column.
Item {
    id: rowItem

    required property string kind
    required property string name
    required property int count
    required property string issueKey
    required property bool hasType
    required property string issueTypeName
    required property string issueTypeIconUrl
    required property bool done
    required property bool hasAssignee
    required property string assigneeName
    required property string assigneeAvatarUrl
    required property string accessibleName
    required property string selectedIssueKey
    required property int index
    // This row is where Tab enters the list.
    property bool tabStop: false
    // The room kept free on either side.
    property real sideMargin: 12
    signal issueChosen(string key)
    // Up or Down pressed with the keyboard on this row's issue.
    signal keyboardStepRequested(int step)
    // The rows changed under the keyboard and took this row's issue out of
    // sight: the list hands the keyboard to its issue's new row.
    signal keyboardMovedAway(string key)
    // The place of the row when its issue took the keyboard.
    property int keyboardPlace: -1
    onHasKeyboardChanged: keyboardPlace = hasKeyboard ? index : -1
    // The keyboard activity of the row's issue (false for a header row).
    readonly property bool hasKeyboard: issue.activeFocus
    function takeKeyboard() {
        if (kind !== "issue")
            return false
        issue.forceActiveFocus(Qt.TabFocusReason)
        return true
    }

    implicitHeight: kind === "header" ? header.implicitHeight + 8 : issue.implicitHeight

    // The list keeps rows that leave it and hands them to other issues. A
    // row put aside is only culled from drawing: it hides itself (out of
    // the accessibility tree too) and lets go of the keyboard, so keys never
    // reach another issue through it. Put aside at another place than the
    // one it took the keyboard at, it moved away rather than scrolled away.
    ListView.onPooled: {
        if (issue.activeFocus && index !== keyboardPlace)
            keyboardMovedAway(issueKey)
        issue.focus = false
        visible = false
    }
    ListView.onReused: visible = true

    RowLayout {
        id: header
        visible: rowItem.kind === "header"
        spacing: 6
        x: rowItem.sideMargin
        y: 8
        width: rowItem.width - 2 * rowItem.sideMargin
        PlainLabel {
            text: rowItem.name
            elide: Text.ElideRight
            font.weight: Font.DemiBold
            font.pixelSize: 12
            color: Theme.secondaryText
            Layout.fillWidth: true
        }
        PlainLabel {
            text: rowItem.count
            font.weight: Font.DemiBold
            font.pixelSize: 12
            color: Theme.secondaryText
        }
        Accessible.role: Accessible.Heading
        Accessible.name: rowItem.name
    }
    ReleaseIssueRow {
        id: issue
        visible: rowItem.kind === "issue"
        x: rowItem.sideMargin
        width: rowItem.width - 2 * rowItem.sideMargin
        height: implicitHeight
        issueKey: rowItem.issueKey
        summary: rowItem.name
        hasType: rowItem.hasType
        typeName: rowItem.issueTypeName
        typeIconUrl: rowItem.issueTypeIconUrl
        hasAssignee: rowItem.hasAssignee
        assigneeName: rowItem.assigneeName
        assigneeAvatarUrl: rowItem.assigneeAvatarUrl
        done: rowItem.done
        selected: rowItem.issueKey === rowItem.selectedIssueKey
        accessibleName: rowItem.accessibleName
        tabStop: rowItem.tabStop
        onClicked: rowItem.issueChosen(rowItem.issueKey)
        onStepRequested: step => rowItem.keyboardStepRequested(step)
    }
}
