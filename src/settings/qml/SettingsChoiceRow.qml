import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// A labelled menu of fixed choices ({title, value}). A stored value that is
// not among them shows no selection and stays in force until the user
// chooses one.
RowLayout {
    id: row

    property string text: ""
    property var choices: []
    property var value
    signal chosen(var value)

    Layout.fillWidth: true

    function indexOfValue(value) {
        for (let i = 0; i < row.choices.length; ++i) {
            if (row.choices[i].value === value)
                return i
        }
        return -1
    }

    Label {
        text: row.text
        textFormat: Text.PlainText
        color: Theme.text
        Layout.fillWidth: true
    }
    ComboBox {
        id: choiceBox
        objectName: "comboBox"
        // The pop-up opens under the box, so that its first entry does not
        // lie under the pointer and take the highlight from the current one.
        popup.y: choiceBox.height
        model: row.choices
        textRole: "title"
        currentIndex: row.indexOfValue(row.value)
        displayText: currentIndex >= 0 ? currentText : ""
        implicitContentWidthPolicy: ComboBox.WidestText
        onActivated: index => row.chosen(row.choices[index].value)
        Accessible.name: row.text
    }
}
