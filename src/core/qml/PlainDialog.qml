import QtQuick
import QtQuick.Controls

// A dialog whose title may carry server text (an issue key): the title is
// shown as typed, never read as markup.
Dialog {
    id: dialog
    // The title's width is measured apart from the label: an eliding label's
    // implicit width follows its width, which the dialog sets from its own
    // implicit width (a binding loop as the dialog opens).
    header: Item {
        visible: dialog.title !== ""
        implicitWidth: Math.ceil(titleMetrics.advanceWidth) + titleLabel.leftPadding + titleLabel.rightPadding
        implicitHeight: titleLabel.implicitHeight
        TextMetrics {
            id: titleMetrics
            font: titleLabel.font
            text: dialog.title
        }
        PlainLabel {
            id: titleLabel
            width: parent.width
            text: dialog.title
            elide: Text.ElideRight
            font.bold: true
            padding: 12
        }
    }
}
