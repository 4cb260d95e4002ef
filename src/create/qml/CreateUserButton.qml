import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// A user row of the create form: the chosen user (or "Unassigned") and a
// popover to choose another. The popover opens only through the button and
// shows the view model's shared user lists and search, starting with an
// empty search each time. A field that needs a user offers no "Unassigned".
AbstractButton {
    id: button
    objectName: "userButton"

    required property CreateIssueViewModel viewModel
    // {accountId, displayName, ...}, or {} for none.
    property userValue user
    // Whether this row's popover is the open one.
    property bool popoverOpen: false
    // Whether the field may be left without a user.
    property bool allowsNone: true

    signal opened()
    signal closed()
    signal userChosen(string accountId)
    signal userCleared()

    readonly property bool hasUser: button.user.accountId !== ""

    hoverEnabled: true
    implicitHeight: 32

    onClicked: {
        button.viewModel.userSearchQuery = ""
        button.opened()
        button.viewModel.startLoadAssignableUsers()
    }

    contentItem: RowLayout {
        spacing: 8
        CreateUserAvatar {
            user: button.user
            size: 24
        }
        Label {
            Layout.fillWidth: true
            text: button.hasUser ? button.user.displayName : button.allowsNone ? qsTr("Unassigned") : qsTr("Choose a user")
            textFormat: Text.PlainText
            color: button.hasUser ? Theme.text : Theme.secondaryText
            elide: Text.ElideRight
        }
        SvgIcon {
            name: "chevron.down"
            color: Theme.tertiaryText
            width: 10
            height: 10
        }
    }

    CreatePopover {
        id: popup
        objectName: "userPopover"
        visible: button.popoverOpen
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        onClosed: if (button.popoverOpen) button.closed()

        onOpened: picker.focusSearch()

        AssigneePickerPopover {
            id: picker
            users: button.viewModel.assignableUsers
            isLoading: button.viewModel.isLoadingAssignableUsers
            searchQuery: button.viewModel.userSearchQuery
            searchResults: button.viewModel.userSearchResults
            currentAccountId: button.user.accountId
            offersUnassigned: button.allowsNone
            searchFailed: button.viewModel.userSearchFailed
            usersFailed: button.viewModel.assignableUsersFailed
            onReloadRequested: button.viewModel.startLoadAssignableUsers()
            onSearchRequested: text => {
                button.viewModel.userSearchQuery = text
                button.viewModel.startSearchUsers(text)
            }
            onRetryRequested: button.viewModel.startSearchUsers(button.viewModel.userSearchQuery)
            onUserChosen: accountId => {
                button.userChosen(accountId)
                button.closed()
            }
            onUnassignChosen: {
                button.userCleared()
                button.closed()
            }
        }
    }
}
