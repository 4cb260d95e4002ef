import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// A small spinner and a text in the secondary colour.
RowLayout {
    id: root
    required property string text
    spacing: 6
    BusyIndicator {
        // Turns only while it shows: a hidden spinner that runs keeps the
        // window drawing frames.
        running: visible
        Layout.preferredWidth: 16
        Layout.preferredHeight: 16
    }
    PlainLabel {
        text: root.text
        color: Theme.secondaryText
    }
}
