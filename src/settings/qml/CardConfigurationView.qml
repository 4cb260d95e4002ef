pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// Card Appearance: the eight standard card elements and the additional
// fields cards show, in card order.
SettingsForm {
    id: tab
    objectName: "cardConfigurationView"

    required property SettingsPreferences settings
    required property CardConfigurationViewModel fields

    readonly property var standardSwitches: tab.fields.standardSwitches

    // Each showing of the tab loads the field definitions again (from the
    // service's cache when it has them).
    // Signed out there is no site to ask.
    Component.onCompleted: if (visible) tab.fields.reload()
    onVisibleChanged: if (visible) tab.fields.reload()
    Connections {
        target: tab.fields
        function onSiteAvailableChanged() {
            if (tab.visible && tab.fields.siteAvailable)
                tab.fields.reload()
        }
    }

    component FieldRow: RowLayout {
        id: fieldRow
        required property string fieldId
        required property string name
        required property string summary
        required property bool onCard
        Layout.fillWidth: true
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Label {
                text: fieldRow.name
                textFormat: Text.PlainText
                color: Theme.text
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Label {
                visible: fieldRow.summary.length > 0
                text: fieldRow.summary
                textFormat: Text.PlainText
                color: Theme.secondaryText
                font.pointSize: Theme.font.pointSize * 0.85
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
        ThemedSwitch {
            objectName: "fieldSwitch_" + fieldRow.fieldId
            checked: fieldRow.onCard
            onToggled: tab.fields.setFieldOnCard(fieldRow.fieldId, checked)
            Accessible.name: fieldRow.name
        }
    }

    SettingsSection {
        title: qsTr("Standard Fields")

        Repeater {
            model: tab.standardSwitches
            delegate: SettingsSwitchRow {
                required property var modelData
                objectName: "standard_" + modelData.key
                text: modelData.label
                checked: tab.settings.cardSwitches[modelData.key]
                onToggled: checked => tab.settings.setCardSwitch(modelData.key, checked)
            }
        }
    }

    SettingsSection {
        title: qsTr("Additional Fields")

        RowLayout {
            objectName: "loadingFieldsRow"
            visible: tab.fields.isLoadingFields
            DelayedBusyIndicator { active: visible; implicitWidth: 24; implicitHeight: 24 }
            Label { text: qsTr("Loading fields..."); color: Theme.secondaryText }
        }

        ColumnLayout {
            objectName: "loadErrorView"
            visible: !tab.fields.isLoadingFields && tab.fields.loadError.length > 0
            spacing: 4
            Label { text: qsTr("Failed to load fields"); color: Theme.danger }
            Label {
                text: tab.fields.loadError
                textFormat: Text.PlainText
                color: Theme.secondaryText
                wrapMode: Text.WordWrap
                font.pointSize: Theme.font.pointSize * 0.85
                Layout.fillWidth: true
            }
            Button {
                text: qsTr("Retry")
                flat: true
                palette.buttonText: Theme.accent
                onClicked: tab.fields.reload()
            }
        }

        ColumnLayout {
            objectName: "candidatesView"
            visible: !tab.fields.isLoadingFields && tab.fields.loadError.length === 0 && tab.fields.hasCandidates
            spacing: 8
            Layout.fillWidth: true

            Repeater {
                objectName: "chosenFields"
                model: tab.fields.chosenFields
                delegate: FieldRow { onCard: true }
            }
            Button {
                objectName: "removeAllButton"
                visible: tab.fields.chosenFields.count > 0
                text: qsTr("Remove All")
                palette.buttonText: Theme.danger
                onClicked: tab.fields.removeAllFields()
            }
            RowLayout {
                spacing: 6
                Layout.fillWidth: true
                SvgIcon { name: "magnifyingglass"; color: Theme.secondaryText }
                TextField {
                    objectName: "fieldSearch"
                    placeholderText: qsTr("Search fields")
                    text: tab.fields.searchText
                    onTextEdited: tab.fields.searchText = text
                    Layout.fillWidth: true
                }
                ToolButton {
                    objectName: "clearSearchButton"
                    visible: tab.fields.searchText.length > 0
                    onClicked: tab.fields.searchText = ""
                    Accessible.name: qsTr("Clear search")
                    contentItem: SvgIcon { name: "xmark.circle.fill"; color: Theme.secondaryText }
                }
            }
            Label {
                objectName: "emptyResults"
                visible: tab.fields.searchResults.count === 0
                text: tab.fields.emptyResultsText
                textFormat: Text.PlainText
                color: Theme.secondaryText
                wrapMode: Text.WordWrap
                Layout.fillWidth: true
            }
            Repeater {
                objectName: "searchResults"
                model: tab.fields.searchResults
                delegate: FieldRow { onCard: false }
            }
            Label {
                objectName: "moreResults"
                visible: tab.fields.moreResultCount > 0
                text: qsTr("%1 more — narrow the search to see them").arg(tab.fields.moreResultCount)
                color: Theme.secondaryText
                font.pointSize: Theme.font.pointSize * 0.85
            }
        }

        Label {
            objectName: "noFieldsText"
            visible: tab.fields.siteAvailable && !tab.fields.isLoadingFields && tab.fields.loadError.length === 0
                     && !tab.fields.hasCandidates
            text: qsTr("No additional fields available")
            color: Theme.secondaryText
        }
        Label {
            objectName: "signedOutFieldsText"
            visible: !tab.fields.siteAvailable
            text: qsTr("Sign in to add your site's fields to the cards.")
            color: Theme.secondaryText
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
    }
}
