import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// The main window's content while signed in: the sidebar, the board area
// and, while an issue is selected, the resize handle and the detail panel.
// It starts the hub's start-up load and the auto-refresh when it shows and
// passes the menu commands on to the board.
Item {
    id: root
    objectName: "mainView"

    required property MainViewModel mainViewModel
    required property MainCommands commands
    // Whether the memory the panel leaves behind goes back once it has
    // closed (the app's tuning switch).
    required property bool givesMemoryBack
    // Whether the panels' files are read ahead (the app's tuning switch).
    required property bool readsPanelsAhead
    signal signOutRequested()
    signal settingsRequested()

    readonly property BoardViewModel board: mainViewModel.board
    readonly property MainPreferences preferences: mainViewModel.preferences
    readonly property bool issueOpen: board.selectedIssueKey !== ""
    // Whether an issue has been opened since the view showed.
    property bool detailPanelMade: false
    onIssueOpenChanged: {
        if (issueOpen) {
            detailPanelMade = true
            releaseAfterClose.stop()
        } else if (givesMemoryBack) {
            releaseAfterClose.restart()
        }
    }
    // Once the panel has closed and its last frame is drawn, the window lets
    // go of what the panel left behind, and the memory goes back to the
    // system:
    // - the script objects of the issues it showed (a collection of a few
    //   ms, while the user is back on the board);
    // - the graphics data the window keeps for reuse. Qt keeps the vertex
    //   data of the uploads it made, each at the largest size it has seen,
    //   and the panel's text is the largest the window draws: without this,
    //   every issue opened could leave the window holding more. Costs two
    //   frames of the unchanged window.
    // The renderer lets go of its graphics data in the frame after the
    // release (under a software OpenGL driver that is several MB of the
    // render thread's heap), so the memory goes back once that frame is
    // drawn: given back before, it stays with the process until the next
    // board load. A frame drawn before the release may still be reported
    // after it, hence the second frame. A window that draws nothing (hidden
    // or minimised) gives it back after a while all the same.
    property int framesBeforeGivingBack: 0
    Timer {
        id: releaseAfterClose
        interval: 300
        onTriggered: {
            gc()
            const window = root.Window.window
            if (!window) {
                root.giveBackFreeMemory()
                return
            }
            window.releaseResources()
            root.framesBeforeGivingBack = 2
            window.update()
            giveBackWithoutFrames.restart()
        }
    }
    Connections {
        target: root.Window.window
        enabled: root.framesBeforeGivingBack > 0
        function onFrameSwapped() {
            root.framesBeforeGivingBack -= 1
            if (root.framesBeforeGivingBack > 0)
                root.Window.window.update()
            else
                root.giveBackFreeMemory()
        }
    }
    Timer {
        id: giveBackWithoutFrames
        interval: 5000
        onTriggered: root.giveBackFreeMemory()
    }
    function giveBackFreeMemory() {
        framesBeforeGivingBack = 0
        giveBackWithoutFrames.stop()
        mainViewModel.giveBackFreeMemory()
    }
    // The detail column: everything right of the sidebar. The panel takes
    // its width from it and the board area the rest: the window never
    // changes its own size for them, and the board's toolbar folds what
    // doesn't fit.
    readonly property real detailColumnWidth: detailColumn.width
    readonly property real panelWidth: DetailPanelGeometry.effectiveWidth(preferences.detailPanelWidth, detailColumnWidth)

    // Esc closes the panel, unless an editor or a text field has the
    // keyboard (an open pop-up takes Esc itself). The keyboard, when it was
    // in the panel, goes back to the issue's card.
    Keys.onEscapePressed: (event) => {
        event.accepted = root.issueOpen && !root.editorHasKeyboard()
        if (!event.accepted)
            return
        const key = root.board.selectedIssueKey
        const inPanel = root.hasKeyboardIn(detailSlot)
        root.mainViewModel.closeIssue()
        if (inPanel)
            kanban.takeKeyboard(key)
    }
    function hasKeyboardIn(container) {
        for (let item = root.Window.activeFocusItem; item; item = item.parent) {
            if (item === container)
                return true
        }
        return false
    }
    function editorHasKeyboard() {
        if (root.mainViewModel.detail.fieldEdits.editingField !== IssueFieldEdits.None)
            return true
        for (let item = root.Window.activeFocusItem; item; item = item.parent) {
            if (("cursorPosition" in item && !item.readOnly) || "runJavaScript" in item)
                return true
        }
        return false
    }

    Component.onCompleted: {
        if (root.mainViewModel.editorPages)
            root.mainViewModel.editorPages.host = editorPageHost
        root.mainViewModel.start()
    }
    Component.onDestruction: root.mainViewModel.stop()

    // Where the editor page made ahead waits, at about the size the detail
    // panel's editor has: under everything, drawn by nobody and out of reach
    // of input, yet shown as far as the web engine knows, so that the page is
    // not put in the background (an editor then opens in half the time).
    Item {
        id: editorPageHost
        objectName: "editorPageHost"
        z: -1
        opacity: 0
        enabled: false
        width: 480
        height: 300
    }
    // The detail panel's and the create sheet's files, read ahead off the
    // main thread at the first quiet moment (the window starts without
    // them), so that the first issue or sheet opened does not wait for them.
    // With an editor pool, that is once its page is made ahead: the pool
    // waits for a pause in the user's input, and so the reading does not
    // hold the window while the user works either.
    property var panelsReadAhead: []
    readonly property url detailPanelSource: Qt.resolvedUrl("MainDetailPanel.qml")
    readonly property url createSheetSource: Qt.resolvedUrl("MainCreateIssueSheet.qml")
    // Once the window has settled (nothing loading for a moment, and the
    // user not at work: the pool waits for a pause in the input), an editor
    // page is made ahead, so that the first editor opens at once. Every
    // later quiet moment with no editor open keeps one ready.
    Timer {
        interval: 1000
        running: !root.mainViewModel.isLoadingProjects && !root.mainViewModel.isLoadingBoards
            && !root.mainViewModel.isLoadingFields && !root.board.isLoading
            && root.board.canvasState !== BoardViewModel.Loading
        onTriggered: {
            if (root.mainViewModel.editorPages)
                root.mainViewModel.editorPages.warmUp()
            else
                root.readPanelsAhead()
        }
    }
    Connections {
        target: root.mainViewModel.editorPages
        function onIdleChanged() {
            if (root.mainViewModel.editorPages.readyCount > 0)
                root.readPanelsAhead()
        }
    }
    function readPanelsAhead() {
        if (root.readsPanelsAhead && root.panelsReadAhead.length === 0)
            root.panelsReadAhead = [Qt.createComponent(root.detailPanelSource, Component.Asynchronous),
                                    Qt.createComponent(root.createSheetSource, Component.Asynchronous)]
    }

    Connections {
        target: root.commands
        function onRefreshBoard() {
            root.mainViewModel.refreshBoard()
        }
        function onFocusSearch() {
            toolbar.focusSearch()
        }
        // "New Issue": the create sheet with a new view model for the
        // selected project (no sheet without one).
        function onShowCreateIssueSheetChanged() {
            if (root.commands.showCreateIssueSheet)
                root.mainViewModel.openCreateIssue()
        }
    }

    Loader {
        objectName: "createIssueSheetLoader"
        active: root.commands.showCreateIssueSheet && root.mainViewModel.createIssue !== null
        Component.onCompleted: setSource(root.createSheetSource, { mainView: root })
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        SidebarView {
            id: sidebar
            visible: root.preferences.sidebarVisible
            mainViewModel: root.mainViewModel
            onSignOutRequested: root.signOutRequested()
            onIssueChosen: key => kanban.revealIssue(key)
            Layout.preferredWidth: 370
            Layout.minimumWidth: 370
            Layout.fillHeight: true
        }
        Rectangle {
            visible: sidebar.visible
            color: Theme.separator
            Layout.preferredWidth: 1
            Layout.fillHeight: true
        }

        Item {
            id: detailColumn
            Layout.fillWidth: true
            Layout.fillHeight: true

            RowLayout {
                anchors.fill: parent
                spacing: 0

                // The board area: its toolbar, a divider and the board.
                ColumnLayout {
                    objectName: "boardArea"
                    spacing: 0
                    // Nothing of the board draws under the panel beside it.
                    clip: true
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.minimumHeight: 400

                    // The strip over the board: the sidebar's switch and the
                    // toolbar. A search field the toolbar has no room for
                    // opens over all of it.
                    Item {
                        id: toolbarStrip
                        Layout.fillWidth: true
                        implicitHeight: toolbarRow.implicitHeight + 12
                        RowLayout {
                            id: toolbarRow
                            spacing: 4
                            anchors { fill: parent; margins: 6 }
                            ToolButton {
                                objectName: "sidebarToggle"
                                ToolTip.visible: hovered
                                ToolTip.text: root.preferences.sidebarVisible ? qsTr("Hide Sidebar") : qsTr("Show Sidebar")
                                Accessible.name: ToolTip.text
                                contentItem: SvgIcon { name: "sidebar.left"; color: Theme.secondaryText; implicitWidth: 16; implicitHeight: 16 }
                                onClicked: root.preferences.sidebarVisible = !root.preferences.sidebarVisible
                            }
                            BoardToolbarView {
                                id: toolbar
                                Layout.fillWidth: true
                                board: root.board
                                assignableUsers: root.mainViewModel.assignableUsers
                                isLoadingUsers: root.mainViewModel.isLoadingUsers
                                usersFailed: root.mainViewModel.assignableUsersFailed
                                onLoadUsersRequested: root.mainViewModel.requestAssignableUsers()
                                onRetryUsersRequested: root.mainViewModel.retryAssignableUsers()
                                onSettingsRequested: root.settingsRequested()
                                expandedSearchArea: toolbarStrip
                            }
                        }
                    }
                    Rectangle { color: Theme.separator; Layout.fillWidth: true; Layout.preferredHeight: 1 }

                    // A word about the board that outlives the panel it
                    // came from, until closed.
                    Rectangle {
                        objectName: "mainNotice"
                        visible: root.mainViewModel.notice !== ""
                        color: Theme.surface
                        Layout.fillWidth: true
                        Layout.preferredHeight: visible ? noticeRow.implicitHeight + 12 : 0
                        RowLayout {
                            id: noticeRow
                            anchors { fill: parent; leftMargin: 12; rightMargin: 6 }
                            spacing: 8
                            SvgIcon { name: "info.circle"; width: 16; height: 16; color: Theme.secondaryText }
                            PlainLabel {
                                objectName: "mainNoticeText"
                                text: root.mainViewModel.notice
                                color: Theme.text
                                wrapMode: Text.Wrap
                                Layout.fillWidth: true
                            }
                            ToolButton {
                                objectName: "mainNoticeDismiss"
                                ToolTip.visible: hovered
                                ToolTip.text: qsTr("Close")
                                Accessible.name: ToolTip.text
                                contentItem: SvgIcon { name: "xmark"; color: Theme.secondaryText; implicitWidth: 12; implicitHeight: 12 }
                                onClicked: root.mainViewModel.dismissNotice()
                            }
                        }
                    }

                    KanbanBoardView {
                        id: kanban
                        objectName: "kanbanBoard"
                        board: root.board
                        siteUrl: root.mainViewModel.siteUrl
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                    }
                }

                PanelResizeHandle {
                    visible: root.issueOpen
                    columnWidth: root.detailColumnWidth
                    panelWidth: root.panelWidth
                    onWidthDragged: width => root.preferences.detailPanelWidth = width
                    Layout.fillHeight: true
                }

                // The detail panel's place: shown while an issue is selected.
                Rectangle {
                    id: detailSlot
                    objectName: "detailPanelSlot"
                    visible: root.issueOpen
                    color: Theme.surface
                    // Drawn through a layer of its own while open. The
                    // window's renderer keeps the vertex buffers of the
                    // batches it recycles and only ever enlarges them, so
                    // every issue's long text shown through it would leave
                    // the window holding more; the layer's renderer goes
                    // when the panel closes, and what Qt kept of its
                    // uploads goes at the release after the close (above).
                    layer.enabled: root.issueOpen
                    Layout.preferredWidth: root.panelWidth
                    Layout.minimumWidth: root.panelWidth
                    Layout.maximumWidth: root.panelWidth
                    Layout.fillHeight: true
                    // Made when an issue is first opened, then kept: the
                    // window starts without building a panel nobody sees,
                    // or reading its files.
                    Loader {
                        objectName: "detailPanelLoader"
                        anchors.fill: parent
                        active: root.issueOpen || root.detailPanelMade
                        Component.onCompleted: setSource(root.detailPanelSource, { mainView: root })
                    }
                }
            }
        }
    }
}
