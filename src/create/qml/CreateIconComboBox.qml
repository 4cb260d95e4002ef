pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// A pop-up menu of entries with pictures (their icon addresses) and a first
// entry for "none". An entry's picture loads from its web address; while it
// loads or when it cannot, the fallback icon shows. Without an address the
// entry shows its text alone.
ComboBox {
    id: box

    property string noneText: ""
    property string fallbackIcon: "doc"
    property list<optionValue> entries
    property string currentId: ""

    signal chosen(string id)

    textRole: "name"
    valueRole: "id"
    model: [{ id: "", name: box.noneText, iconUrl: "" }].concat(box.entries) /* 6.4 qmllint: no Array methods on C++ lists */ // qmllint disable type
    currentIndex: Math.max(0, indexOfValue(box.currentId))
    implicitContentWidthPolicy: ComboBox.WidestTextWhenCompleted
    // As wide as its longest entry, but never wider than the form: a longer
    // name is cut with "…" in the box and in its list.
    Layout.fillWidth: true
    Layout.maximumWidth: implicitWidth
    Layout.minimumWidth: 0
    onActivated: box.chosen(currentValue)
    // The pop-up opens under the box, so that its first entry does not lie
    // under the pointer and take the highlight from the current one.
    popup.y: box.height

    delegate: ItemDelegate {
        id: entry
        required property var modelData
        required property int index
        width: ListView.view.width
        highlighted: box.highlightedIndex === index
        contentItem: CreateIconText {
            text: entry.modelData.name
            iconUrl: entry.modelData.iconUrl ?? ""
            fallbackIcon: box.fallbackIcon
        }
    }

    contentItem: CreateIconText {
        Layout.leftMargin: 8
        text: box.displayText
        iconUrl: box.currentIndex > 0 ? (box.model[box.currentIndex].iconUrl ?? "") : ""
        fallbackIcon: box.fallbackIcon
    }
}
