import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// A capsule with a text and a remove button (labels, chosen options).
Rectangle {
    id: chip

    property string text: ""
    property color chipColor: Theme.accent
    // The widest the chip may grow; a longer text is cut with "…".
    property real maximumWidth: Infinity

    signal removeClicked()

    implicitWidth: Math.min(row.implicitWidth + 16, chip.maximumWidth)
    implicitHeight: row.implicitHeight + 8
    radius: height / 2
    color: Qt.rgba(chip.chipColor.r, chip.chipColor.g, chip.chipColor.b, 0.2)

    RowLayout {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(implicitWidth, chip.width - 16)
        spacing: 4
        Label {
            Layout.fillWidth: true
            Layout.maximumWidth: implicitWidth
            elide: Text.ElideRight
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
