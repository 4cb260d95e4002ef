import QtQuick
import QtQuick.Controls
import Tavolin

// The alert of a card that could not be moved ("Cannot Move Issue", "Move
// Not Confirmed"): closing it clears the board's move error. While open it
// takes the keyboard: Return, Enter and Esc close it, and no key reaches
// the board behind it.
PlainDialog {
    id: dialog
    objectName: "moveAlert"

    // Null once the session has ended and the board is gone.
    required property BoardViewModel board

    title: dialog.board ? dialog.board.moveErrorTitle : ""
    modal: true
    focus: true
    anchors.centerIn: parent
    standardButtons: Dialog.Ok
    PlainLabel {
        objectName: "moveAlertText"
        text: dialog.board ? dialog.board.moveErrorMessage : ""
        wrapMode: Text.Wrap
        width: Math.min(implicitWidth, 360)
        focus: true
        Keys.onPressed: (event) => {
            // Tab goes on to the button; everything else stops here.
            if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
                event.accepted = false
                return
            }
            event.accepted = true
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Escape)
                dialog.close()
        }
    }
    onClosed: {
        if (dialog.board && dialog.board.hasMoveError)
            dialog.board.clearMoveError()
    }
}
