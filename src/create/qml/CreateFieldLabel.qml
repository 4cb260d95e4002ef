import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// A field's title with a red "*" when the field is required. A title longer
// than the form is wide is cut with "…" (the star stays); it never widens
// the form.
Item {
    id: label

    property string title: ""
    property bool isRequired: false

    Layout.fillWidth: true
    implicitWidth: titleText.implicitWidth + (star.visible ? star.implicitWidth + 2 : 0)
    implicitHeight: titleText.implicitHeight

    Label {
        id: titleText
        width: Math.min(implicitWidth, label.width - (star.visible ? star.implicitWidth + 2 : 0))
        text: label.title
        textFormat: Text.PlainText
        color: Theme.text
        font.weight: Font.DemiBold
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    Label {
        id: star
        x: titleText.width + 2
        visible: label.isRequired
        text: "*"
        textFormat: Text.PlainText
        color: Theme.danger
        font.weight: Font.DemiBold
    }
}
