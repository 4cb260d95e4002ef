import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// Asks before quitting while something typed is not sent. A window of its
// own: it answers over the create sheet, which blocks the main window.
Window {
    id: dialog
    objectName: "quitConfirmation"

    // Quit was chosen.
    signal quitChosen()

    title: qsTr("Quit and discard unsent work?")
    modality: Qt.ApplicationModal
    flags: Qt.Dialog
    color: Theme.windowBackground
    width: 420
    height: content.implicitHeight + 32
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
            text: qsTr("A comment, field edit or new issue you typed has not been sent. Quitting discards it.")
            wrapMode: Text.Wrap
            color: Theme.text
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Button {
                objectName: "cancelQuitButton"
                text: qsTr("Cancel")
                onClicked: dialog.close()
            }
            Button {
                objectName: "confirmQuitButton"
                text: qsTr("Quit")
                onClicked: {
                    dialog.close()
                    dialog.quitChosen()
                }
            }
        }
    }
}
