import QtQuick
import QtQuick.Layouts
import Tavolin

// Not "pragma ComponentBehavior: Bound": Qt 6.4 refuses to create the
// inline components of its Loaders under it.

// One column of the board: its name and count coloured by its limits, then
// a virtualised list of its rows (lane headers and cards). The whole column
// takes cards dropped from other columns; drops on cards are the cards' own.
Rectangle {
    id: root

    required property BoardViewModel board
    required property Item canvas
    required property string columnId
    required property string name
    required property var minLimit
    required property var maxLimit
    required property int issueCount
    required property BoardColumnModel cards

    readonly property var display: board.cardDisplay
    readonly property real s: display.fontScale
    function px(n) { return Math.max(1, Math.round(n * root.s)) }

    // The one insertion line of this column's list.
    property string insertionKey: ""
    property bool insertionBefore: true
    function setInsertion(key, before) {
        insertionKey = key
        insertionBefore = before
    }
    function clearInsertionFor(key) {
        if (insertionKey === key)
            insertionKey = ""
    }
    function clearInsertion() { insertionKey = "" }

    readonly property int limitState: BoardPresentation.limitStateOf(issueCount, minLimit, maxLimit)
    readonly property color limitColor: limitState === BoardPresentation.Over ? BoardPresentation.color("red", Theme.dark)
                                      : limitState === BoardPresentation.Under ? BoardPresentation.color("orange", Theme.dark)
                                      : BoardPresentation.color("gray", Theme.dark)
    readonly property bool isTargeted: columnDrop.containsDrag
    readonly property alias list: rows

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
        onDropped: (drop) => {
            const payload = drop.source ? drop.source.payload : ""
            const board = root.board
            const columnId = root.columnId
            drop.accept(Qt.MoveAction)
            Qt.callLater(() => board.dropOnColumn(payload, columnId))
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
                    required property var card

                    readonly property bool isHeader: rowType === "header"
                    width: rows.width - 24
                    height: isHeader ? header.implicitHeight + (index > 0 ? 4 : 0) : issueCard.implicitHeight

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
                            s: root.s
                        }
                    }
                    ReorderableIssueCard {
                        id: issueCard
                        visible: !rowItem.isHeader
                        enabled: visible
                        width: parent.width
                        height: parent.height
                        // A row's roles arrive one by one: a header row may
                        // hand over its (absent) card before its type.
                        card: rowItem.isHeader || !rowItem.card ? root.placeholderCard : rowItem.card
                        display: root.display
                        board: root.board
                        canvas: root.canvas
                        column: root
                        columnId: root.columnId
                        insertionKey: root.insertionKey
                        insertionBefore: root.insertionBefore
                        rowIndex: rowItem.index
                    }
                }
            }
        }
    }

    // Edge autoscroll while a card is dragged near the list's top or bottom.
    Timer {
        interval: 16
        repeat: true
        running: root.canvas.dragActive && rows.visible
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
        }
    }

    readonly property var placeholderCard: ({ key: "", id: "", summary: "", statusId: "", hasIssueType: false,
        issueTypeName: "", issueTypeIconUrl: "", hasPriority: false, priorityName: "", priorityIconUrl: "",
        labels: [], fixVersions: "", hasEpic: false, epicKey: "", epicName: "", epicColor: "", storyPoints: "",
        dueDate: "", hasAssignee: false, assigneeName: "", assigneeAvatarUrl: "", extraFields: [] })
}
