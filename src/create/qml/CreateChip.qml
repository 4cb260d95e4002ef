import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// A capsule with a text and a remove button (labels, chosen options).
Rectangle {
    id: chip

    property string text: ""
    property color chipColor: Theme.accent

    signal removeClicked()

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 8
    radius: height / 2
    color: Qt.rgba(chip.chipColor.r, chip.chipColor.g, chip.chipColor.b, 0.2)

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 4
        Label {
            text: chip.text
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 11
        }
        IconButton {
            iconName: "xmark.circle.fill"
            iconColor: Theme.secondaryText
            iconSize: 12
            onClicked: chip.removeClicked()
        }
    }
}
