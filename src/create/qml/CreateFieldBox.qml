import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// A titled box of the create form: the field label above its content on a
// rounded panel, stretched to the form's width.
ColumnLayout {
    id: box

    property string title: ""
    property bool isRequired: false
    default property alias content: panelContent.data

    spacing: 6

    CreateFieldLabel {
        title: box.title
        isRequired: box.isRequired
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: panelContent.implicitHeight + 18
        radius: Theme.radius
        color: Theme.surface
        border.color: Theme.border

        ColumnLayout {
            id: panelContent
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            anchors.topMargin: 11
            anchors.bottomMargin: 7
            spacing: 4
        }
    }
}
