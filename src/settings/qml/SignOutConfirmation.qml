pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// Sign-out that asks first when something typed is not sent yet: signing
// out drops it, while a session that merely ends keeps it. A comment still
// being sent is not dropped: sign-out waits for it, and says what it came to
// when that keeps the user signed in.
PlainDialog {
    id: dialog
    objectName: "signOutConfirmation"
    required property SettingsAccount account

    readonly property bool sending: dialog.account.commentsBeingSent > 0
    readonly property bool waiting: dialog.account.waitingToSignOut
    readonly property string outcome: dialog.account.signOutWaitOutcome
    // Besides the comments being sent, something typed would be discarded
    // (read as the dialog opens).
    property bool discardsWork: false

    // Signs out at once, or asks while something typed is not sent or a
    // comment is still being sent.
    function request() {
        dialog.discardsWork = dialog.account.hasUnsentWorkBesidesSending()
        if (dialog.sending || dialog.account.hasUnsentWork())
            dialog.open()
        else
            dialog.account.signOut()
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    // Whole inside the settings window, however narrow.
    margins: 12
    modal: true
    title: dialog.outcome !== "" ? qsTr("You are still signed in")
        : dialog.sending || dialog.waiting ? qsTr("Sign out once the comment is sent?")
        : qsTr("Sign out and discard unsent work?")

    // Closed by its buttons, Esc or the end of the wait: a wait not ended
    // by signing out is given up.
    onClosed: {
        if (dialog.waiting || dialog.outcome !== "")
            dialog.account.cancelSignOut()
    }
    Connections {
        target: dialog.account
        function onSignOutWaitChanged() {
            if (!dialog.account.waitingToSignOut && dialog.account.signOutWaitOutcome === "")
                dialog.close()
        }
    }

    RowLayout {
        spacing: 8
        width: Math.min(320, dialog.parent ? dialog.parent.width - 2 * dialog.margins - dialog.leftPadding - dialog.rightPadding : 320)
        BusyIndicator {
            objectName: "signOutWaitIndicator"
            visible: dialog.waiting
            running: visible
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
        }
        PlainLabel {
            objectName: "signOutMessage"
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: dialog.outcome !== "" ? dialog.outcome
                : dialog.waiting ? qsTr("Waiting for the comment to be sent. Tavolin signs out once it has gone.")
                : dialog.sending && dialog.discardsWork
                    ? qsTr("A comment is still being sent: Tavolin signs out once it has gone. Something else you typed has not been sent, and signing out discards it.")
                : dialog.sending ? qsTr("A comment is still being sent: Tavolin signs out once it has gone.")
                : qsTr("A comment or change you typed has not been sent. Signing out discards it.")
        }
    }
    footer: DialogButtonBox {
        Button {
            objectName: "confirmSignOutButton"
            text: qsTr("Sign Out")
            enabled: !dialog.waiting
            DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole /* 6.4 qmllint: DialogButtonBox roles unknown */ // qmllint disable type
            onClicked: {
                if (dialog.outcome === "" && dialog.sending) {
                    // Stays open while it waits; the end of the wait closes it.
                    dialog.account.signOutWhenSent()
                    return
                }
                dialog.close()
                dialog.account.signOut()
            }
        }
        Button {
            objectName: "cancelSignOutButton"
            text: qsTr("Cancel")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole /* 6.4 qmllint: DialogButtonBox roles unknown */ // qmllint disable type
        }
    }
}
