pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tavolin

// The one context menu of the board's cards, told which card it is for when
// it opens: moves within the card's lane, status changes by the issue's
// transitions (fetched on every opening), and copying the issue's link.
Menu {
    id: root

    required property BoardViewModel board
    property bool canCopyLink: true

    property string issueKey: ""
    property bool isFirstInGroup: true
    property bool isLastInGroup: true
    property bool isLoadingTransitions: false
    property var transitions: []

    signal copyLinkRequested(string issueKey)

    // Opens the menu for one card at a point of `parentItem`.
    function openFor(parentItem, x, y, key, first, last) {
        issueKey = key
        isFirstInGroup = first
        isLastInGroup = last
        const wantsMove = !(first && last)
        if (wantsMove && moveMenuIndex() < 0)
            insertMenu(0, moveMenu)
        else if (!wantsMove && moveMenuIndex() >= 0)
            takeMenu(moveMenuIndex())
        transitions = []
        isLoadingTransitions = true
        board.requestTransitions(key)
        popup(parentItem, x, y)
    }

    // The move entries shown for the current card, in menu order.
    function moveEntryNames() {
        if (moveMenuIndex() < 0)
            return []
        const names = []
        for (let i = 0; i < moveMenu.count; ++i) {
            const item = moveMenu.itemAt(i)
            if (item && item.shown)
                names.push(item.objectName)
        }
        return names
    }

    function moveMenuIndex() {
        for (let i = 0; i < count; ++i) {
            if (menuAt(i) === moveMenu)
                return i
        }
        return -1
    }

    Connections {
        target: root.board
        function onTransitionsLoaded(key, list) {
            if (key !== root.issueKey)
                return
            root.transitions = list
            root.isLoadingTransitions = false
        }
    }

    Menu {
        id: moveMenu
        objectName: "moveMenu"
        title: qsTr("Move work item")
        MenuItem {
            objectName: "moveTop"
            readonly property bool shown: !root.isFirstInGroup
            text: qsTr("To the top")
            visible: shown
            height: shown ? implicitHeight : 0
            onTriggered: root.board.rerankIssue(root.issueKey, MoveDirection.Top)
        }
        MenuItem {
            objectName: "moveUp"
            readonly property bool shown: !root.isFirstInGroup
            text: qsTr("Up")
            visible: shown
            height: shown ? implicitHeight : 0
            onTriggered: root.board.rerankIssue(root.issueKey, MoveDirection.Up)
        }
        MenuItem {
            objectName: "moveDown"
            readonly property bool shown: !root.isLastInGroup
            text: qsTr("Down")
            visible: shown
            height: shown ? implicitHeight : 0
            onTriggered: root.board.rerankIssue(root.issueKey, MoveDirection.Down)
        }
        MenuItem {
            objectName: "moveBottom"
            readonly property bool shown: !root.isLastInGroup
            text: qsTr("To the bottom")
            visible: shown
            height: shown ? implicitHeight : 0
            onTriggered: root.board.rerankIssue(root.issueKey, MoveDirection.Bottom)
        }
    }

    Menu {
        id: statusMenu
        objectName: "statusMenu"
        title: qsTr("Change status")
        MenuItem {
            objectName: "statusPlaceholder"
            enabled: false
            visible: root.isLoadingTransitions || root.transitions.length === 0
            height: visible ? implicitHeight : 0
            text: root.isLoadingTransitions ? qsTr("Loading\u2026") : qsTr("No available transitions")
        }
        Instantiator {
            model: root.isLoadingTransitions ? [] : root.transitions
            delegate: PlainMenuItem {
                required property boardTransitionOption modelData
                text: modelData.toStatusName
                onTriggered: root.board.changeStatusTo(root.issueKey, modelData.id)
            }
            onObjectAdded: (index, object) => statusMenu.insertItem(index + 1, object)
            onObjectRemoved: (index, object) => statusMenu.removeItem(object)
        }
    }

    MenuSeparator {
        visible: root.canCopyLink
        height: visible ? implicitHeight : 0
    }
    MenuItem {
        objectName: "copyLink"
        text: qsTr("Copy link")
        visible: root.canCopyLink
        height: visible ? implicitHeight : 0
        onTriggered: root.copyLinkRequested(root.issueKey)
    }
}
