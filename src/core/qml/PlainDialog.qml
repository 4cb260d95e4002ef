import QtQuick
import QtQuick.Controls

// A dialog whose title may carry server text (an issue key): the title is
// shown as typed, never read as markup.
Dialog {
    id: dialog
    header: PlainLabel {
        text: dialog.title
        visible: dialog.title !== ""
        elide: Text.ElideRight
        font.bold: true
        padding: 12
    }
}
