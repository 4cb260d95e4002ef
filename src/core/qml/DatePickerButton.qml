// No "pragma ComponentBehavior: Bound" here: MonthGrid sets a "pressed"
// context property on each of its cells, and a bound delegate is created in
// this file's own context, which refuses it with a warning per cell.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// A date-only picker: a button showing the chosen date that opens a month
// grid. Dates travel as "yyyy-MM-dd" text and each cell carries its own day,
// month and year, so no time zone is ever involved.
Button {
    id: root
    required property string dateText   // "yyyy-MM-dd"
    // What the button shows; by default the date in the user's short format.
    property string displayText: root.chosenDate ? root.chosenDate.toLocaleDateString(Qt.locale(), Locale.ShortFormat)
                                                 : root.dateText
    signal datePicked(string dateText)

    // The chosen date, or null; the grid opens on it, else on today.
    readonly property var chosenDate: root.parsed(root.dateText)
    readonly property date shown: root.chosenDate ?? new Date()
    property int viewYear: shown.getFullYear()
    property int viewMonth: shown.getMonth()

    text: root.displayText
    onClicked: {
        root.viewYear = root.shown.getFullYear()
        root.viewMonth = root.shown.getMonth()
        calendar.open()
    }

    function parsed(text: string): var {
        const parts = text.split("-")
        if (parts.length !== 3)
            return null
        const date = new Date(Number(parts[0]), Number(parts[1]) - 1, Number(parts[2]))
        return isNaN(date.getTime()) ? null : date
    }
    function pad(n: int): string { return n < 10 ? "0" + n : String(n) }
    function stepMonth(delta: int) {
        const month = root.viewMonth + delta
        root.viewYear += Math.floor(month / 12)
        root.viewMonth = ((month % 12) + 12) % 12
    }

    Popup {
        id: calendar
        objectName: "datePickerPopup"
        // Takes the keyboard while open, so that Esc closes the grid (not
        // the window or the sheet under it).
        focus: true
        // A tooltip of the control it opened from would stay drawn over it.
        onAboutToShow: calendar.contentItem.ToolTip.toolTip.close()
        y: root.height + 4
        width: 240
        padding: 8
        background: Rectangle { color: Theme.surface; border.color: Theme.border; radius: Theme.radius }
        contentItem: ColumnLayout {
            spacing: 4
            RowLayout {
                ToolButton {
                    objectName: "previousMonthButton"
                    Accessible.name: qsTr("Previous month")
                    contentItem: SvgIcon { name: "chevron.left"; color: Theme.text }
                    onClicked: root.stepMonth(-1)
                }
                Label {
                    text: grid.title
                    horizontalAlignment: Text.AlignHCenter
                    color: Theme.text
                    Layout.fillWidth: true
                }
                ToolButton {
                    objectName: "nextMonthButton"
                    Accessible.name: qsTr("Next month")
                    contentItem: SvgIcon { name: "chevron.right"; color: Theme.text }
                    onClicked: root.stepMonth(1)
                }
            }
            DayOfWeekRow {
                Layout.fillWidth: true
            }
            MonthGrid {
                id: grid
                objectName: "monthGrid"
                month: root.viewMonth
                year: root.viewYear
                Layout.fillWidth: true
                delegate: Label {
                    id: dayCell
                    required property int day
                    required property int month
                    required property int year
                    readonly property string iso: year + "-" + root.pad(month + 1) + "-" + root.pad(day)
                    readonly property bool chosen: root.dateText === iso
                    text: day
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    opacity: month === grid.month ? 1 : 0.4
                    color: chosen ? Theme.accentText : Theme.text
                    background: Rectangle { color: dayCell.chosen ? Theme.accent : "transparent"; radius: 4 }
                    TapHandler {
                        onTapped: {
                            root.datePicked(dayCell.iso)
                            calendar.close()
                        }
                    }
                }
            }
        }
    }
}
