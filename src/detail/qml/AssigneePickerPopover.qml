pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// Picks the assignee: a search field (each change asks for a search, the
// text it opens with does not), "Unassigned", then the assignable users or,
// while a search text is typed, the search results (or, when that search
// failed, a line saying so with Retry).
Popup {
    id: root
    required property var users
    required property var searchResults
    required property bool isLoading
    required property string searchQuery
    required property string currentAccountId
    property bool searchFailed: false
    signal userChosen(string accountId)
    signal unassignChosen()
    signal searchRequested(string query)
    signal retryRequested()

    readonly property bool showsSearchFailure: root.searchFailed && search.text !== ""

    width: 220
    height: 200
    // Opened and closed by the owner's flag.
    required property bool shown
    onShownChanged: shown ? open() : close()
    Component.onCompleted: if (shown) open()

    padding: 0
    focus: true
    // A press on the owner's button does not close it: the button's click
    // does, so a second click closes the popover instead of reopening it.
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
    onOpened: search.forceActiveFocus()
    background: Rectangle {
        color: Theme.surface
        border.color: Theme.border
        radius: Theme.radius
    }

    contentItem: ColumnLayout {
        spacing: 0
        TextField {
            id: search
            objectName: "assigneeSearch"
            placeholderText: qsTr("Search users...")
            Layout.fillWidth: true
            Layout.margins: 8
            Component.onCompleted: text = root.searchQuery
            onTextEdited: root.searchRequested(text)
        }
        Rectangle { color: Theme.separator; implicitHeight: 1; Layout.fillWidth: true }
        ItemDelegate {
            objectName: "unassignRow"
            Layout.fillWidth: true
            leftPadding: 12
            rightPadding: 12
            onClicked: root.unassignChosen()
            contentItem: RowLayout {
                spacing: 8
                SvgIcon { name: "person.slash"; color: Theme.secondaryText; implicitWidth: 20; implicitHeight: 20 }
                Label { text: qsTr("Unassigned"); color: Theme.text; Layout.fillWidth: true }
                SvgIcon { visible: root.currentAccountId === ""; name: "checkmark"; color: Theme.accent }
            }
        }
        Rectangle { color: Theme.separator; implicitHeight: 1; Layout.fillWidth: true }
        BusyIndicator {
            visible: root.isLoading
            running: visible
            Layout.alignment: Qt.AlignCenter
            Layout.fillHeight: true
        }
        RowLayout {
            objectName: "userSearchFailure"
            visible: root.showsSearchFailure
            Layout.fillWidth: true
            Layout.margins: 8
            Layout.alignment: Qt.AlignTop
            PlainLabel {
                text: qsTr("Couldn't search users")
                color: Theme.secondaryText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Button {
                objectName: "retryUserSearchButton"
                text: qsTr("Retry")
                onClicked: root.retryRequested()
            }
        }
        Item { visible: root.showsSearchFailure; Layout.fillHeight: true }
        ListView {
            objectName: "userList"
            visible: !root.isLoading && !root.showsSearchFailure
            clip: true
            model: search.text === "" ? root.users : root.searchResults
            Layout.fillWidth: true
            Layout.fillHeight: true
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            delegate: ItemDelegate {
                id: userRow
                required property var modelData
                width: ListView.view.width
                leftPadding: 12
                rightPadding: 12
                padding: 6
                onClicked: root.userChosen(userRow.modelData.accountId)
                contentItem: RowLayout {
                    spacing: 8
                    DetailAvatarView { user: userRow.modelData; size: 20 }
                    PlainLabel {
                        text: userRow.modelData.displayName
                        color: Theme.text
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                    SvgIcon {
                        visible: userRow.modelData.accountId === root.currentAccountId
                        name: "checkmark"
                        color: Theme.accent
                    }
                }
            }
        }
    }
}
