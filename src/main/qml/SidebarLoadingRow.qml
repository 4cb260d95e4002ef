import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// A small spinner and a text in the secondary colour.
RowLayout {
    id: root
    required property string text
    spacing: 6
    DelayedBusyIndicator {
        active: visible
        Layout.preferredWidth: 16
        Layout.preferredHeight: 16
    }
    PlainLabel {
        text: root.text
        color: Theme.secondaryText
    }
}
