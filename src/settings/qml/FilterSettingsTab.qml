pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// Filters: one switch per issue type and per status of the loaded board;
// a switch turned off hides them from the board and is remembered.
SettingsForm {
    id: tab
    objectName: "filterSettingsTab"

    required property SettingsPreferences settings
    // The loaded board's issue types and statuses (a status with its
    // column's name as its detail); empty before there is one.
    required property list<optionValue> issueTypes
    required property list<optionValue> statuses

    // The hidden sets changed (the preferences hold them): the board that is
    // loaded hides them at once.
    signal filtersChosen()

    // By name, plain comparison: capitals before small letters.
    readonly property var sortedIssueTypes: {
        const types = tab.issueTypes.slice()
        types.sort((a, b) => a.name < b.name ? -1 : a.name > b.name ? 1 : 0)
        return types
    }

    function setIssueTypeVisible(id, visible) {
        const hidden = tab.settings.hiddenIssueTypeIds.filter(x => x !== id) /* 6.4 qmllint: no Array methods on C++ lists */ // qmllint disable type
        if (!visible)
            hidden.push(id)
        tab.settings.hiddenIssueTypeIds = hidden
        tab.filtersChosen()
    }
    function setStatusVisible(id, visible) {
        const hidden = tab.settings.hiddenStatusIds.filter(x => x !== id) /* 6.4 qmllint: no Array methods on C++ lists */ // qmllint disable type
        if (!visible)
            hidden.push(id)
        tab.settings.hiddenStatusIds = hidden
        tab.filtersChosen()
    }

    SettingsSection {
        title: qsTr("Show Issue Types")
        footer: qsTr("Toggle issue types to show or hide them from the board.")

        Label {
            objectName: "noIssueTypesText"
            visible: tab.sortedIssueTypes.length === 0
            text: qsTr("Load a board to see available issue types.")
            color: Theme.secondaryText
            font.pointSize: Theme.font.pointSize * 0.85
        }
        Repeater {
            model: tab.sortedIssueTypes
            delegate: RowLayout {
                id: typeRow
                required property optionValue modelData
                Layout.fillWidth: true
                spacing: 8
                FieldIconView {
                    objectName: "issueTypeIcon_" + typeRow.modelData.id
                    present: true
                    name: typeRow.modelData.name
                    iconUrl: typeRow.modelData.iconUrl
                    size: 16
                }
                Label {
                    objectName: "issueTypeName_" + typeRow.modelData.id
                    text: typeRow.modelData.name
                    textFormat: Text.PlainText
                    color: Theme.text
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    Layout.fillWidth: true
                }
                ThemedSwitch {
                    objectName: "issueTypeSwitch_" + typeRow.modelData.id
                    checked: !tab.settings.hiddenIssueTypeIds.includes(typeRow.modelData.id) /* 6.4 qmllint: no Array methods on C++ lists */ // qmllint disable type
                    onToggled: tab.setIssueTypeVisible(typeRow.modelData.id, checked)
                    Accessible.name: typeRow.modelData.name
                }
            }
        }
    }

    SettingsSection {
        title: qsTr("Show Statuses")
        footer: qsTr("Toggle statuses (columns) to show or hide them from the board.")

        Label {
            objectName: "noStatusesText"
            visible: tab.statuses.length === 0
            text: qsTr("Load a board to see available statuses.")
            color: Theme.secondaryText
            font.pointSize: Theme.font.pointSize * 0.85
        }
        Repeater {
            model: tab.statuses
            delegate: SettingsSwitchRow {
                required property optionValue modelData
                objectName: "statusSwitch_" + modelData.id
                // The status's own name; its column's under it when that
                // differs (hiding any status of a column hides the column).
                text: modelData.name
                detail: modelData.name === modelData.detail ? "" : qsTr("Column: %1").arg(modelData.detail)
                checked: !tab.settings.hiddenStatusIds.includes(modelData.id) /* 6.4 qmllint: no Array methods on C++ lists */ // qmllint disable type
                onToggled: checked => tab.setStatusVisible(modelData.id, checked)
            }
        }
    }
}
