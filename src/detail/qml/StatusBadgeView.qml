import QtQuick
import QtQuick.Controls
import Tavolin

// A status name on a capsule tinted by its category.
Rectangle {
    id: root
    required property string name
    required property string category
    readonly property color tint: DetailPalette.color(DetailText.statusColor(root.category))

    implicitWidth: label.implicitWidth + 20
    implicitHeight: label.implicitHeight + 8
    radius: height / 2
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.15)

    PlainLabel {
        id: label
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width - 20)
        elide: Text.ElideRight
        text: root.name
        font.pixelSize: 11
        font.weight: Font.Medium
        color: root.tint
    }
}
