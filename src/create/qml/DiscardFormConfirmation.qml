import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// Asks before the create form goes with what was typed in it (Cancel, Esc,
// closing the sheet). A window of its own over the sheet, like the question
// asked before quitting.
Window {
    id: dialog
    objectName: "discardFormConfirmation"

    // Discard was chosen.
    signal discardChosen()

    title: qsTr("Discard the new issue?")
    modality: Qt.ApplicationModal
    flags: Qt.Dialog
    color: Theme.windowBackground
    width: 420
    height: Math.max(150, content.implicitHeight + 32)
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height

    function ask() {
        dialog.show()
        dialog.raise()
        dialog.requestActivate()
    }

    Shortcut {
        sequence: "Esc"
        onActivated: dialog.close()
    }

    ColumnLayout {
        id: content
        visible: dialog.visible
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
        spacing: 12
        PlainLabel {
            Layout.fillWidth: true
            text: dialog.title
            font.bold: true
            wrapMode: Text.Wrap
            color: Theme.text
        }
        PlainLabel {
            Layout.fillWidth: true
            text: qsTr("What you typed for this issue has not been sent. Closing the form discards it.")
            wrapMode: Text.Wrap
            color: Theme.text
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Button {
                objectName: "keepEditingButton"
                text: qsTr("Keep Editing")
                focus: true
                onClicked: dialog.close()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
            }
            Button {
                objectName: "confirmDiscardButton"
                text: qsTr("Discard")
                onClicked: {
                    dialog.close()
                    dialog.discardChosen()
                }
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
            }
        }
    }
}
