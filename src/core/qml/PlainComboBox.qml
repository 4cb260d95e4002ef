import QtQuick
import QtQuick.Controls

// A combo box for entries that come from a server (projects, boards,
// releases, options): the chosen entry and the pop-up's entries show their
// text as typed, never as markup, and elide it when it is too long.
// Models are lists; `textRole` names the text of an entry.
ComboBox {
    id: control

    // The pop-up opens under the box, not over it: over it, its first entry
    // lay under the pointer and took the highlight from the current one.
    popup.y: control.height

    delegate: PlainMenuItem {
        required property var modelData
        required property int index
        width: ListView.view.width
        maximumWidth: Infinity
        text: control.textRole ? (modelData[control.textRole] ?? "") : modelData
        font.weight: control.currentIndex === index ? Font.DemiBold : Font.Normal
        highlighted: control.highlightedIndex === index
        hoverEnabled: control.hoverEnabled
    }

    contentItem: Text {
        leftPadding: 4
        rightPadding: 4
        text: control.displayText
        textFormat: Text.PlainText
        font: control.font
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        color: control.palette.buttonText
    }
}
