import QtQuick
import QtQuick.Controls
import Tavolin

// The alert of a card that could not be moved ("Cannot Move Issue"):
// closing it clears the board's move error.
PlainDialog {
    id: dialog
    objectName: "moveAlert"

    // Null once the session has ended and the board is gone.
    required property BoardViewModel board

    title: dialog.board ? dialog.board.moveErrorTitle : ""
    modal: true
    anchors.centerIn: parent
    standardButtons: Dialog.Ok
    PlainLabel {
        text: dialog.board ? dialog.board.moveErrorMessage : ""
        wrapMode: Text.Wrap
        width: Math.min(implicitWidth, 360)
    }
    onClosed: {
        if (dialog.board && dialog.board.hasMoveError)
            dialog.board.clearMoveError()
    }
}
