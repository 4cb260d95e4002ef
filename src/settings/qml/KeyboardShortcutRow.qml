import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// One line of the shortcut list: the key combination, then what it does.
RowLayout {
    id: row

    required property string shortcut
    required property string action

    spacing: 10

    Rectangle {
        implicitWidth: keys.implicitWidth + 12
        implicitHeight: keys.implicitHeight + 4
        radius: 4
        color: Theme.columnBackground
        border.color: Theme.border
        Label {
            id: keys
            anchors.centerIn: parent
            text: row.shortcut
            textFormat: Text.PlainText
            font.family: "monospace"
            color: Theme.text
        }
    }
    Label {
        text: row.action
        textFormat: Text.PlainText
        color: Theme.secondaryText
        Layout.fillWidth: true
    }
}
