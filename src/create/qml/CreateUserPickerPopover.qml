pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// The list inside a user popover of the create form: a search field, an
// "Unassigned" row and the users (assignable users while the search text is
// empty, else the search results, or a line with Retry when that search
// failed). Reports choices; loads nothing itself.
Item {
    id: popover

    property var users: []
    property bool isLoading: false
    property string searchQuery: ""
    property var searchResults: []
    property string currentAccountId: ""
    property bool searchFailed: false

    signal userSelected(string accountId)
    signal unassigned()
    signal searched(string text)
    signal retryRequested()

    implicitWidth: 220
    implicitHeight: 200

    readonly property var shownUsers: popover.searchQuery === "" ? popover.users : popover.searchResults
    readonly property bool showsSearchFailure: popover.searchFailed && popover.searchQuery !== ""

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TextField {
            id: search
            objectName: "userSearchField"
            Layout.fillWidth: true
            Layout.margins: 8
            placeholderText: qsTr("Search users...")
            text: popover.searchQuery
            onTextEdited: popover.searched(text)
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.separator }
        CreatePickerRow {
            Layout.fillWidth: true
            rowPadding: 8
            iconName: "person.slash"
            text: qsTr("Unassigned")
            checked: popover.currentAccountId === ""
            onClicked: popover.unassigned()
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.separator }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            BusyIndicator {
                anchors.centerIn: parent
                visible: popover.isLoading
                running: visible
            }
            RowLayout {
                objectName: "userSearchFailure"
                visible: popover.showsSearchFailure
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.margins: 8
                y: 8
                PlainLabel {
                    text: qsTr("Couldn't search users")
                    color: Theme.secondaryText
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Button {
                    objectName: "retryUserSearchButton"
                    text: qsTr("Retry")
                    onClicked: popover.retryRequested()
                }
            }
            ListView {
                id: list
                objectName: "userList"
                anchors.fill: parent
                visible: !popover.isLoading && !popover.showsSearchFailure
                clip: true
                model: popover.shownUsers
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
                delegate: CreatePickerRow {
                    required property var modelData
                    width: ListView.view.width
                    text: modelData.displayName
                    user: modelData
                    checked: popover.currentAccountId !== "" && modelData.accountId === popover.currentAccountId
                    onClicked: popover.userSelected(modelData.accountId)
                }
            }
        }
    }
}
