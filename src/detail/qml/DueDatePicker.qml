pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// A date-only picker: a button with the chosen date that opens a month grid.
Button {
    id: root
    required property string dateText   // "yyyy-MM-dd"
    signal datePicked(string dateText)

    readonly property date shown: {
        const parts = root.dateText.split("-")
        return parts.length === 3 ? new Date(Number(parts[0]), Number(parts[1]) - 1, Number(parts[2]))
                                  : new Date()
    }
    property int viewYear: shown.getFullYear()
    property int viewMonth: shown.getMonth()

    text: DetailText.dueDateText(root.dateText)
    onClicked: {
        root.viewYear = root.shown.getFullYear()
        root.viewMonth = root.shown.getMonth()
        calendar.open()
    }

    function pad(n: int): string { return n < 10 ? "0" + n : String(n) }

    Popup {
        id: calendar
        y: root.height + 4
        width: 240
        padding: 8
        background: Rectangle { color: Theme.surface; border.color: Theme.border; radius: Theme.radius }
        contentItem: ColumnLayout {
            spacing: 4
            RowLayout {
                ToolButton {
                    text: "‹"
                    onClicked: {
                        if (root.viewMonth === 0) { root.viewMonth = 11; root.viewYear -= 1 }
                        else root.viewMonth -= 1
                    }
                }
                Label {
                    text: grid.title
                    horizontalAlignment: Text.AlignHCenter
                    color: Theme.text
                    Layout.fillWidth: true
                }
                ToolButton {
                    text: "›"
                    onClicked: {
                        if (root.viewMonth === 11) { root.viewMonth = 0; root.viewYear += 1 }
                        else root.viewMonth += 1
                    }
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
                    // The cell's own day, month and year: no time zone is involved.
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
