import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// Not "pragma ComponentBehavior: Bound": Qt 6.4 refuses to create the
// inline components of its Loaders under it.

// One column of the board: its name and count coloured by its limits, then
// a virtualised list of its rows (lane headers and cards). The column takes
// the pointer and the drops for all of its cards: one area finds the card
// under the pointer (a click selects it, a right click opens its menu, a
// press moved further than 6 px drags it), and one drop area shows the
// insertion line before or after the card under a dragged one (its upper or
// lower half) and drops there, or on the column anywhere else.
Rectangle {
    id: root

    required property BoardViewModel board
    required property Item canvas
    required property string columnId
    required property string name
    required property var minLimit
    required property var maxLimit
    required property int issueCount
    required property BoardColumnRowsModel cards

    readonly property boardCardDisplay display: board.cardDisplay
    readonly property real s: display.fontScale
    function px(n) { return Math.max(1, Math.round(n * root.s)) }

    // The card row under a point of the list (in the list's own
    // coordinates), or null: a lane header, the space between cards,
    // outside the list. Called for every move of the pointer or of a
    // dragged card, so it maps no points itself.
    function cardRowAt(x, y) {
        if (!rows.visible || x < 0 || y < 0 || x >= rows.width || y >= rows.height)
            return null
        const row = rows.itemAt(x + rows.contentX, y + rows.contentY)
        return row && !row.isHeader ? row : null
    }

    // The one insertion line of this column's list: the card row it goes
    // with and on which side.
    property Item insertionRow: null
    property bool insertionBefore: true
    // Where a card dragged to this point of the drop area would go: beside
    // any card of the column, of its own lane or another (the card keeps its
    // lane; its rank is set against the card it is dropped on).
    function updateInsertion(x, y) {
        const p = rows.mapFromItem(columnDrop, x, y)
        const row = cardRowAt(p.x, p.y)
        insertionBefore = row ? BoardPresentation.isBefore(p.y + rows.contentY - row.y, row.height) : true
        insertionRow = row
    }
    function clearInsertion() { insertionRow = null }

    readonly property int limitState: BoardPresentation.limitStateOf(issueCount, minLimit, maxLimit)
    readonly property color limitColor: limitState === BoardPresentation.Over ? BoardPresentation.color("red", Theme.dark)
                                      : limitState === BoardPresentation.Under ? BoardPresentation.color("orange", Theme.dark)
                                      : BoardPresentation.color("gray", Theme.dark)
    // A card over the column's free part (not over one of its cards).
    readonly property bool isTargeted: columnDrop.containsDrag && insertionRow === null
    readonly property alias list: rows
    // The board's keyboard is on this column (on its list's current row).
    readonly property bool hasKeyboard: ListView.isCurrentItem && ListView.view !== null && ListView.view.activeFocus

    // A column builds its cards once it first comes into the board's view,
    // and keeps them from then on: the board's first frame builds only the
    // columns on screen, and a card dragged from a column that scrolls out
    // of view lives on.
    readonly property bool nearView: {
        const view = ListView.view
        return !view || (x + width > view.contentX && x < view.contentX + view.width)
    }
    property bool populated: false
    onNearViewChanged: if (nearView) populated = true
    Component.onCompleted: if (nearView) populated = true

    width: Math.round(280 * s)
    radius: 8
    color: isTargeted ? Qt.tint(Theme.columnBackground, Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.1))
                      : Theme.columnBackground
    border.width: isTargeted ? 2 : 1
    border.color: isTargeted ? Theme.accent
                             : Qt.rgba(limitColor.r, limitColor.g, limitColor.b, limitState === BoardPresentation.Normal ? 0.2 : 0.5)

    DropArea {
        id: columnDrop
        anchors.fill: parent
        keys: [BoardPresentation.issueDragKey]
        onEntered: (drag) => root.updateInsertion(drag.x, drag.y)
        onPositionChanged: (drag) => root.updateInsertion(drag.x, drag.y)
        onExited: root.clearInsertion()
        onDropped: (drop) => {
            const payload = drop.source ? drop.source.payload : ""
            const board = root.board
            const columnId = root.columnId
            root.updateInsertion(drop.x, drop.y)
            const key = root.insertionRow ? root.insertionRow.card.key : ""
            const before = root.insertionBefore
            root.clearInsertion()
            drop.accept(Qt.MoveAction)
            // After the drop handler: the change may recycle the card's delegate.
            if (key !== "") {
                Qt.callLater(() => board.dropOnCard(payload, key, columnId, before))
            } else {
                Qt.callLater(() => board.dropOnColumn(payload, columnId))
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 1
        spacing: 0

        RowLayout {
            objectName: "columnHeader"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 10
            Layout.bottomMargin: 10
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: root.name
                font.pixelSize: root.px(15)
                font.weight: Font.DemiBold
                color: Theme.text
                elide: Text.ElideRight
            }
            Rectangle {
                objectName: "limitBadge"
                readonly property int limitState: root.limitState
                implicitWidth: countLabel.implicitWidth + 16
                implicitHeight: countLabel.implicitHeight + 8
                radius: 10
                color: Qt.rgba(root.limitColor.r, root.limitColor.g, root.limitColor.b,
                               root.limitState === BoardPresentation.Normal ? 0.15 : 0.2)
                Text {
                    textFormat: Text.PlainText
                    id: countLabel
                    objectName: "columnCount"
                    anchors.centerIn: parent
                    text: String(root.issueCount)
                    font.pixelSize: root.px(11)
                    font.weight: Font.Medium
                    color: root.limitState === BoardPresentation.Normal ? Theme.secondaryText : root.limitColor
                }
            }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: Theme.separator }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Column {
                objectName: "emptyColumn"
                visible: root.issueCount === 0
                anchors.horizontalCenter: parent.horizontalCenter
                y: 24
                spacing: 8
                SvgIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "tray"; width: 22; height: 22; color: Theme.tertiaryText }
                Text { textFormat: Text.PlainText; text: qsTr("No issues"); font.pixelSize: 11; color: Theme.tertiaryText }
            }

            ListView {
                id: rows
                objectName: "columnRows"
                anchors.fill: parent
                visible: root.issueCount > 0
                clip: true
                reuseItems: true
                // A few cards beyond each end: scrolling has its next card
                // ready, while the board's first frame builds little more
                // than the cards in view.
                cacheBuffer: 0
                spacing: 8
                topMargin: 12
                bottomMargin: 12
                leftMargin: 12
                rightMargin: 12
                boundsBehavior: Flickable.StopAtBounds
                // A list whose cards all fit takes no press: a click on the
                // column's empty part then reaches the board, which
                // deselects (a flickable list would take the press).
                interactive: contentHeight + topMargin + bottomMargin > height
                model: root.populated ? root.cards : null
                // Shows where the list stands while it scrolls.
                ScrollIndicator.vertical: ScrollIndicator {
                    objectName: "columnScrollIndicator"
                }
                // The insertion line, above or below its card.
                Rectangle {
                    objectName: "insertionLine"
                    parent: rows.contentItem
                    readonly property Item row: root.insertionRow
                    visible: row !== null
                    z: 1
                    x: row ? row.x + 4 : 0
                    width: row ? row.width - 8 : 0
                    height: 3
                    radius: 1.5
                    y: !row ? 0 : root.insertionBefore ? row.y - 5.5 - 1.5 : row.y + row.height + 5.5 - 1.5
                    color: Theme.accent
                }
                delegate: Item {
                    id: rowItem
                    required property int index
                    required property string rowType
                    required property string laneId
                    required property string laneName
                    required property string laneColor
                    required property bool laneHasColor
                    required property int laneIssueCount
                    required property bool laneCollapsed
                    required property bool laneSpacedAbove
                    required property boardCard card

                    readonly property bool isHeader: rowType === "header"
                    readonly property bool hasKeyboard: root.hasKeyboard && ListView.isCurrentItem
                    width: rows.width - 24
                    // The size follows the row's data alone, never its
                    // index: the list takes the rows that arrive or leave in
                    // at its next layout, while the index of a row changes
                    // (to -1 for one removed) as the change is made; a size
                    // changed in between makes Qt 6.4's list lose track of
                    // its delegates, which then stay drawn where rows were.
                    height: isHeader ? header.implicitHeight + (laneSpacedAbove ? 4 : 0) : issueCard.implicitHeight

                    // Only header rows build a header (most rows are cards).
                    Loader {
                        id: header
                        active: rowItem.isHeader
                        visible: active
                        width: parent.width
                        anchors.bottom: parent.bottom
                        sourceComponent: SwimlaneSectionView {
                            board: root.board
                            laneId: rowItem.laneId
                            laneName: rowItem.laneName
                            laneColor: rowItem.laneColor
                            laneHasColor: rowItem.laneHasColor
                            laneIssueCount: rowItem.laneIssueCount
                            laneCollapsed: rowItem.laneCollapsed
                            hasKeyboard: rowItem.hasKeyboard
                            s: root.s
                        }
                    }
                    ReorderableIssueCard {
                        id: issueCard
                        visible: !rowItem.isHeader
                        enabled: visible
                        width: parent.width
                        height: parent.height
                        card: rowItem.card
                        display: root.display
                        board: root.board
                        hasKeyboard: rowItem.hasKeyboard && !rowItem.isHeader
                    }
                }
            }

            // The pointer over the cards of the list. A press anywhere else
            // (a lane header, between cards) goes on to what lies beneath:
            // the header, the list, the board.
            MouseArea {
                id: cardPointer
                objectName: "cardPointer"
                anchors.fill: rows
                enabled: rows.visible
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                hoverEnabled: true
                preventStealing: true
                // It lies exactly over the list: its points are the list's.
                cursorShape: containsMouse && root.cardRowAt(mouseX, mouseY) ? Qt.PointingHandCursor : Qt.ArrowCursor
                property Item pressedRow: null
                property boardCard pressedCard  // as it was at the press
                property point pressPoint
                property bool dragging: false

                onPressed: (event) => {
                    pressedRow = root.cardRowAt(event.x, event.y)
                    if (!pressedRow) {
                        event.accepted = false
                        return
                    }
                    pressedCard = pressedRow.card
                    pressPoint = Qt.point(event.x, event.y)
                    dragging = false
                }
                onPositionChanged: (event) => {
                    if (!pressed || !(event.buttons & Qt.LeftButton))
                        return
                    const scene = mapToItem(null, event.x, event.y)
                    if (!dragging && Math.abs(event.x - pressPoint.x) + Math.abs(event.y - pressPoint.y) > 6) {
                        dragging = true
                        root.canvas.beginDrag(pressedCard, root.columnId, scene.x, scene.y)
                    }
                    if (dragging)
                        root.canvas.moveDrag(scene.x, scene.y)
                }
                onReleased: (event) => {
                    if (dragging) {
                        dragging = false
                        root.canvas.endDrag()
                    }
                }
                onCanceled: {
                    if (dragging) {
                        dragging = false
                        root.canvas.cancelDrag() /* 6.4 qmllint: canvas is only an Item */ // qmllint disable type
                    }
                }
                // A click counts on the card that took the press, released on it.
                onClicked: (event) => {
                    const row = pressedRow
                    if (!row || row.isHeader)
                        return
                    const p = row.mapFromItem(cardPointer, event.x, event.y)
                    if (!row.contains(p))
                        return
                    if (event.button === Qt.RightButton) {
                        root.canvas.openCardMenu(row, p.x, p.y, row.card.key, root.cards, row.index)
                    } else {
                        root.board.selectedIssueKey = row.card.key
                        // The keyboard follows the click to the card: Esc
                        // then closes the panel and leaves it there, where
                        // the arrows go on.
                        root.canvas.takeKeyboard(row.card.key)
                    }
                }
            }
        }
    }

    // Edge autoscroll while a card is dragged near the list's top or bottom.
    Timer {
        interval: 16
        repeat: true
        running: root.canvas.dragActive && rows.visible /* 6.4 qmllint: canvas is only an Item */ // qmllint disable type
        onTriggered: {
            const p = rows.mapFromItem(null, root.canvas.dragSceneX, root.canvas.dragSceneY)
            if (p.x < 0 || p.x > rows.width || p.y < -24 || p.y > rows.height + 24)
                return
            const edge = 48
            let step = 0
            if (p.y < edge)
                step = -Math.ceil((edge - p.y) / 4)
            else if (p.y > rows.height - edge)
                step = Math.ceil((p.y - (rows.height - edge)) / 4)
            if (step === 0)
                return
            const top = rows.originY - rows.topMargin
            const bottom = Math.max(top, rows.originY + rows.contentHeight + rows.bottomMargin - rows.height)
            rows.contentY = Math.max(top, Math.min(bottom, rows.contentY + step))
            // The cards moved under the dragged one.
            if (columnDrop.containsDrag)
                root.updateInsertion(columnDrop.drag.x, columnDrop.drag.y)
        }
    }
}
