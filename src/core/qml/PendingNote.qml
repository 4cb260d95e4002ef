import QtQuick
import QtQuick.Controls
import Tavolin

// "Saving…" (or what `text` says) on a small capsule: a change of what it
// stands beside has been sent and its reply has not come yet.
Rectangle {
    id: root
    property int pixelSize: 10
    property string text: qsTr("Saving…")

    implicitWidth: label.implicitWidth + 12
    implicitHeight: label.implicitHeight + 4
    radius: height / 2
    // Opaque: it may stand over what it marks.
    color: Qt.tint(Theme.surface, Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.15))

    Label {
        id: label
        anchors.centerIn: parent
        text: root.text
        font.pixelSize: root.pixelSize
        font.italic: true
        color: Theme.accent
    }
}
