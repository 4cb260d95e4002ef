import QtQuick
import QtQuick.Controls

// A tooltip for text that comes from a server or a user (file names): shown
// as typed, never read as markup.
ToolTip {
    id: tip
    contentItem: PlainLabel {
        text: tip.text
        color: Theme.text
        wrapMode: Text.Wrap
    }
}
