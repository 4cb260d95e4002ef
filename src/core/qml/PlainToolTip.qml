import QtQuick
import QtQuick.Controls

// A tooltip for text that comes from a server or a user (file names): shown
// as typed, never read as markup.
ToolTip {
    id: tip
    contentItem: PlainLabel {
        text: tip.text
        // The tooltip's own ground is the palette's: so is its text.
        color: tip.palette.toolTipText
        wrapMode: Text.Wrap
    }
}
