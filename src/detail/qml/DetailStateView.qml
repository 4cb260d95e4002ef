pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// What the panel shows instead of an issue: loading, a failed load with
// Retry, or nothing selected.
Item {
    id: root
    required property string panelState // "loading", "error" or "empty"
    required property string errorText
    signal retryRequested()

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(root.width - 32, 360)
        spacing: 16

        DelayedBusyIndicator {
            visible: root.panelState === "loading"
            active: visible
            scale: 1.5
            Layout.alignment: Qt.AlignHCenter
        }
        SvgIcon {
            visible: root.panelState !== "loading"
            name: root.panelState === "error" ? "exclamationmark.triangle" : "doc.text"
            color: root.panelState === "error" ? Theme.danger : Theme.secondaryText
            implicitWidth: 40
            implicitHeight: 40
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            text: root.panelState === "loading" ? qsTr("Loading issue...")
                : root.panelState === "error" ? qsTr("Failed to load issue") : qsTr("Select an issue")
            font.bold: true
            color: root.panelState === "loading" ? Theme.secondaryText : Theme.text
            Layout.alignment: Qt.AlignHCenter
        }
        PlainLabel {
            visible: root.panelState !== "loading"
            text: root.panelState === "error" ? root.errorText : qsTr("Click on a card to view its details")
            color: Theme.secondaryText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
        Button {
            visible: root.panelState === "error"
            text: qsTr("Retry")
            highlighted: true
            Layout.alignment: Qt.AlignHCenter
            onClicked: root.retryRequested()
        }
    }
}
