import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// Not "pragma ComponentBehavior: Bound": Qt 6.4 refuses to let a Loader
// create a bound inline Component ("outside its creation context").
// One extra row of the create form (a row of the fields model): a titled
// box with the control of the field's kind and its message under it.
CreateFieldBox {
    id: row

    required property CreateIssueViewModel viewModel
    required property CreateSheetPopoverState popovers

    required property string fieldId
    required property string name
    required isRequired
    required property string control
    required property list<optionValue> options
    required property string textValue
    required property var numberValue
    required property string dateValue
    required property string selectedOptionId
    required property var selectedOptionIds
    required property var labelValues
    required property userValue user
    required property string validationError

    objectName: "extraField_" + fieldId
    Layout.fillWidth: true
    title: row.name

    Loader {
        Layout.fillWidth: true
        sourceComponent: {
            switch (row.control) {
            case "user": return userControl
            case "parent": return parentControl
            case "multiSelect": return multiSelectControl
            case "singleSelect": return selectControl
            default: return formControl
            }
        }
    }
    CreateFieldProblem {
        objectName: "fieldProblem_" + row.fieldId
        text: row.validationError
    }

    Component {
        id: formControl
        FieldFormView {
            fieldType: row.control === "labelsLike" ? "labels" : row.control
            textValue: row.textValue
            numberValue: row.numberValue
            dateValue: row.dateValue
            labels: row.labelValues
            onTextEdited: text => row.viewModel.setFieldText(row.fieldId, text)
            onNumberEdited: number => row.viewModel.setFieldNumber(row.fieldId, number)
            onDateEdited: date => row.viewModel.setFieldDate(row.fieldId, date)
            onLabelsEdited: labels => row.viewModel.setFieldLabels(row.fieldId, labels)
        }
    }
    Component {
        id: selectControl
        RowLayout {
            Item { Layout.fillWidth: true }
            FieldFormView {
                // As wide as its longest option, but never wider than the form.
                Layout.fillWidth: true
                Layout.maximumWidth: implicitWidth
                fieldType: "select"
                options: row.options
                selectedOptionId: row.selectedOptionId
                onOptionChosen: optionId => row.viewModel.setFieldOption(row.fieldId, optionId)
            }
        }
    }
    Component {
        id: multiSelectControl
        MultiSelectPicker {
            title: row.name
            options: row.options
            selectedIds: row.selectedOptionIds
            onSelectionEdited: ids => row.viewModel.setFieldOptions(row.fieldId, ids)
        }
    }
    Component {
        id: userControl
        CreateUserButton {
            viewModel: row.viewModel
            user: row.user
            allowsNone: !row.isRequired
            popoverOpen: row.popovers.openUserFieldId === row.fieldId
            onOpened: row.popovers.openUserFieldId = row.fieldId
            onClosed: row.popovers.openUserFieldId = ""
            onUserChosen: accountId => row.viewModel.setFieldUser(row.fieldId, accountId)
            onUserCleared: row.viewModel.setFieldUser(row.fieldId, "")
        }
    }
    Component {
        id: parentControl
        CreateParentButton {
            viewModel: row.viewModel
            popoverOpen: row.popovers.showParentPicker
            filter: row.popovers.parentFilter
            onOpened: row.popovers.showParentPicker = true
            onClosed: row.popovers.showParentPicker = false
            onFilterEdited: text => row.popovers.parentFilter = text
        }
    }
}
