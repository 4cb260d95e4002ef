import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// The left column of the main window: "Board settings" with the project and
// board pickers and, once a project is chosen, the release section. Both
// sections remember whether they are expanded.
//
// Not a bound-component file: Qt 6.4 refuses to make a list's header or
// footer declared in one ("Cannot instantiate bound component outside its
// creation context").
Rectangle {
    id: root
    objectName: "sidebarView"

    required property MainViewModel mainViewModel
    readonly property MainPreferences preferences: mainViewModel.preferences
    readonly property bool hasProject: mainViewModel.selectedProjectKey !== ""
    signal signOutRequested()
    // An issue chosen in the release list, for the board to bring into view.
    signal issueChosen(string key)

    color: Theme.sidebarBackground

    // The release row where Tab enters the release's issues (a model
    // position: rows are made and dropped as the list scrolls). The arrows
    // move it; the first issue row when the rows change under it.
    property int keyboardRow: 1
    function moveKeyboard(from, step) {
        for (let i = from + step; i >= 0 && i < scroll.count; i += step) {
            scroll.positionViewAtIndex(i, ListView.Contain)
            const row = scroll.itemAtIndex(i)
            if (row && row.takeKeyboard()) {
                keyboardRow = i
                return
            }
        }
    }

    // The rows changed under the keyboard and moved its issue out of sight
    // (the list regrouped): the issue's row, wherever it is now, takes the
    // keyboard back; the first issue row when the issue left the list.
    function keyboardBackTo(key) {
        const focused = root.Window.activeFocusItem
        if (focused && focused !== scroll)
            return // it went on meanwhile
        const at = root.mainViewModel.releases.rows.rowOfIssue(key)
        moveKeyboard(at >= 0 ? at - 1 : 0, 1)
    }

    // One list scrolls the whole column: the sections above are its header,
    // the release's issues its rows, so only the rows in sight are made.
    ListView {
        id: scroll
        objectName: "sidebarList"
        anchors.fill: parent
        anchors.bottomMargin: signOutBar.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        currentIndex: -1
        keyNavigationEnabled: false
        // Choosing the board again regroups the releases: the rows in sight
        // are handed new content instead of being made anew (about a fifth
        // of the time from the choice to the board's pages being read, with
        // 2,000 issues on the board).
        reuseItems: true
        spacing: 4
        ScrollBar.vertical: ScrollBar { objectName: "sidebarScrollBar" }

        // The list's model is set once. A list given a model with rows makes
        // its first row the current one, and the current row takes the focus
        // of the list: away from the pickers above (whose pop-up then closes)
        // whenever a release's issues arrived. Shown or hidden, the rows only
        // go in and out of the group shown.
        model: DelegateModel {
            model: root.mainViewModel.releases.rows
            filterOnGroup: root.hasProject && root.preferences.releaseSectionExpanded
                           && root.mainViewModel.releases.hasVersions
                           && root.mainViewModel.releases.isShowingLoadedVersion ? "items" : "none"
            groups: DelegateModelGroup { name: "none" }
            delegate: ReleaseRowDelegate {
                width: scroll.width
                selectedIssueKey: root.mainViewModel.board.selectedIssueKey
                // The row with the keyboard is the one stop, also while the
                // rows move under it (the list regroups): its place goes
                // with it, and it never stops being one while it has the
                // keyboard.
                tabStop: index === root.keyboardRow || hasKeyboard
                onIssueChosen: key => {
                    root.mainViewModel.selectIssue(key)
                    root.issueChosen(key)
                }
                onKeyboardStepRequested: step => root.moveKeyboard(index, step)
                onHasKeyboardChanged: if (hasKeyboard) root.keyboardRow = index
                onIndexChanged: if (hasKeyboard) root.keyboardRow = index
                onKeyboardMovedAway: key => Qt.callLater(root.keyboardBackTo, key)
            }
        }
        footer: Item { width: 1; height: 12 }
        onCountChanged: {
            const row = itemAtIndex(root.keyboardRow)
            if (!row || !row.hasKeyboard)
                root.keyboardRow = 1
        }

        header: SidebarSections {
            width: scroll.width
            mainViewModel: root.mainViewModel
            rowsFollow: scroll.count > 0
            rowGap: scroll.spacing
        }
    }

    // Sign-out at once, without a question.
    Rectangle {
        id: signOutBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 40
        color: root.color
        Rectangle { anchors.top: parent.top; width: parent.width; height: 1; color: Theme.separator }
        ToolButton {
            objectName: "signOutButton"
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.leftMargin: 8
            ToolTip.visible: hovered
            ToolTip.text: qsTr("Sign Out")
            Accessible.name: qsTr("Sign Out")
            contentItem: SvgIcon { name: "rectangle.portrait.and.arrow.right"; color: Theme.secondaryText; implicitWidth: 16; implicitHeight: 16 }
            onClicked: root.signOutRequested()
        }
    }
}
