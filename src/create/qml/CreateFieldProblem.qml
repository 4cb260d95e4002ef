import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// What is wrong with one field of the create form, under it: a required
// field left empty, or what the site said when it refused the field's value.
Label {
    Layout.fillWidth: true
    visible: text !== ""
    wrapMode: Text.Wrap
    textFormat: Text.PlainText
    color: Theme.danger
    font.pixelSize: 11
}
