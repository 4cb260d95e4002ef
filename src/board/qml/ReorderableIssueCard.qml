import QtQuick
import Tavolin

// Not "pragma ComponentBehavior: Bound": Qt 6.4 refuses to create the
// inline component of its Loader under it.

// A card in a column list. The column takes the pointer and the drops for
// all of its cards at once (selection, the context menu, the start of a
// drag, the insertion line), so a card only shows its issue.
Item {
    id: root

    required property boardCard card
    required property boardCardDisplay display
    required property BoardViewModel board

    readonly property string issueKey: card.key
    // The board's keyboard is on this card.
    property bool hasKeyboard: false
    // A move or rank change of this card awaits the site's reply.
    readonly property bool isPending:
        root.board.pendingIssueKeys.indexOf(root.issueKey) >= 0 /* 6.4 qmllint: no Array methods on C++ lists */ // qmllint disable type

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
    // Made only while the change waits: every card in view is made at each
    // load and scroll, and a note made hidden in each still laid its text
    // out (most of the time a card took to make).
    Loader {
        active: root.isPending
        // On the key's row, left of the priority icon.
        anchors { top: parent.top; right: parent.right; topMargin: 6; rightMargin: Math.round(34 * root.display.fontScale) }
        sourceComponent: PendingNote {
            objectName: "cardPending"
            pixelSize: Math.max(8, Math.round(10 * root.display.fontScale))
        }
    }
    FocusRing {
        shown: root.hasKeyboard
        radius: 10
    }
}
