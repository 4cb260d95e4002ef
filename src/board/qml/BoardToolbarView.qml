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
    // In display-name order.
    property list<userValue> assignableUsers
    property bool isLoadingUsers: false
    // The last load of the users failed: the filter says so, with Retry.
    property bool usersFailed: false

    signal loadUsersRequested()
    signal retryUsersRequested()
    signal settingsRequested()
    // Where the search field opens when the strip has no room for it: an
    // item over the strip, at least as wide (the strip itself by default).
    property Item expandedSearchArea: null

    // Gives the search field the keyboard focus (opening it over the strip
    // while it is folded into its button).
    function focusSearch() {
        if (root.searchCollapsed)
            root.searchExpanded = true
        searchField.forceActiveFocus()
    }

    implicitHeight: layout.implicitHeight + 16
    color: Theme.windowBackground

    // The strip fits the width it is given: the search box narrows down to
    // the width of its placeholder, then the controls that still don't fit
    // move into the "…" menu at the end, the settings button first, then
    // refresh, the assignee filter and the grouping. A search box narrower
    // than its whole placeholder can't be used (a click misses it, typing
    // can't be seen): once everything else is folded and it still lacks that
    // width, it becomes a search button that opens the field over the strip.
    // With everything else folded the strip's sides narrow and the space
    // after the search box goes, to leave the box what there is.
    readonly property real searchMinimumWidth: searchRow.Layout.minimumWidth + 16
    readonly property int foldedCount: {
        const spacing = layout.spacing
        const available = root.width - 2 * 16
        // In folding order; each with the spacing before it.
        const foldable = [settingsButton.implicitWidth + spacing,
                          refreshRow.implicitWidth + spacing,
                          assigneeButton.implicitWidth + spacing,
                          groupButton.implicitWidth + spacing + groupSeparator.width + spacing]
        // The search box and the space after it stay in any case.
        let needed = searchMinimumWidth + spacing
        for (const part of foldable)
            needed += part
        for (let folded = 0; folded < foldable.length; ++folded) {
            const overflow = folded > 0 ? overflowButton.implicitWidth + spacing : 0
            if (needed + overflow <= available)
                return folded
            needed -= foldable[folded]
        }
        return foldable.length
    }
    readonly property bool settingsFolded: foldedCount >= 1
    readonly property bool refreshFolded: foldedCount >= 2
    readonly property bool assigneeFolded: foldedCount >= 3
    readonly property bool groupFolded: foldedCount >= 4
    readonly property bool searchCollapsed: groupFolded
        && root.searchMinimumWidth + layout.spacing + overflowButton.implicitWidth > root.width - 2 * 8
    // The folded search field is open over the strip.
    property bool searchExpanded: false
    onSearchCollapsedChanged: if (!searchCollapsed) searchExpanded = false
    onSearchExpandedChanged: searchExpanded ? searchPopup.open() : searchPopup.close()
    // A search filters the board: while the field is folded, its button is
    // marked so that a filtered board never looks empty without a reason.
    readonly property bool searchActive: searchField.text.length > 0 || board.searchText.length > 0

    // Opens a popup of a control under that control, or under the "…"
    // button while the control is folded into its menu.
    function openBelow(popup, control, folded) {
        popup.parent = folded ? overflowButton : control
        popup.x = folded ? overflowButton.width - popup.width : 0
        popup.open()
    }
    function openGroupMenu() { openBelow(groupMenu.ensure(), groupMenu, groupFolded) }
    function toggleAssigneePopup() {
        const popup = userPopup.ensure()
        if (popup.visible)
            popup.close()
        else
            openBelow(popup, userPopup, assigneeFolded)
    }

    readonly property var groupOptions: [
        { strategy: SwimlaneStrategy.None, title: qsTr("No Group") },
        { strategy: SwimlaneStrategy.Epic, title: qsTr("By Epic") },
        { strategy: SwimlaneStrategy.Assignee, title: qsTr("By Assignee") },
        { strategy: SwimlaneStrategy.ParentChild, title: qsTr("By Parent") },
    ]
    readonly property string groupLabel: {
        switch (board.swimlaneStrategy) { /* 6.4 qmllint: a namespace's enum type unknown */ // qmllint disable type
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
    // The box shows the search that filters the board: one cleared or set
    // elsewhere (another project chosen, the filters cleared) replaces what
    // it reads, a write still waiting included. The field's own writes
    // carry its text, so they change nothing here.
    readonly property string appliedSearch: board.searchText
    onAppliedSearchChanged: {
        if (searchField.text === appliedSearch)
            return
        debounce.stop()
        searchField.text = appliedSearch
    }

    RowLayout {
        id: layout
        anchors {
            fill: parent
            leftMargin: root.groupFolded ? 8 : 16
            rightMargin: root.groupFolded ? 8 : 16
            topMargin: 8
            bottomMargin: 8
        }
        spacing: 12

        ToolButton {
            id: groupButton
            objectName: "groupButton"
            visible: !root.groupFolded
            text: root.groupLabel
            onClicked: root.openGroupMenu()
            // The menu and the popover below are made after the window's
            // first frame, or when first asked for.
            DeferredLoader {
                id: groupMenu
                anchors.fill: parent
                file: Qt.resolvedUrl("GroupMenu.qml")
                properties: ({ toolbar: root })
            }
        }

        Rectangle { id: groupSeparator; visible: !root.groupFolded; width: 1; height: 20; color: Theme.separator }

        Button {
            id: assigneeButton
            objectName: "assigneeButton"
            visible: !root.assigneeFolded
            onClicked: root.toggleAssigneePopup()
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
        // placeholder; past that the other controls fold (see foldedCount).
        Rectangle {
            id: searchBox
            objectName: "searchBox"
            visible: !root.searchCollapsed
            Layout.fillWidth: true
            Layout.minimumWidth: root.searchMinimumWidth
            Layout.maximumWidth: 250
            Layout.preferredWidth: 250
            implicitHeight: searchRow.implicitHeight + 16
            radius: 8
            color: Theme.surface
            // The ring of the other controls while the field has the keyboard.
            FocusRing { shown: searchField.activeFocus && !root.searchCollapsed; radius: 8 + outset }
            // The field, its symbol and its clear button: here, or in the
            // field opened over the strip while folded.
            RowLayout {
                id: searchRow
                parent: root.searchCollapsed ? searchPopupContent : searchBox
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
                    // The field opened over the strip folds back with Esc or
                    // Return (a click outside it as well), the keyboard going
                    // to the search button.
                    Keys.onPressed: (event) => {
                        event.accepted = root.searchExpanded
                            && (event.key === Qt.Key_Escape || event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                        if (!event.accepted)
                            return
                        if (event.key !== Qt.Key_Escape && debounce.running) {
                            debounce.stop()
                            root.board.searchText = searchField.text
                        }
                        root.searchExpanded = false
                        searchButton.forceActiveFocus(Qt.OtherFocusReason)
                    }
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

        // The search while it has no room: marked while a search filters
        // the board, and opening the field over the strip.
        ToolButton {
            id: searchButton
            objectName: "searchButton"
            visible: root.searchCollapsed
            readonly property bool marked: root.searchActive
            Accessible.name: marked ? qsTr("Search: %1").arg(searchField.text) : qsTr("Search")
            onClicked: root.focusSearch()
            contentItem: SvgIcon {
                name: "magnifyingglass"
                width: 16
                height: 16
                color: searchButton.marked ? Theme.accent : Theme.text
            }
            background: Rectangle {
                implicitWidth: 28
                implicitHeight: 28
                radius: Theme.smallRadius
                color: searchButton.marked ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.18)
                                           : searchButton.hovered ? Theme.surfaceHover : "transparent"
                border.width: searchButton.marked ? 1 : 0
                border.color: Theme.accent
                FocusRing { shown: searchButton.visualFocus }
            }
            PlainToolTip {
                visible: searchButton.hovered && !root.searchExpanded
                text: searchButton.marked ? qsTr("Search: %1").arg(searchField.text) : qsTr("Search issues")
            }
        }

        Item { visible: !root.groupFolded; Layout.fillWidth: true }

        RowLayout {
            id: refreshRow
            visible: !root.refreshFolded
            spacing: 8
            ToolButton {
                objectName: "refreshButton"
                enabled: !root.board.isLoading
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Refresh")
                Accessible.name: ToolTip.text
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
            id: settingsButton
            objectName: "settingsButton"
            visible: !root.settingsFolded
            ToolTip.visible: hovered
            ToolTip.text: qsTr("Settings")
            Accessible.name: ToolTip.text
            onClicked: root.settingsRequested()
            contentItem: SvgIcon { name: "gearshape"; width: 16; height: 16; color: Theme.text }
        }

        // The controls that don't fit, as menu entries.
        ToolButton {
            id: overflowButton
            objectName: "toolbarOverflowButton"
            visible: root.foldedCount > 0
            ToolTip.visible: hovered
            ToolTip.text: qsTr("More")
            Accessible.name: ToolTip.text
            onClicked: overflowMenu.open()
            contentItem: SvgIcon { name: "ellipsis"; width: 16; height: 16; color: Theme.text }

            Menu {
                id: overflowMenu
                objectName: "toolbarOverflowMenu"
                y: overflowButton.height
                x: overflowButton.width - width
                MenuItem {
                    objectName: "overflowGroupItem"
                    visible: root.groupFolded
                    height: visible ? implicitHeight : 0
                    text: root.groupLabel
                    // After this menu has closed, under the same button.
                    onTriggered: Qt.callLater(root.openGroupMenu) /* 6.4 qmllint: Qt.callLater unknown */ // qmllint disable type
                }
                MenuItem {
                    objectName: "overflowAssigneeItem"
                    visible: root.assigneeFolded
                    height: visible ? implicitHeight : 0
                    text: qsTr("Assignee")
                    onTriggered: Qt.callLater(root.toggleAssigneePopup) /* 6.4 qmllint: Qt.callLater unknown */ // qmllint disable type
                }
                MenuItem {
                    objectName: "overflowRefreshItem"
                    visible: root.refreshFolded
                    height: visible ? implicitHeight : 0
                    enabled: !root.board.isLoading
                    text: qsTr("Refresh")
                    onTriggered: root.board.startRefresh()
                }
                MenuItem {
                    objectName: "overflowSettingsItem"
                    visible: root.settingsFolded
                    height: visible ? implicitHeight : 0
                    text: qsTr("Settings…")
                    onTriggered: root.settingsRequested()
                }
            }
        }
    }

    // The folded search field, opened over the strip (over the area the
    // owner gives, when it gives one) at the full width there, and at least
    // as wide as the search box at its widest: a narrow strip (the panel
    // open in a small window) would leave no room to type beside the
    // placeholder and the clear button. It may reach past the strip to the
    // right, never past the window.
    Popup {
        id: searchPopup
        objectName: "searchOverlay"
        parent: root.expandedSearchArea ?? root
        x: 2
        y: 2
        width: parent ? Math.max(parent.width - 4, searchBox.Layout.maximumWidth) : 0
        height: parent ? parent.height - 4 : 0
        margins: 2
        padding: 0
        modal: false
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onOpened: searchField.forceActiveFocus(Qt.OtherFocusReason)
        onClosed: root.searchExpanded = false
        background: Rectangle {
            radius: 8
            color: Theme.surface
            border.width: 2
            border.color: Theme.accent
        }
        contentItem: Item { id: searchPopupContent }
    }
}
