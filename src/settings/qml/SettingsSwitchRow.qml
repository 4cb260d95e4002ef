import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// A labelled switch that fills its row; `toggled` fires only when the user
// flips it.
RowLayout {
    id: row

    property string text: ""
    // A second, smaller line under the text, when not empty.
    property string detail: ""
    property bool checked: false
    signal toggled(bool checked)

    Layout.fillWidth: true

    ColumnLayout {
        spacing: 0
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
        Label {
            objectName: "detail"
            visible: row.detail !== ""
            text: row.detail
            textFormat: Text.PlainText
            color: Theme.secondaryText
            font.pointSize: Theme.font.pointSize * 0.85
            elide: Text.ElideRight
            maximumLineCount: 1
            Layout.fillWidth: true
        }
    }
    ThemedSwitch {
        objectName: "switch"
        checked: row.checked
        onToggled: row.toggled(checked)
        Accessible.name: row.text
    }
}
