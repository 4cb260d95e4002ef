pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// The content of a user popover, the same in the detail panel and the create
// form: a search field (each change asks for a search, the text it opens
// with does not), "Unassigned", then the assignable users or, while a search
// text is typed, the search results (when the assignable users or that
// search failed to load, a line saying so with Retry instead). It reports
// choices; it loads, saves and closes nothing itself.
Item {
    id: root

    // In the caller's order.
    property list<userValue> users
    property list<userValue> searchResults
    property bool isLoading: false
    property string searchQuery: ""
    // The account id of the current value; empty for none.
    property string currentAccountId: ""
    property bool searchFailed: false
    // The assignable users failed to load (not an empty list).
    property bool usersFailed: false
    // Whether "Unassigned" is offered (not for a field that needs a user).
    property bool offersUnassigned: true

    signal userChosen(string accountId)
    signal unassignChosen()
    signal searchRequested(string query)
    signal retryRequested()
    // Asks for the assignable users again after a failed load.
    signal reloadRequested()

    // Gives the search field the keys (the owner calls it once shown).
    function focusSearch() { search.forceActiveFocus() }

    readonly property bool showsSearchFailure: root.searchFailed && search.text !== ""
    readonly property bool showsUsersFailure: root.usersFailed && search.text === ""

    implicitWidth: 220
    implicitHeight: 200

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TextField {
            id: search
            objectName: "assigneeSearch"
            placeholderText: qsTr("Search users...")
            text: root.searchQuery
            Layout.fillWidth: true
            Layout.margins: 8
            onTextEdited: root.searchRequested(text)
        }
        Rectangle { color: Theme.separator; implicitHeight: 1; Layout.fillWidth: true }
        ItemDelegate {
            objectName: "unassignRow"
            visible: root.offersUnassigned
            Layout.fillWidth: true
            leftPadding: 12
            rightPadding: 12
            topPadding: 8
            bottomPadding: 8
            onClicked: root.unassignChosen()
            contentItem: RowLayout {
                spacing: 8
                SvgIcon { name: "person.slash"; color: Theme.secondaryText; implicitWidth: 20; implicitHeight: 20 }
                Label { text: qsTr("Unassigned"); color: Theme.text; Layout.fillWidth: true }
                SvgIcon { visible: root.currentAccountId === ""; name: "checkmark"; color: Theme.accent }
            }
        }
        Rectangle { visible: root.offersUnassigned; color: Theme.separator; implicitHeight: 1; Layout.fillWidth: true }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            BusyIndicator {
                anchors.centerIn: parent
                visible: root.isLoading
                running: visible
            }
            RowLayout {
                objectName: "userSearchFailure"
                visible: root.showsSearchFailure && !root.isLoading
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 8 }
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
            RowLayout {
                objectName: "userListFailure"
                visible: root.showsUsersFailure && !root.isLoading
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 8 }
                PlainLabel {
                    text: qsTr("Couldn't load users")
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Button {
                    objectName: "retryUserListButton"
                    text: qsTr("Retry")
                    onClicked: root.reloadRequested()
                }
            }
            ListView {
                objectName: "userList"
                anchors.fill: parent
                visible: !root.isLoading && !root.showsSearchFailure && !root.showsUsersFailure
                clip: true
                model: search.text === "" ? root.users : root.searchResults
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
                delegate: ItemDelegate {
                    id: userRow
                    required property userValue modelData
                    width: ListView.view.width
                    leftPadding: 12
                    rightPadding: 12
                    topPadding: 6
                    bottomPadding: 6
                    onClicked: root.userChosen(userRow.modelData.accountId)
                    contentItem: RowLayout {
                        spacing: 8
                        AvatarView {
                            size: 20
                            hasUser: true
                            displayName: userRow.modelData.displayName
                            avatarUrl: userRow.modelData.avatarUrl
                        }
                        PlainLabel {
                            text: userRow.modelData.displayName
                            color: Theme.text
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            Layout.fillWidth: true
                        }
                        SvgIcon {
                            visible: root.currentAccountId !== "" && userRow.modelData.accountId === root.currentAccountId
                            name: "checkmark"
                            color: Theme.accent
                        }
                    }
                }
            }
        }
    }
}
