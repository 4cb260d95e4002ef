pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// A collapsible checklist: the title and the number chosen in the header,
// one checkbox per option when expanded. Reports the chosen ids in the
// order they were chosen.
ColumnLayout {
    id: picker

    property string title: ""
    // [{id, text, iconUrl}]
    property list<optionValue> options
    property var selectedIds: []
    property bool isExpanded: false

    signal selectionEdited(var ids)

    spacing: 4

    function toggled(optionId: string, on: bool) {
        if (on) {
            if (!picker.selectedIds.includes(optionId))
                picker.selectionEdited(picker.selectedIds.concat([optionId]))
        } else {
            picker.selectionEdited(picker.selectedIds.filter(id => id !== optionId))
        }
    }

    AbstractButton {
        id: header
        objectName: "multiSelectHeader"
        Layout.fillWidth: true
        implicitHeight: headerRow.implicitHeight + 8
        onClicked: picker.isExpanded = !picker.isExpanded

        contentItem: RowLayout {
            id: headerRow
            SvgIcon {
                name: picker.isExpanded ? "chevron.down" : "chevron.right"
                color: Theme.secondaryText
                width: 12
                height: 12
            }
            Label {
                Layout.fillWidth: true
                text: picker.title
                textFormat: Text.PlainText
                color: Theme.text
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            Label {
                objectName: "selectedCount"
                visible: picker.selectedIds.length > 0
                text: qsTr("%1 selected").arg(picker.selectedIds.length)
                textFormat: Text.PlainText
                color: Theme.secondaryText
            }
        }
    }

    ColumnLayout {
        visible: picker.isExpanded
        Layout.fillWidth: true
        Layout.leftMargin: 16
        spacing: 4
        Repeater {
            model: picker.options
            delegate: PlainCheckBox {
                required property optionValue modelData
                Layout.fillWidth: true
                text: modelData.name
                checked: picker.selectedIds.includes(modelData.id)
                onToggled: picker.toggled(modelData.id, checked)
            }
        }
    }
}
