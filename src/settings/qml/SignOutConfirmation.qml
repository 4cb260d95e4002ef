pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Tavolin

// Sign-out that asks first when something typed is not sent yet: signing
// out drops it, while a session that merely ends keeps it.
PlainDialog {
    id: dialog
    objectName: "signOutConfirmation"
    required property AppState appState

    // Signs out at once, or asks while something typed is not sent.
    function request() {
        if (dialog.appState.hasUnsentWork())
            dialog.open()
        else
            dialog.appState.signOut()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    // Whole inside the settings window, however narrow.
    margins: 12
    modal: true
    title: qsTr("Sign out and discard unsent work?")
    Label {
        text: qsTr("A comment or change you typed has not been sent. Signing out discards it.")
        wrapMode: Text.Wrap
        width: Math.min(320, dialog.parent ? dialog.parent.width - 2 * dialog.margins - dialog.leftPadding - dialog.rightPadding : 320)
    }
    footer: DialogButtonBox {
        Button {
            objectName: "confirmSignOutButton"
            text: qsTr("Sign Out")
            DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
            onClicked: {
                dialog.close()
                dialog.appState.signOut()
            }
        }
        Button {
            objectName: "cancelSignOutButton"
            text: qsTr("Cancel")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }
}
