import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// The parent (or epic) row of the create form: the chosen parent, or
// "None", and a popover with the candidates. Every parent row shares the
// sheet's one open flag and filter text.
AbstractButton {
    id: button

    required property CreateIssueViewModel viewModel
    property bool popoverOpen: false
    property string filter: ""

    signal opened()
    signal closed()
    signal filterEdited(string text)

    readonly property string parentKey: button.viewModel.selectedParent.id

    hoverEnabled: true
    implicitHeight: 32

    onClicked: {
        button.opened()
        button.viewModel.startLoadParentCandidates()
    }

    contentItem: RowLayout {
        spacing: 8
        Label {
            visible: button.parentKey === ""
            text: qsTr("None")
            textFormat: Text.PlainText
            color: Theme.secondaryText
        }
        Label {
            visible: button.parentKey !== ""
            text: button.parentKey
            textFormat: Text.PlainText
            color: Theme.secondaryText
            font.pixelSize: 11
        }
        Label {
            Layout.fillWidth: true
            visible: button.parentKey !== ""
            text: button.viewModel.selectedParent.name
            textFormat: Text.PlainText
            color: Theme.text
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Item { Layout.fillWidth: true; visible: button.parentKey === "" }
        SvgIcon {
            name: "chevron.down"
            color: Theme.tertiaryText
            width: 10
            height: 10
        }
    }

    CreatePopover {
        objectName: "parentPopover"
        visible: button.popoverOpen
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        onClosed: if (button.popoverOpen) button.closed()
        // The filter takes the keyboard as the list opens.
        onOpened: parentPicker.focusFilter()

        ParentPickerPopover {
            id: parentPicker
            candidates: button.viewModel.parentCandidates
            isLoading: button.viewModel.isLoadingParents
            filter: button.filter
            selectedKey: button.parentKey
            onFilterEdited: text => button.filterEdited(text)
            onIssueSelected: key => {
                button.viewModel.chooseParent(key)
                button.closed()
            }
            onCleared: {
                button.viewModel.clearParent()
                button.closed()
            }
        }
    }
}
