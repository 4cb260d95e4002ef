pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// The status, priority and issue-type pickers: a title, then a spinner while
// loading, the rows (the current one ticked), or a text for an empty list.
// A click reports the row; the owner closes the popover.
Popup {
    id: root
    required property string title
    // The rows: the options, each ticked when its id is currentId; or, in
    // the status picker, the transitions, each with its status's colour and
    // ticked when the status it leads to is currentId.
    property list<optionValue> options
    property list<detailTransition> transitions
    property bool listsTransitions: false
    // The icon of an option row: "issueType", "priority" or "" for none.
    property string picture: ""
    required property string currentId
    required property bool isLoading
    property string emptyText: ""
    // The most the popover grows to; a short list takes only its rows.
    property real maximumHeight: 250
    signal chosen(string id)

    readonly property int rowCount: root.listsTransitions ? root.transitions.length : root.options.length
    // A row's values; a delegate whose row has just gone reads empty ones
    // (the lists' lengths are read here, as rowCount may not follow yet).
    function hasRow(row) {
        return row >= 0 && row < (root.listsTransitions ? root.transitions.length : root.options.length)
    }
    function rowId(row) {
        if (!root.hasRow(row))
            return ""
        return root.listsTransitions ? root.transitions[row].id : root.options[row].id
    }
    function rowText(row) {
        if (!root.hasRow(row))
            return ""
        return root.listsTransitions ? root.transitions[row].to.name : root.options[row].name
    }
    // The id compared with currentId.
    function rowCheckId(row) {
        if (!root.hasRow(row))
            return ""
        return root.listsTransitions ? root.transitions[row].to.id : root.options[row].id
    }
    // A colour name, or "" for none.
    function rowDot(row) {
        if (!root.hasRow(row) || !root.listsTransitions)
            return ""
        return DetailText.statusColor(root.transitions[row].to.category)
    }
    function rowIconUrl(row) {
        if (!root.hasRow(row) || root.listsTransitions)
            return ""
        return root.options[row].iconUrl
    }

    height: Math.min(root.maximumHeight, root.implicitHeight)

    // Opened and closed by the owner's flag.
    required property bool shown
    onShownChanged: shown ? open() : close()
    Component.onCompleted: if (shown) open()
    // A tooltip of the control it opened from would stay drawn over it.
    // The current value is lit, so that Down moves on from it and Return
    // keeps it.
    onAboutToShow: {
        root.contentItem.ToolTip.toolTip.close()
        pickerList.lightCurrent()
    }
    // The row of the current value, or -1.
    function currentRow() {
        if (root.currentId === "" || root.isLoading)
            return -1
        for (let i = 0; i < root.rowCount; ++i) {
            if (root.rowCheckId(i) === root.currentId)
                return i
        }
        return -1
    }

    padding: 0
    modal: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
    background: Rectangle {
        color: Theme.surface
        border.color: Theme.border
        radius: Theme.radius
    }

    contentItem: ColumnLayout {
        spacing: 0
        Label {
            text: root.title
            font.bold: true
            color: Theme.text
            padding: 8
            Layout.alignment: Qt.AlignHCenter
        }
        Rectangle {
            color: Theme.separator
            implicitHeight: 1
            Layout.fillWidth: true
        }
        DelayedBusyIndicator {
            visible: root.isLoading
            active: visible
            Layout.alignment: Qt.AlignCenter
            Layout.fillHeight: true
        }
        Label {
            visible: !root.isLoading && root.rowCount === 0 && root.emptyText !== ""
            text: root.emptyText
            color: Theme.secondaryText
            padding: 12
            Layout.alignment: Qt.AlignCenter
            Layout.fillHeight: true
        }
        ListView {
            id: pickerList
            objectName: "pickerList"
            visible: !root.isLoading && root.rowCount > 0
            clip: true
            model: root.isLoading ? 0 : root.rowCount
            implicitHeight: contentHeight
            Layout.fillWidth: true
            Layout.fillHeight: true
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            // The keyboard: Up and Down light a row, Return or Space chooses it.
            focus: true
            keyNavigationEnabled: true
            currentIndex: -1
            // A list set while the popover shows (its rows have loaded)
            // would light its first row: the current one is lit instead.
            function lightCurrent() {
                pickerList.currentIndex = root.currentRow()
                // Once the rows are laid out (at the next polish), in view.
                Qt.callLater(pickerList.showCurrent) /* 6.4 qmllint: Qt.callLater unknown */ // qmllint disable type
            }
            function showCurrent() {
                if (pickerList.currentIndex >= 0)
                    pickerList.positionViewAtIndex(pickerList.currentIndex, ListView.Contain)
            }
            onCountChanged: lightCurrent()
            Keys.onPressed: (event) => {
                event.accepted = (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space)
                    && currentIndex >= 0 && currentIndex < root.rowCount
                if (event.accepted)
                    root.chosen(root.rowId(currentIndex))
            }
            delegate: ItemDelegate {
                id: row
                required property int index
                readonly property string dot: root.rowDot(row.index)
                width: ListView.view.width
                text: root.rowText(row.index)
                highlighted: ListView.isCurrentItem
                padding: 6
                leftPadding: 12
                rightPadding: 12
                onClicked: root.chosen(root.rowId(row.index))
                // The lit row in the app's colours: its text and the tick of
                // the current value read on it in either look (the style's
                // highlight leaves the accent-coloured tick all but unseen).
                background: Rectangle {
                    objectName: "pickerRowBackground"
                    implicitHeight: 28
                    color: row.highlighted || row.down ? Theme.selection
                         : row.hovered ? Theme.surfaceHover : "transparent"
                }
                contentItem: RowLayout {
                    spacing: 8
                    Rectangle {
                        visible: row.dot !== ""
                        implicitWidth: 8
                        implicitHeight: 8
                        radius: 4
                        color: DetailPalette.color(row.dot)
                    }
                    FieldIconView {
                        objectName: "pickerIcon"
                        visible: root.picture === "issueType"
                        present: true
                        name: row.text
                        iconUrl: visible ? root.rowIconUrl(row.index) : ""
                        size: 16
                    }
                    FieldIconView {
                        objectName: "pickerIcon"
                        visible: root.picture === "priority"
                        kind: FieldIconView.Priority
                        present: true
                        name: row.text
                        iconUrl: visible ? root.rowIconUrl(row.index) : ""
                        size: 16
                    }
                    PlainLabel {
                        text: row.text
                        color: Theme.text
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                    SvgIcon {
                        objectName: "pickerCheckmark"
                        visible: root.currentId !== "" && root.rowCheckId(row.index) === root.currentId
                        name: "checkmark"
                        color: Theme.accent
                    }
                }
            }
        }
    }
}
