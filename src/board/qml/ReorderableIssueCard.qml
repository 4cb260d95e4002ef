pragma ComponentBehavior: Bound
import QtQuick
import Tavolin

// A card in a column list: selection by click, the context menu, the start
// of a drag, and the drop target for dragged cards with the insertion line
// above or below (upper half: before; lower half: after).
Item {
    id: root

    required property var card     // BoardCard
    required property var display  // BoardCardDisplay
    required property BoardViewModel board
    required property Item canvas   // KanbanBoardView
    // Called from handlers only: bindings never read it, since the column
    // goes before the cards it holds when it is destroyed.
    required property Item column   // BoardColumnView
    required property string columnId
    required property int rowIndex
    // The column's insertion line, as the column hands it down.
    required property string insertionKey
    required property bool insertionBefore

    readonly property string issueKey: card ? card.key : ""
    readonly property bool lineAbove: insertionKey === issueKey && insertionBefore
    readonly property bool lineBelow: insertionKey === issueKey && !insertionBefore

    objectName: "card-" + issueKey
    implicitHeight: cardView.implicitHeight

    IssueCardView {
        id: cardView
        anchors.fill: parent
        card: root.card
        display: root.display
        isSelected: root.board.selectedIssueKey === root.issueKey
        isDragging: root.board.draggingIssueKey === root.issueKey
    }

    // The insertion line, above or below the card.
    Rectangle {
        objectName: "insertionLine"
        visible: root.lineAbove || root.lineBelow
        x: 4
        width: root.width - 8
        height: 3
        radius: 1.5
        y: root.lineAbove ? -5.5 - 1.5 : root.height + 5.5 - 1.5
        color: Theme.accent
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        cursorShape: Qt.PointingHandCursor
        preventStealing: true
        property point pressPoint
        property bool dragging: false

        onPressed: (event) => {
            pressPoint = Qt.point(event.x, event.y)
            dragging = false
        }
        onPositionChanged: (event) => {
            if (!(event.buttons & Qt.LeftButton))
                return
            const scene = mapToItem(null, event.x, event.y)
            if (!dragging && Math.abs(event.x - pressPoint.x) + Math.abs(event.y - pressPoint.y) > 6) {
                dragging = true
                root.canvas.beginDrag(root.card, root.columnId, scene.x, scene.y)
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
                root.canvas.cancelDrag()
            }
        }
        onClicked: (event) => {
            if (event.button === Qt.RightButton)
                root.canvas.openCardMenu(root, event.x, event.y, root.issueKey, root.column.cards, root.rowIndex)
            else
                root.board.selectedIssueKey = root.issueKey
        }
    }

    DropArea {
        anchors.fill: parent
        keys: [BoardPresentation.issueDragKey]
        onEntered: (drag) => root.column.setInsertion(root.issueKey, BoardPresentation.isBefore(drag.y, root.height))
        onPositionChanged: (drag) => root.column.setInsertion(root.issueKey, BoardPresentation.isBefore(drag.y, root.height))
        onExited: root.column.clearInsertionFor(root.issueKey)
        onDropped: (drop) => {
            const before = BoardPresentation.isBefore(drop.y, root.height)
            root.column.clearInsertion()
            const payload = drop.source ? drop.source.payload : ""
            drop.accept(Qt.MoveAction)
            const board = root.board
            const key = root.issueKey
            const columnId = root.columnId
            // After the drop handler: the change may recycle this delegate.
            Qt.callLater(() => board.dropOnCard(payload, key, columnId, before))
        }
    }
}
