import QtQuick
import Tavolin

// The due-date picker of the detail panel: the shared date picker showing
// the date the way the panel writes dates.
DatePickerButton {
    id: picker
    displayText: DetailText.dueDateText(picker.dateText)
    // Room between the date and the button's frame.
    leftPadding: 10
    rightPadding: 10
}
