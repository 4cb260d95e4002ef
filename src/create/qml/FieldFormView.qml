import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// Not "pragma ComponentBehavior: Bound": Qt 6.4 refuses to let a Loader
// create a bound inline Component ("outside its creation context").
// The input of one field of the create form. `fieldType` picks the control:
// "select", "multiSelect", "text", "textArea", "number", "user", "labels"
// or "date". It shows the value it is given and reports every change at once
// through the matching signal; it draws no field name, marker or message.
Item {
    id: field

    property string fieldType: "text"
    // [{id, text, iconUrl}] of "select" and "multiSelect".
    property list<optionValue> options
    property string textValue: ""
    // A number, or undefined for none.
    property var numberValue: undefined
    property string selectedOptionId: ""
    property var selectedOptionIds: []
    // {accountId, displayName, ...}, or {} for none.
    property userValue selectedUser
    property var labels: []
    // "yyyy-MM-dd", or "" for none.
    property string dateValue: ""

    signal textEdited(string text)
    signal numberEdited(var number)
    signal optionChosen(string optionId)
    signal optionsChosen(var optionIds)
    signal userCleared()
    signal labelsEdited(var labels)
    signal dateEdited(string date)

    implicitWidth: loader.implicitWidth
    implicitHeight: loader.implicitHeight

    function optionText(optionId: string): string {
        for (const option of field.options) {
            if (option.id === optionId)
                return option.name
        }
        return optionId
    }

    Loader {
        id: loader
        width: field.width
        sourceComponent: {
            switch (field.fieldType) {
            case "select": return selectComponent
            case "multiSelect": return multiSelectComponent
            case "textArea": return textAreaComponent
            case "number": return numberComponent
            case "user": return userComponent
            case "labels": return labelsComponent
            case "date": return dateComponent
            default: return textComponent
            }
        }
    }

    Component {
        id: selectComponent
        PlainComboBox {
            objectName: "selectControl"
            textRole: "name"
            valueRole: "id"
            model: [{ id: "", name: qsTr("None") }].concat(field.options)
            currentIndex: Math.max(0, indexOfValue(field.selectedOptionId))
            onActivated: field.optionChosen(currentValue)
            implicitContentWidthPolicy: ComboBox.WidestText
        }
    }

    Component {
        id: multiSelectComponent
        ColumnLayout {
            spacing: 8
            Flow {
                id: optionChips
                Layout.fillWidth: true
                visible: field.selectedOptionIds.length > 0
                spacing: 4
                Repeater {
                    model: field.selectedOptionIds
                    delegate: CreateChip {
                        required property string modelData
                        text: field.optionText(modelData)
                        chipColor: Theme.accent
                        maximumWidth: optionChips.width
                        onRemoveClicked: field.optionsChosen(field.selectedOptionIds.filter(id => id !== modelData))
                    }
                }
            }
            Button {
                id: addButton
                objectName: "addOptionButton"
                flat: true
                text: qsTr("Add")
                icon.source: "qrc:/qt/qml/Tavolin/resources/icons/plus.circle.svg"
                icon.color: Theme.accent
                icon.width: 14
                icon.height: 14
                enabled: field.selectedOptionIds.length !== field.options.length
                onClicked: addMenu.open()
                Menu {
                    id: addMenu
                    Repeater {
                        model: field.options.filter(option => !field.selectedOptionIds.includes(option.id))
                        delegate: PlainMenuItem {
                            required property optionValue modelData
                            text: modelData.name
                            onTriggered: field.optionsChosen(field.selectedOptionIds.concat([modelData.id]))
                        }
                    }
                }
            }
        }
    }

    Component {
        id: textComponent
        TextField {
            objectName: "textControl"
            placeholderText: qsTr("Value")
            text: field.textValue
            onTextEdited: field.textEdited(text)
        }
    }

    Component {
        id: textAreaComponent
        TextArea {
            id: textArea
            objectName: "textAreaControl"
            implicitHeight: Math.max(80, contentHeight + topPadding + bottomPadding)
            wrapMode: TextEdit.Wrap
            text: field.textValue
            onTextChanged: if (text !== field.textValue) field.textEdited(text)
            // Framed like the one-line fields, so that it reads as a place to type.
            background: Rectangle {
                radius: Theme.smallRadius
                color: Theme.textBackground
                border.width: 1
                border.color: textArea.activeFocus ? Theme.accent : Theme.fieldBorder
            }
        }
    }

    Component {
        id: numberComponent
        ColumnLayout {
            spacing: 2
            TextField {
                id: numberField
                objectName: "numberControl"
                Layout.fillWidth: true
                placeholderText: qsTr("Value")
                // What the typed text means: a number, null for an empty
                // text, NaN for a text that is not a number in the user's
                // locale. The text stays as typed; it is written anew only
                // when the value changes from elsewhere (a default filled in).
                property var typedNumber: null
                readonly property bool unparsable: typeof typedNumber === "number" && isNaN(typedNumber)

                function present(value) {
                    return value !== undefined && value !== null && !isNaN(value)
                }
                function showValue() {
                    const value = field.numberValue
                    typedNumber = present(value) ? Number(value) : null
                    if (!present(value)) {
                        text = ""
                        return
                    }
                    // Shortest round-trip digits, without group separators.
                    const locale = Qt.locale()
                    text = Number(value).toLocaleString(locale, "f", -128).split(locale.groupSeparator).join("")
                }
                function parse(typed) {
                    const trimmed = typed.trim()
                    if (trimmed === "")
                        return null
                    try {
                        return Number.fromLocaleString(Qt.locale(), trimmed)
                    } catch (e) {
                        return NaN
                    }
                }

                Component.onCompleted: showValue()
                Connections {
                    target: field
                    function onNumberValueChanged() {
                        const value = field.numberValue
                        const typed = numberField.typedNumber
                        const same = numberField.present(value) ? typed === Number(value)
                                                                : typed === null || numberField.unparsable
                        if (!same)
                            numberField.showValue()
                    }
                }
                onTextEdited: {
                    typedNumber = parse(text)
                    field.numberEdited(typedNumber === null || isNaN(typedNumber) ? undefined : typedNumber)
                }
            }
            Label {
                objectName: "numberProblem"
                Layout.fillWidth: true
                visible: numberField.unparsable
                text: qsTr("This is not a number. Type one like %1.").arg(Number(2.5).toLocaleString(Qt.locale(), "f", 1))
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.danger
                font.pixelSize: 11
            }
        }
    }

    Component {
        id: userComponent
        RowLayout {
            CreateUserAvatar {
                visible: field.selectedUser.accountId !== ""
                user: field.selectedUser
                size: 24
            }
            Label {
                Layout.fillWidth: true
                text: (field.selectedUser.accountId ?? "") !== "" ? field.selectedUser.displayName : qsTr("Unassigned")
                textFormat: Text.PlainText
                color: field.selectedUser.accountId !== "" ? Theme.text : Theme.secondaryText
                elide: Text.ElideRight
            }
            IconButton {
                visible: field.selectedUser.accountId !== ""
                iconName: "xmark.circle.fill"
                iconColor: Theme.secondaryText
                onClicked: field.userCleared()
            }
        }
    }

    Component {
        id: labelsComponent
        ColumnLayout {
            spacing: 8
            Flow {
                id: labelChips
                Layout.fillWidth: true
                visible: field.labels.length > 0
                spacing: 4
                Repeater {
                    model: field.labels
                    delegate: CreateChip {
                        required property string modelData
                        text: modelData
                        chipColor: "#2f6fdb"
                        maximumWidth: labelChips.width
                        onRemoveClicked: field.labelsEdited(field.labels.filter(label => label !== modelData))
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                TextField {
                    id: labelInput
                    objectName: "labelInput"
                    Layout.fillWidth: true
                    placeholderText: qsTr("Add label...")
                    onAccepted: addLabel()
                    function addLabel() {
                        const label = text.trim()
                        if (label === "")
                            return
                        if (!field.labels.includes(label))
                            field.labelsEdited(field.labels.concat([label]))
                        text = ""
                    }
                }
                IconButton {
                    objectName: "addLabelButton"
                    iconName: "plus.circle.fill"
                    iconColor: Theme.accent
                    enabled: labelInput.text.trim() !== ""
                    onClicked: labelInput.addLabel()
                }
            }
        }
    }

    Component {
        id: dateComponent
        RowLayout {
            DatePickerButton {
                objectName: "dateControl"
                visible: field.dateValue !== ""
                dateText: field.dateValue
                onDatePicked: text => field.dateEdited(text)
            }
            IconButton {
                visible: field.dateValue !== ""
                iconName: "xmark.circle.fill"
                iconColor: Theme.secondaryText
                onClicked: field.dateEdited("")
            }
            Button {
                objectName: "setDateButton"
                visible: field.dateValue === ""
                text: qsTr("Set Date")
                onClicked: field.dateEdited(Qt.formatDate(new Date(), "yyyy-MM-dd"))
            }
        }
    }
}
