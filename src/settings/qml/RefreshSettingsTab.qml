pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// Refresh: the board's automatic refresh and the keyboard shortcuts.
SettingsForm {
    id: tab
    objectName: "refreshSettingsTab"

    required property SettingsPreferences settings

    readonly property var intervalChoices: [
        { title: qsTr("1 minute"), value: 1 },
        { title: qsTr("2 minutes"), value: 2 },
        { title: qsTr("5 minutes"), value: 5 },
        { title: qsTr("10 minutes"), value: 10 },
        { title: qsTr("15 minutes"), value: 15 },
        { title: qsTr("30 minutes"), value: 30 }
    ]

    SettingsSection {
        title: qsTr("Board Auto-Refresh")
        footer: qsTr("Automatically refresh the board data at the specified interval.")

        SettingsSwitchRow {
            objectName: "autoRefreshSwitch"
            text: qsTr("Enable Auto-Refresh")
            checked: tab.settings.autoRefreshEnabled
            onToggled: checked => tab.settings.autoRefreshEnabled = checked
        }
        SettingsChoiceRow {
            objectName: "refreshIntervalPicker"
            visible: tab.settings.autoRefreshEnabled
            text: qsTr("Refresh Interval")
            choices: tab.intervalChoices
            value: tab.settings.autoRefreshInterval /* 6.4 qmllint: qint64 unknown */ // qmllint disable type
            onChosen: value => tab.settings.autoRefreshInterval = value
        }
    }

    SettingsSection {
        title: qsTr("Keyboard Shortcuts")

        KeyboardShortcutRow { shortcut: "Ctrl+N"; action: qsTr("Create new issue") }
        KeyboardShortcutRow { shortcut: "Ctrl+R"; action: qsTr("Refresh board") }
        KeyboardShortcutRow { shortcut: "Ctrl+F"; action: qsTr("Focus search field") }
        KeyboardShortcutRow { shortcut: "Ctrl+,"; action: qsTr("Open settings") }
    }
}
