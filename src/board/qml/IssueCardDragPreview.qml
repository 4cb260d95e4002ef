pragma ComponentBehavior: Bound
import QtQuick
import Tavolin

// The compact chip under the pointer while a card is dragged.
Rectangle {
    id: root

    property boardCard card

    implicitWidth: Math.min(row.implicitWidth + 20, 320)
    implicitHeight: row.implicitHeight + 16
    width: implicitWidth
    height: implicitHeight
    radius: 6
    color: Theme.surface
    border.color: Qt.rgba(0, 0, 0, 0.2)
    border.width: 1

    // The shadow, black at 20 % blurred by 4 points and 2 points down:
    // rings of falling strength below the chip.
    Repeater {
        model: 4
        delegate: Rectangle {
            required property int index
            readonly property real spread: index + 1
            objectName: "dragPreviewShadow"
            z: -1
            x: -spread
            y: 2 - spread
            width: root.width + 2 * spread
            height: root.height + 2 * spread
            radius: root.radius + spread
            color: Qt.rgba(0, 0, 0, 0.2 / 4)
        }
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        FieldIconView {
            anchors.verticalCenter: parent.verticalCenter
            present: root.card.hasIssueType
            name: root.card.issueTypeName
            iconUrl: root.card.issueTypeIconUrl
            size: 14
        }
        PlainLabel {
            anchors.verticalCenter: parent.verticalCenter
            text: root.card.key
            font.pixelSize: 11
            font.weight: Font.Medium
            color: Theme.text
        }
        PlainLabel {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, 220)
            text: root.card.summary
            font.pixelSize: 11
            color: Theme.secondaryText
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
