import QtQuick
import QtQuick.Controls
import Tavolin

// A field's title with a red "*" when the field is required.
Row {
    id: label

    property string title: ""
    property bool isRequired: false

    spacing: 2

    Label {
        text: label.title
        textFormat: Text.PlainText
        color: Theme.text
        font.weight: Font.DemiBold
    }
    Label {
        visible: label.isRequired
        text: "*"
        textFormat: Text.PlainText
        color: Theme.danger
        font.weight: Font.DemiBold
    }
}
