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
            onClicked: groupMenu.ensure().open()
            // The menu and the popover below are made after the window's
            // first frame, or when first asked for.
            DeferredLoader {
                id: groupMenu
                anchors.fill: parent
                file: Qt.resolvedUrl("GroupMenu.qml")
                properties: ({ toolbar: root })
            }
        }

        Rectangle { width: 1; height: 20; color: Theme.separator }

        Button {
            id: assigneeButton
            objectName: "assigneeButton"
            onClicked: {
                const popup = userPopup.ensure()
                popup.visible ? popup.close() : popup.open()
            }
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

            DeferredLoader {
                id: userPopup
                anchors.fill: parent
                file: Qt.resolvedUrl("AssigneePopup.qml")
                properties: ({ toolbar: root })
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
