pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// The toolbar's assignee filter: "Unassigned", the assignable users (asked
// for each time it opens) and "Clear Selection". Its parent item is the
// toolbar's assignee button.
Popup {
    id: popup
    objectName: "assigneePopup"

    required property BoardToolbarView toolbar

    y: parent ? parent.height + 4 : 0
    // "Clear Selection" takes its room from the list.
    width: 220
    height: 200
    padding: 0
    // Takes the keys, so Escape closes it. A press on the button
    // leaves it open: the button's click closes it, instead of a
    // close on the press and a reopen (and a new load) on the click.
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
    onOpened: popup.toolbar.loadUsersRequested()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        RowLayout {
            objectName: "usersLoading"
            visible: popup.toolbar.isLoadingUsers
            Layout.alignment: Qt.AlignCenter
            DelayedBusyIndicator { active: parent.visible; scale: 0.7 }
            PlainLabel { text: qsTr("Loading users..."); font.pixelSize: 11; color: Theme.secondaryText }
        }
        RowLayout {
            objectName: "usersFailure"
            visible: !popup.toolbar.isLoadingUsers && popup.toolbar.usersFailed
            Layout.alignment: Qt.AlignCenter
            Layout.margins: 8
            spacing: 8
            PlainLabel {
                objectName: "usersFailureText"
                text: qsTr("Couldn't load users")
                font.pixelSize: 11
                color: Theme.secondaryText
            }
            Button {
                objectName: "retryUsersButton"
                text: qsTr("Retry")
                onClicked: popup.toolbar.retryUsersRequested()
            }
        }
        PlainLabel {
            objectName: "noUsers"
            visible: !popup.toolbar.isLoadingUsers && !popup.toolbar.usersFailed
                     && popup.toolbar.assignableUsers.length === 0
            Layout.alignment: Qt.AlignCenter
            text: qsTr("No assignable users")
            font.pixelSize: 11
            color: Theme.secondaryText
        }
        UserFilterRow {
            objectName: "unassignedRow"
            visible: userList.visible
            Layout.fillWidth: true
            isUnassigned: true
            // No board once the session has ended.
            isSelected: popup.toolbar.board !== null && popup.toolbar.board.includeUnassigned
            onToggled: popup.toolbar.board.includeUnassigned = !popup.toolbar.board.includeUnassigned
        }
        Rectangle { visible: userList.visible; Layout.fillWidth: true; height: 1; color: Theme.separator }
        ListView {
            id: userList
            objectName: "userList"
            visible: !popup.toolbar.isLoadingUsers && popup.toolbar.assignableUsers.length > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
            model: popup.toolbar.assignableUsers
            delegate: UserFilterRow {
                required property userValue modelData
                width: userList.width
                displayName: modelData.displayName
                avatarUrl: modelData.avatarUrl
                isSelected: popup.toolbar.board !== null
                        && popup.toolbar.board.filterUserAccountIds.indexOf(modelData.accountId) >= 0 /* 6.4 qmllint: no Array methods on C++ lists */ // qmllint disable type
                onToggled: {
                    const ids = popup.toolbar.board.filterUserAccountIds.slice()
                    const at = ids.indexOf(modelData.accountId)
                    if (at >= 0)
                        ids.splice(at, 1)
                    else
                        ids.push(modelData.accountId)
                    popup.toolbar.board.filterUserAccountIds = ids
                }
            }
        }
        Rectangle { visible: clearButton.visible; Layout.fillWidth: true; height: 1; color: Theme.separator }
        ToolButton {
            id: clearButton
            objectName: "clearSelection"
            visible: !popup.toolbar.isLoadingUsers && popup.toolbar.assignableUsers.length > 0 && !popup.toolbar.filterEmpty
            Layout.fillWidth: true
            text: qsTr("Clear Selection")
            font.pixelSize: 11
            onClicked: {
                popup.toolbar.board.filterUserAccountIds = []
                popup.toolbar.board.includeUnassigned = false
            }
        }
    }
}
