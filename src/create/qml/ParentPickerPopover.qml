pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// The list inside the parent popover: a filter field, a "None" row and the
// candidate parents that match the filter (key or summary, ignoring case).
Item {
    id: popover

    // Each with the issue's key as id and its summary as name.
    property list<optionValue> candidates
    property bool isLoading: false
    property string filter: ""
    property string selectedKey: ""

    signal filterEdited(string text)
    signal issueSelected(string key)
    signal cleared()

    function focusFilter() { filterField.forceActiveFocus() }

    implicitWidth: 320
    implicitHeight: 320

    readonly property var filteredCandidates: {
        const needle = popover.filter.trim().toLocaleLowerCase()
        return popover.candidates.filter(issue => needle === "" || issue.id.toLocaleLowerCase().includes(needle)
                                         || issue.name.toLocaleLowerCase().includes(needle))
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TextField {
            id: filterField
            objectName: "parentFilterField"
            Layout.fillWidth: true
            Layout.margins: 8
            placeholderText: qsTr("Filter issues\u2026")
            text: popover.filter
            onTextEdited: popover.filterEdited(text)
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.separator }
        CreatePickerRow {
            objectName: "noParentRow"
            Layout.fillWidth: true
            rowPadding: 8
            iconName: "xmark.circle"
            text: qsTr("None")
            checked: popover.selectedKey === ""
            onClicked: popover.cleared()
        }
        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.separator }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            DelayedBusyIndicator {
                anchors.centerIn: parent
                visible: popover.isLoading
                active: visible
            }
            ListView {
                objectName: "parentList"
                anchors.fill: parent
                visible: !popover.isLoading && popover.filteredCandidates.length > 0
                clip: true
                model: popover.filteredCandidates
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
                delegate: CreatePickerRow {
                    required property optionValue modelData
                    width: ListView.view.width
                    detail: modelData.id
                    text: modelData.name
                    checked: popover.selectedKey !== "" && popover.selectedKey === modelData.id
                    onClicked: popover.issueSelected(modelData.id)
                }
            }
            Label {
                anchors.centerIn: parent
                visible: !popover.isLoading && popover.filteredCandidates.length === 0
                text: qsTr("No candidate parents")
                textFormat: Text.PlainText
                color: Theme.secondaryText
                font.pixelSize: 11
            }
        }
    }
}
