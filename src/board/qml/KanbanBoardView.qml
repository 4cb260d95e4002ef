pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// The board area below the toolbar: one of five states (loading, load error,
// no matching issues, the board, no board selected), the board as a
// horizontal list of columns with its own scroll bar, the one card menu,
// the drag preview and the alert "Cannot Move Issue".
Rectangle {
    id: root

    required property BoardViewModel board
    // The chosen site's address, for copied issue links ("" copies nothing).
    property string siteUrl: ""

    // The card being dragged (preview under the pointer).
    readonly property bool dragActive: dragPreview.Drag.active
    property real dragSceneX: 0
    property real dragSceneY: 0
    // Flipped to move the preview by a hundredth of a point: the drag then
    // looks again for the column under it after the board scrolled.
    property bool dragNudge: false

    color: Theme.dark ? "#1a1b1e" : Qt.rgba(0.918, 0.933, 0.957, 1)

    function beginDrag(card, columnId, sceneX, sceneY) {
        dragPreview.card = card
        dragPreview.payload = BoardPresentation.payload(card.key, card.id, columnId, card.statusId)
        board.draggingIssueKey = card.key
        moveDrag(sceneX, sceneY)
        dragPreview.visible = true
        dragPreview.Drag.active = true
    }
    function moveDrag(sceneX, sceneY) {
        dragSceneX = sceneX
        dragSceneY = sceneY
        const p = dragLayer.mapFromItem(null, sceneX, sceneY)
        dragPreview.x = p.x - dragPreview.width / 2 + (dragNudge ? 0.01 : 0)
        dragPreview.y = p.y - dragPreview.height / 2
    }
    function endDrag() {
        if (dragPreview.Drag.active)
            dragPreview.Drag.drop()
        finishDrag()
    }
    function cancelDrag() {
        if (dragPreview.Drag.active)
            dragPreview.Drag.cancel()
        finishDrag()
    }
    function finishDrag() {
        dragPreview.Drag.active = false
        dragPreview.visible = false
        board.draggingIssueKey = ""
    }
    function openCardMenu(item, x, y, key, cardsModel, row) {
        cardMenu.ensure().openFor(item, x, y, key, cardsModel.isFirstInLane(row), cardsModel.isLastInLane(row))
    }
    // The keyboard's place on the board is a model position: the current
    // column of the board's list and the current row of that column's list
    // (a card or a lane header). The lists keep their current rows through
    // scrolling, recycled delegates and row-level updates.
    function columnAt(index) {
        return index >= 0 ? columnsList.itemAtIndex(index) : null
    }
    function hasRows(column) {
        return column !== null && column.cards !== null && column.cards.count > 0
    }
    // Puts the keyboard on `row` of the column at `index` (clamped to its
    // rows) and scrolls both lists to show it. False for a column without rows.
    function placeKeyboard(index, row) {
        const column = columnAt(index)
        if (!hasRows(column))
            return false
        columnsList.currentIndex = index
        columnsList.positionViewAtIndex(index, ListView.Contain)
        column.populated = true
        const target = Math.max(0, Math.min(column.cards.count - 1, row))
        column.list.currentIndex = target
        column.list.positionViewAtIndex(target, ListView.Contain)
        keyboardIssueKey = column.cards.issueKeyAt(target)
        keyboardRowKey = keyboardIssueKey === "" ? column.cards.rowKeyAt(target) : ""
        keyboardColumnId = column.columnId
        return true
    }
    // What the keyboard is on: the card of an issue (wherever the board
    // shows it), or a lane header of a column. The lists' current rows
    // follow it when rows come, go or move (a refresh, a status change, a
    // new issue); when its row goes from the board, so does the keyboard.
    property string keyboardIssueKey: ""
    property string keyboardRowKey: ""
    property string keyboardColumnId: ""
    function followKeyboard() {
        if (keyboardIssueKey === "" && keyboardRowKey === "")
            return
        for (let i = 0; i < columnsList.count; ++i) {
            const cards = board.columnsModel.cards(i)
            if (!cards)
                continue
            let row = -1
            if (keyboardIssueKey !== "")
                row = cards.rowOfIssue(keyboardIssueKey)
            else if (cards === board.columnsModel.cardsForColumn(keyboardColumnId))
                row = cards.rowOfKey(keyboardRowKey)
            if (row < 0)
                continue
            const column = columnAt(i)
            // A column the list has not made yet: once it has.
            if (!column) {
                Qt.callLater(root.followKeyboard)
                return
            }
            const current = columnAt(columnsList.currentIndex)
            if (current && current !== column)
                current.list.currentIndex = -1
            columnsList.currentIndex = i
            column.populated = true
            column.list.currentIndex = row
            keyboardColumnId = column.columnId
            return
        }
        keyboardIssueKey = ""
        keyboardRowKey = ""
        const current = columnAt(columnsList.currentIndex)
        if (current)
            current.list.currentIndex = -1
    }
    Connections {
        target: root.board
        function onDerivedChanged() { root.followKeyboard() }
    }
    // Keeps the keyboard on a row that exists: on arriving at the board,
    // the selected issue's card, else the place it had, else the first row.
    function settleKeyboard() {
        const key = board.selectedIssueKey
        if (key !== "" && focusIssue(key))
            return
        const current = columnAt(columnsList.currentIndex)
        if (hasRows(current) && placeKeyboard(columnsList.currentIndex, current.list.currentIndex))
            return
        for (let i = 0; i < columnsList.count; ++i) {
            if (placeKeyboard(i, 0))
                return
        }
    }
    // Moves the keyboard to the card of `key`; false when no column shows it.
    function focusIssue(key) {
        for (let i = 0; i < columnsList.count; ++i) {
            const column = columnAt(i)
            const row = column && column.cards ? column.cards.rowOfIssue(key) : -1
            if (row >= 0)
                return placeKeyboard(i, row)
        }
        return false
    }
    // The keyboard goes to the board, on the card of `key` when it has one.
    function takeKeyboard(key) {
        if (boardState.visible) {
            if (!focusIssue(key))
                settleKeyboard()
            columnsList.forceActiveFocus(Qt.OtherFocusReason)
        }
    }
    function moveKeyboardVertically(step) {
        const column = columnAt(columnsList.currentIndex)
        if (!hasRows(column))
            return
        placeKeyboard(columnsList.currentIndex, column.list.currentIndex + step)
    }
    // To the nearest column in that direction with rows, on the row level
    // with the current one as far as it can.
    function moveKeyboardSideways(step) {
        const from = columnAt(columnsList.currentIndex)
        const fromRow = from ? from.list.currentItem : null
        for (let i = columnsList.currentIndex + step; i >= 0 && i < columnsList.count; i += step) {
            const column = columnAt(i)
            if (!hasRows(column))
                continue
            let row = from ? from.list.currentIndex : 0
            if (fromRow && column.list.count > 0) {
                const middle = fromRow.mapToItem(column.list, 0, fromRow.height / 2).y
                const level = Math.max(0, Math.min(column.list.height - 1, middle))
                const list = column.list
                const x = list.width / 2 + list.contentX
                const y = level + list.contentY
                // Between two cards, the nearer one; below the last, the last.
                let found = list.indexAt(x, y)
                if (found < 0)
                    found = list.indexAt(x, y + list.spacing)
                if (found < 0)
                    found = list.indexAt(x, y - list.spacing)
                if (found >= 0)
                    row = found
                else if (y >= list.originY + list.contentHeight)
                    row = column.cards.count - 1
            }
            placeKeyboard(i, row)
            return
        }
    }
    // Return or Space: a card opens in the panel, a lane header folds or
    // unfolds its lane.
    function activateKeyboardRow() {
        const column = columnAt(columnsList.currentIndex)
        const row = column ? column.list.currentItem : null
        if (!row)
            return
        if (row.isHeader)
            board.toggleSwimlane(row.laneId)
        else if (row.card.key !== "")
            board.selectedIssueKey = row.card.key
    }

    // Scrolls the board, across and down its column, until the card of
    // `key` shows whole (an issue chosen outside the board, say in the
    // release list). Done again when the board's width changes meanwhile
    // (the detail panel opening beside it), while that issue stays selected.
    property string revealedKey: ""
    function revealIssue(key) {
        root.revealedKey = key
        Qt.callLater(root.revealNow) /* 6.4 qmllint: Qt.callLater unknown */ // qmllint disable type
    }
    function revealNow() {
        const key = root.revealedKey
        if (key === "" || root.board.selectedIssueKey !== key)
            return
        for (let i = 0; i < columnsList.count; ++i) {
            const cards = root.board.columnsModel.cards(i)
            const row = cards ? cards.rowOfIssue(key) : -1
            if (row < 0)
                continue
            columnsList.positionViewAtIndex(i, ListView.Contain)
            const column = columnsList.itemAtIndex(i)
            if (column) {
                column.populated = true
                column.list.positionViewAtIndex(row, ListView.Contain)
            }
            return
        }
    }
    Connections {
        target: root.board
        function onSelectedIssueKeyChanged() {
            if (root.board.selectedIssueKey !== root.revealedKey)
                root.revealedKey = ""
        }
    }

    function copyLink(key) {
        const url = BoardPresentation.browseUrl(siteUrl, key)
        if (url.length > 0)
            BoardPresentation.copyText(url)
    }

    // Offset 0 is the start of the row with its left padding in view.
    BoardScrollState {
        id: scrollState
        flickable: columnsList
        contentStart: columnsList.originX - columnsList.leftMargin
        offset: columnsList.contentX - contentStart
        contentWidth: columnsList.contentWidth + columnsList.leftMargin + columnsList.rightMargin
        viewportWidth: columnsList.width
    }

    // While a card is dragged near the board's left or right edge, the
    // board scrolls that way, faster the closer it is to the edge.
    Timer {
        objectName: "dragEdgeScroll"
        interval: 16
        repeat: true
        running: root.dragActive && scrollState.barVisible
        onTriggered: {
            const p = columnsList.mapFromItem(null, root.dragSceneX, root.dragSceneY)
            if (p.y < 0 || p.y > columnsList.height)
                return
            const edge = 48
            let step = 0
            if (p.x < edge)
                step = -Math.ceil((edge - Math.max(0, p.x)) / 4)
            else if (p.x > columnsList.width - edge)
                step = Math.ceil((Math.min(columnsList.width, p.x) - (columnsList.width - edge)) / 4)
            if (step === 0)
                return
            const before = scrollState.offset
            scrollState.scrollTo(before + step)
            if (scrollState.offset !== before) {
                root.dragNudge = !root.dragNudge
                root.moveDrag(root.dragSceneX, root.dragSceneY)
            }
        }
    }

    // A click on the board that no card or control takes clears the selection.
    TapHandler {
        onTapped: root.board.selectedIssueKey = ""
    }

    // A reload that failed while a board is shown: the board stays as last
    // loaded, with one line saying so and a way to try again.
    Rectangle {
        id: refreshFailure
        objectName: "refreshFailure"
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
        visible: root.board.error !== ""
                 && (root.board.canvasState === BoardViewModel.Board
                     || root.board.canvasState === BoardViewModel.NoMatchingIssues)
        height: visible ? refreshFailureRow.implicitHeight + 16 : 0
        radius: Theme.radius
        color: Theme.surface
        border.color: Theme.danger
        z: 5

        // The whole line shows, wrapped as the board's width needs (the cause
        // is at its end); on a narrow board Retry goes under it.
        GridLayout {
            id: refreshFailureRow
            readonly property bool narrow: refreshFailure.width < 360
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; leftMargin: 12; rightMargin: 8 }
            columns: narrow ? 2 : 3
            columnSpacing: 10
            rowSpacing: 6
            SvgIcon {
                name: "exclamationmark.triangle"
                width: 16
                height: 16
                color: Theme.danger
                Layout.alignment: Qt.AlignTop
            }
            PlainLabel {
                objectName: "refreshFailureText"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: qsTr("Failed to refresh the board, showing it as last loaded: %1").arg(root.board.error)
                color: Theme.text
            }
            Button {
                objectName: "refreshRetryButton"
                text: qsTr("Retry")
                onClicked: root.board.startRefresh()
                Layout.columnSpan: refreshFailureRow.narrow ? 2 : 1
                Layout.alignment: refreshFailureRow.narrow ? Qt.AlignRight : Qt.AlignVCenter
            }
        }
    }

    Item {
        id: boardState
        objectName: "boardState"
        anchors {
            left: parent.left; right: parent.right; bottom: parent.bottom
            top: refreshFailure.visible ? refreshFailure.bottom : parent.top
        }
        visible: root.board.canvasState === BoardViewModel.Board

        ListView {
            id: columnsList
            objectName: "columnsList"
            anchors.fill: parent
            orientation: ListView.Horizontal
            interactive: false
            spacing: 12
            leftMargin: 16
            rightMargin: 16
            topMargin: 16
            bottomMargin: 16
            model: root.board.columnsModel
            // The board is one stop of Tab; the arrows move between its
            // cards and lane headers.
            activeFocusOnTab: true
            keyNavigationEnabled: false
            onActiveFocusChanged: {
                if (activeFocus)
                    root.settleKeyboard()
            }
            Keys.onPressed: (event) => {
                event.accepted = false
                if (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))
                    return
                switch (event.key) {
                case Qt.Key_Up: root.moveKeyboardVertically(-1); break
                case Qt.Key_Down: root.moveKeyboardVertically(1); break
                case Qt.Key_Left: root.moveKeyboardSideways(-1); break
                case Qt.Key_Right: root.moveKeyboardSideways(1); break
                case Qt.Key_Return:
                case Qt.Key_Enter:
                case Qt.Key_Space: root.activateKeyboardRow(); break
                default: return
                }
                event.accepted = true
            }
            onWidthChanged: if (root.revealedKey !== "") Qt.callLater(root.revealNow) /* 6.4 qmllint: Qt.callLater unknown */ // qmllint disable type
            // Every column stays created: the column a card is dragged from
            // must live on when the board scrolls it out of view, or the
            // drag loses the mouse. A board has a handful of columns, each
            // with its own virtualised list of cards.
            cacheBuffer: 20000
            delegate: BoardColumnView {
                height: columnsList.height - 32
                board: root.board
                canvas: root
            }
        }

        // Sideways over the columns: a horizontal wheel or touchpad swipe,
        // and Shift with the wheel. Everything else (clicks, plain vertical
        // wheels for the columns' own lists) passes to what lies beneath.
        MouseArea {
            objectName: "sidewaysWheelArea"
            anchors.fill: columnsList
            acceptedButtons: Qt.NoButton
            onWheel: (wheel) => {
                const pixels = wheel.pixelDelta.x !== 0 || wheel.pixelDelta.y !== 0
                const dx = pixels ? wheel.pixelDelta.x : wheel.angleDelta.x / 2
                const dy = pixels ? wheel.pixelDelta.y : wheel.angleDelta.y / 2
                let sideways = 0
                if (wheel.modifiers & Qt.ShiftModifier)
                    sideways = dx !== 0 ? dx : dy
                else if (Math.abs(dx) > Math.abs(dy))
                    sideways = dx
                wheel.accepted = sideways !== 0 && scrollState.barVisible
                if (wheel.accepted)
                    scrollState.wheel(sideways, 0)
            }
        }

        BoardScrollBar {
            objectName: "boardScrollBar"
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            state: scrollState
        }
    }

    ColumnLayout {
        objectName: "loadingState"
        visible: root.board.canvasState === BoardViewModel.Loading
        anchors.centerIn: parent
        spacing: 16
        DelayedBusyIndicator { Layout.alignment: Qt.AlignHCenter; active: parent.visible; scale: 1.5 }
        PlainLabel { Layout.alignment: Qt.AlignHCenter; text: qsTr("Loading board..."); font.pixelSize: 15; font.weight: Font.DemiBold; color: Theme.secondaryText }
        // How far a long load has got, once its first page is in.
        // Read only while the loading view shows: a refresh under the board
        // moves the counts with every page, and a hidden label whose text
        // changes still has the whole window drawn again.
        PlainLabel {
            objectName: "loadProgress"
            readonly property bool shown: root.board.canvasState === BoardViewModel.Loading
            readonly property int loaded: shown ? root.board.loadedIssueCount : 0
            readonly property int expected: shown ? root.board.expectedIssueCount : -1
            visible: loaded > 0 || expected > 0
            Layout.alignment: Qt.AlignHCenter
            text: expected >= 0
                  ? qsTr("%1 of %Ln issues", "", expected).arg(loaded.toLocaleString(Qt.locale(), "f", 0))
                  : qsTr("%Ln issues", "", loaded)
            color: Theme.secondaryText
        }
    }

    ColumnLayout {
        objectName: "errorState"
        visible: root.board.canvasState === BoardViewModel.LoadError
        anchors.centerIn: parent
        width: Math.min(parent.width - 40, 480)
        spacing: 16
        SvgIcon { Layout.alignment: Qt.AlignHCenter; name: "exclamationmark.triangle"; width: 34; height: 34; color: Theme.danger }
        PlainLabel { Layout.alignment: Qt.AlignHCenter; text: qsTr("Failed to load board"); font.pixelSize: 15; font.weight: Font.DemiBold; color: Theme.text }
        PlainLabel {
            objectName: "errorText"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.board.error
            color: Theme.secondaryText
        }
        Button {
            objectName: "retryButton"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Retry")
            highlighted: true
            onClicked: root.board.startRefresh()
        }
    }

    ColumnLayout {
        objectName: "noMatchesState"
        visible: root.board.canvasState === BoardViewModel.NoMatchingIssues
        anchors.centerIn: parent
        spacing: 16
        SvgIcon { Layout.alignment: Qt.AlignHCenter; name: "magnifyingglass"; width: 34; height: 34; color: Theme.secondaryText }
        PlainLabel { Layout.alignment: Qt.AlignHCenter; text: qsTr("No matching issues"); font.pixelSize: 15; font.weight: Font.DemiBold; color: Theme.text }
        PlainLabel { Layout.alignment: Qt.AlignHCenter; text: qsTr("Try adjusting your filters or search terms."); color: Theme.secondaryText }
    }

    ColumnLayout {
        objectName: "noBoardState"
        visible: root.board.canvasState === BoardViewModel.NoBoardSelected
        anchors.centerIn: parent
        spacing: 16
        SvgIcon { Layout.alignment: Qt.AlignHCenter; name: "rectangle.3.group"; width: 34; height: 34; color: Theme.secondaryText }
        PlainLabel { Layout.alignment: Qt.AlignHCenter; text: qsTr("No board selected"); font.pixelSize: 15; font.weight: Font.DemiBold; color: Theme.text }
        PlainLabel { Layout.alignment: Qt.AlignHCenter; text: qsTr("Select a project and board from the sidebar to get started."); color: Theme.secondaryText }
    }

    Item {
        id: dragLayer
        anchors.fill: parent
        z: 10
        IssueCardDragPreview {
            id: dragPreview
            objectName: "dragPreview"
            property string payload: ""
            visible: false
            Drag.dragType: Drag.Internal
            Drag.keys: [BoardPresentation.issueDragKey]
            Drag.source: dragPreview
            Drag.hotSpot.x: width / 2
            Drag.hotSpot.y: height / 2
            Drag.supportedActions: Qt.MoveAction
        }
    }

    Connections {
        target: root.board
        function onMoveErrorChanged() {
            if (root.board.hasMoveError)
                moveAlert.ensure().open()
            else if (moveAlert.item)
                moveAlert.item.close() /* 6.4 qmllint: Loader.item is a QObject */ // qmllint disable type
        }
    }

    // The menu and the alert are made after the board's first frame, or
    // when first asked for. The board is the view's for its whole life.
    DeferredLoader {
        id: cardMenu
        anchors.fill: parent
        file: Qt.resolvedUrl("IssueCardContextMenu.qml")
        properties: ({ objectName: "cardMenu", board: root.board })
    }
    Connections {
        target: cardMenu.item
        function onCopyLinkRequested(key) { root.copyLink(key) }
    }

    DeferredLoader {
        id: moveAlert
        anchors.fill: parent
        file: Qt.resolvedUrl("MoveAlertDialog.qml")
        properties: ({ board: root.board })
    }
}
