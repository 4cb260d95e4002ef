pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// The strip above the board: grouping, the assignee filter, the search
// (written to the board 0.3 s after the last keystroke), refresh with the
// time of the last refresh, and the settings button.
Rectangle {
    id: root

    required property BoardViewModel board
    // {accountId, displayName, avatarUrl} in display-name order.
    property var assignableUsers: []
    property bool isLoadingUsers: false

    signal loadUsersRequested()
    signal settingsRequested()

    // Gives the search field the keyboard focus.
    function focusSearch() { searchField.forceActiveFocus() }

    implicitHeight: layout.implicitHeight + 16
    // The narrowest the strip can be with every control whole: the search
    // box down to the width of its placeholder.
    Layout.minimumWidth: layout.Layout.minimumWidth + layout.anchors.leftMargin + layout.anchors.rightMargin
    color: Theme.windowBackground

    readonly property var groupOptions: [
        { strategy: SwimlaneStrategy.None, title: qsTr("No Group") },
        { strategy: SwimlaneStrategy.Epic, title: qsTr("By Epic") },
        { strategy: SwimlaneStrategy.Assignee, title: qsTr("By Assignee") },
        { strategy: SwimlaneStrategy.ParentChild, title: qsTr("By Parent") },
    ]
    readonly property string groupLabel: {
        switch (board.swimlaneStrategy) {
        case SwimlaneStrategy.Epic: return qsTr("By Epic")
        case SwimlaneStrategy.Assignee: return qsTr("By Assignee")
        case SwimlaneStrategy.ParentChild: return qsTr("By Parent")
        case SwimlaneStrategy.Story: return qsTr("By Story")
        case SwimlaneStrategy.Custom: return qsTr("Custom")
        default: return qsTr("Group")
        }
    }
    readonly property var selectedUsers: {
        const ids = board.filterUserAccountIds
        return assignableUsers.filter(u => ids.indexOf(u.accountId) >= 0)
    }
    readonly property bool filterEmpty: board.filterUserAccountIds.length === 0 && !board.includeUnassigned

    // The debounced search: one write 0.3 s after the last change.
    Timer {
        id: debounce
        objectName: "searchDebounce"
        interval: 300
        property string pending: ""
        onTriggered: root.board.searchText = pending
    }
    function scheduleSearch(text) {
        debounce.pending = text
        debounce.restart()
    }
    function clearSearch() {
        searchField.text = ""
        board.searchText = ""
        debounce.stop()
    }
    Component.onCompleted: searchField.text = board.searchText

    RowLayout {
        id: layout
        anchors { fill: parent; leftMargin: 16; rightMargin: 16; topMargin: 8; bottomMargin: 8 }
        spacing: 12

        ToolButton {
            id: groupButton
            objectName: "groupButton"
            text: root.groupLabel
            onClicked: groupMenu.open()
            Menu {
                id: groupMenu
                objectName: "groupMenu"
                y: groupButton.height
                Repeater {
                    model: root.groupOptions
                    // Not checkable: a checkable item would toggle its own mark
                    // off when the active grouping is chosen again. The mark
                    // is drawn after the title.
                    delegate: MenuItem {
                        id: groupItem
                        required property var modelData
                        objectName: "groupOption_" + modelData.strategy
                        text: modelData.title
                        checked: root.board.swimlaneStrategy === modelData.strategy
                        contentItem: RowLayout {
                            spacing: 8
                            PlainLabel {
                                text: groupItem.text
                                color: Theme.text
                                Layout.fillWidth: true
                            }
                            SvgIcon {
                                objectName: "groupCheckmark"
                                visible: groupItem.checked
                                name: "checkmark"
                                width: 12
                                height: 12
                                color: Theme.text
                            }
                        }
                        onTriggered: root.board.swimlaneStrategy = modelData.strategy
                    }
                }
            }
        }

        Rectangle { width: 1; height: 20; color: Theme.separator }

        Button {
            id: assigneeButton
            objectName: "assigneeButton"
            onClicked: userPopup.visible ? userPopup.close() : userPopup.open()
            contentItem: RowLayout {
                spacing: 4
                SvgIcon { visible: root.filterEmpty; name: "person.2"; width: 16; height: 16; color: Theme.text }
                PlainLabel { visible: root.filterEmpty; text: qsTr("Assignee"); color: Theme.text }
                SvgIcon { visible: !root.filterEmpty && root.board.includeUnassigned; name: "person.slash"; width: 16; height: 16; color: Theme.text }
                Row {
                    objectName: "selectedAvatars"
                    visible: !root.filterEmpty
                    spacing: -6
                    Repeater {
                        model: root.selectedUsers.slice(0, 3)
                        delegate: Rectangle {
                            id: ring
                            required property var modelData
                            width: 24
                            height: 24
                            radius: 12
                            color: Theme.windowBackground
                            AvatarView {
                                anchors.centerIn: parent
                                hasUser: true
                                displayName: ring.modelData.displayName
                                avatarUrl: ring.modelData.avatarUrl
                                size: 20
                                maskColor: Theme.windowBackground
                            }
                        }
                    }
                }
                PlainLabel {
                    objectName: "moreUsers"
                    visible: !root.filterEmpty && root.selectedUsers.length > 3
                    text: "+" + (root.selectedUsers.length - 3)
                    font.pixelSize: 11
                    color: Theme.text
                }
                SvgIcon { name: "chevron.down"; width: 10; height: 10; color: Theme.text }
            }

            Popup {
                id: userPopup
                objectName: "assigneePopup"
                y: assigneeButton.height + 4
                // "Clear Selection" takes its room from the list.
                width: 220
                height: 200
                padding: 0
                // Takes the keys, so Escape closes it. A press on the button
                // leaves it open: the button's click closes it, instead of a
                // close on the press and a reopen (and a new load) on the click.
                focus: true
                closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
                onOpened: root.loadUsersRequested()

                ColumnLayout {
                    anchors.fill: parent
                    spacing: 0
                    RowLayout {
                        objectName: "usersLoading"
                        visible: root.isLoadingUsers
                        Layout.alignment: Qt.AlignCenter
                        DelayedBusyIndicator { active: parent.visible; scale: 0.7 }
                        PlainLabel { text: qsTr("Loading users..."); font.pixelSize: 11; color: Theme.secondaryText }
                    }
                    PlainLabel {
                        objectName: "noUsers"
                        visible: !root.isLoadingUsers && root.assignableUsers.length === 0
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
                        isSelected: root.board.includeUnassigned
                        onToggled: root.board.includeUnassigned = !root.board.includeUnassigned
                    }
                    Rectangle { visible: userList.visible; Layout.fillWidth: true; height: 1; color: Theme.separator }
                    ListView {
                        id: userList
                        objectName: "userList"
                        visible: !root.isLoadingUsers && root.assignableUsers.length > 0
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        clip: true
                        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
                        model: root.assignableUsers
                        delegate: UserFilterRow {
                            required property var modelData
                            width: userList.width
                            displayName: modelData.displayName
                            avatarUrl: modelData.avatarUrl || ""
                            isSelected: root.board.filterUserAccountIds.indexOf(modelData.accountId) >= 0
                            onToggled: {
                                const ids = root.board.filterUserAccountIds.slice()
                                const at = ids.indexOf(modelData.accountId)
                                if (at >= 0)
                                    ids.splice(at, 1)
                                else
                                    ids.push(modelData.accountId)
                                root.board.filterUserAccountIds = ids
                            }
                        }
                    }
                    Rectangle { visible: clearButton.visible; Layout.fillWidth: true; height: 1; color: Theme.separator }
                    ToolButton {
                        id: clearButton
                        objectName: "clearSelection"
                        visible: !root.isLoadingUsers && root.assignableUsers.length > 0 && !root.filterEmpty
                        Layout.fillWidth: true
                        text: qsTr("Clear Selection")
                        font.pixelSize: 11
                        onClicked: {
                            root.board.filterUserAccountIds = []
                            root.board.includeUnassigned = false
                        }
                    }
                }
            }
        }

        // The search box gives up width first when the board area is narrow
        // (a detail panel open beside it), down to the width of its
        // placeholder, so the refresh and settings buttons stay in view.
        Rectangle {
            objectName: "searchBox"
            Layout.fillWidth: true
            Layout.minimumWidth: searchRow.Layout.minimumWidth + 16
            Layout.maximumWidth: 250
            Layout.preferredWidth: 250
            implicitHeight: searchRow.implicitHeight + 16
            radius: 8
            color: Theme.surface
            RowLayout {
                id: searchRow
                anchors { fill: parent; margins: 8 }
                SvgIcon { name: "magnifyingglass"; width: 14; height: 14; color: Theme.secondaryText }
                TextField {
                    id: searchField
                    objectName: "searchField"
                    Layout.fillWidth: true
                    Layout.minimumWidth: Math.ceil(placeholderMetrics.advanceWidth) + 2
                    placeholderText: qsTr("Search issues...")
                    TextMetrics {
                        id: placeholderMetrics
                        font: searchField.font
                        text: searchField.placeholderText
                    }
                    background: null
                    padding: 0
                    onTextEdited: root.scheduleSearch(text)
                }
                SvgIcon {
                    objectName: "clearSearch"
                    visible: searchField.text.length > 0
                    name: "xmark.circle.fill"
                    width: 14
                    height: 14
                    color: Theme.secondaryText
                    MouseArea { anchors.fill: parent; onClicked: root.clearSearch() }
                }
            }
        }

        Item { Layout.fillWidth: true }

        RowLayout {
            spacing: 8
            ToolButton {
                objectName: "refreshButton"
                enabled: !root.board.isLoading
                onClicked: root.board.startRefresh()
                contentItem: RefreshIcon { isRefreshing: root.board.isLoading; width: 16; height: 16; color: Theme.text }
            }
            PlainLabel {
                objectName: "lastRefresh"
                visible: !isNaN(root.board.lastRefreshTime.getTime())
                text: visible ? Qt.formatTime(root.board.lastRefreshTime, "HH:mm") : ""
                font.pixelSize: 11
                color: Theme.secondaryText
            }
        }

        ToolButton {
            objectName: "settingsButton"
            onClicked: root.settingsRequested()
            contentItem: SvgIcon { name: "gearshape"; width: 16; height: 16; color: Theme.text }
        }
    }
}
