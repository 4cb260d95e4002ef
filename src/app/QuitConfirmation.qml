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

    // Shown only with the window: the window is made hidden ahead of time,
    // and its buttons are not among what the main window shows.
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
