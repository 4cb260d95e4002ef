import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// A failure of a panel action, above the panel's content, until dismissed.
Rectangle {
    id: banner
    property string text
    signal dismissed()

    visible: text !== ""
    implicitHeight: row.implicitHeight + 16
    radius: 6
    color: Qt.rgba(Theme.danger.r, Theme.danger.g, Theme.danger.b, 0.1)
    RowLayout {
        id: row
        x: 8
        y: 8
        width: parent.width - 16
        spacing: 6
        SvgIcon { name: "exclamationmark.triangle"; color: Theme.danger }
        PlainLabel {
            objectName: banner.objectName + "Text"
            text: banner.text
            font.pixelSize: 11
            color: Theme.danger
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Button {
            objectName: banner.objectName + "Dismiss"
            text: qsTr("Dismiss")
            flat: true
            font.pixelSize: 11
            onClicked: banner.dismissed()
        }
    }
}
