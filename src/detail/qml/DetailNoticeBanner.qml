import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// A failure of a panel action, above the panel's content, until dismissed;
// or, `neutral`, a plain note of what an action came to.
Rectangle {
    id: banner
    property string text
    property bool neutral: false
    readonly property color tint: neutral ? Theme.accent : Theme.danger
    signal dismissed()

    visible: text !== ""
    implicitHeight: row.implicitHeight + 16
    radius: 6
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.1)
    RowLayout {
        id: row
        x: 8
        y: 8
        width: parent.width - 16
        spacing: 6
        SvgIcon { name: banner.neutral ? "info.circle" : "exclamationmark.triangle"; color: banner.tint }
        PlainLabel {
            objectName: banner.objectName + "Text"
            text: banner.text
            font.pixelSize: 11
            color: banner.tint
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
