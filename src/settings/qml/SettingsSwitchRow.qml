import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// A labelled switch that fills its row; `toggled` fires only when the user
// flips it.
RowLayout {
    id: row

    property string text: ""
    property bool checked: false
    signal toggled(bool checked)

    Layout.fillWidth: true

    Label {
        objectName: "label"
        text: row.text
        textFormat: Text.PlainText
        color: Theme.text
        elide: Text.ElideRight
        maximumLineCount: 1
        Layout.fillWidth: true
    }
    Switch {
        objectName: "switch"
        checked: row.checked
        onToggled: row.toggled(checked)
        Accessible.name: row.text
    }
}
