import QtQuick
import Tavolin
import QtQuick.Controls
import QtQuick.Layouts

// The screen of a user who is not signed in: the app's name, the notice the
// start-up checks left, and the way in (the browser sign-in). What the lower
// area shows follows the sign-in manager's state.
Item {
    id: root
    objectName: "loginView"

    // The OAuthManager.
    property OAuthManager authManager: null
    // The application state's start-up notice ("" when there is none).
    property string startupError: ""

    readonly property string authStateName: authManager !== null ? authManager.stateName : "loggedOut"

    implicitWidth: 400
    implicitHeight: 400

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.max(0, Math.min(root.width - 120, 520))
        spacing: 24

        Row {
            objectName: "appIcon"
            Layout.alignment: Qt.AlignHCenter
            spacing: 5
            Repeater {
                model: 3
                Rectangle {
                    required property int index
                    width: 16
                    height: index === 1 ? 40 : 52
                    radius: 3
                    color: "#2f6fde"
                }
            }
        }

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Tavolin")
            textFormat: Text.PlainText
            font.pointSize: 26
            font.bold: true
        }

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("A native Kanban board for Jira Cloud")
            textFormat: Text.PlainText
            font.pointSize: 15
            opacity: 0.65
        }

        Item {
            Layout.preferredHeight: 40
        }

        Rectangle {
            objectName: "startupNotice"
            visible: root.startupError.length > 0
            Layout.fillWidth: true
            implicitHeight: noticeRow.implicitHeight + 16
            radius: 8
            color: Qt.rgba(1.0, 0.6, 0.0, 0.1)

            RowLayout {
                id: noticeRow
                anchors.fill: parent
                anchors.margins: 8
                spacing: 8
Image {
                    objectName: "startupNoticeIcon"
                    // Symbols come from the bundled icons, never from a font.
                    source: "qrc:/qt/qml/Tavolin/resources/icons/info.circle.svg"
                    sourceSize.width: 16
                    sourceSize.height: 16
                    Layout.preferredWidth: 16
                    Layout.preferredHeight: 16
                }
                Label {
                    objectName: "startupNoticeText"
                    Layout.fillWidth: true
                    text: root.startupError
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    opacity: 0.7
                }
            }
        }

        Button {
            objectName: "connectButton"
            visible: root.authStateName === "loggedOut"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Connect to Jira")
            highlighted: true
            font.pointSize: 15
            leftPadding: 24
            rightPadding: 24
            topPadding: 12
            bottomPadding: 12
            onClicked: root.authManager.startAuthorization()
        }

        ColumnLayout {
            objectName: "connectingArea"
            visible: root.authStateName === "authenticating"
            Layout.alignment: Qt.AlignHCenter
            spacing: 12

            BusyIndicator {
                objectName: "progressIndicator"
                Layout.alignment: Qt.AlignHCenter
                running: parent.visible
            }
            Label {
                objectName: "progressLabel"
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Connecting to Jira...")
                textFormat: Text.PlainText
            }
            // The browser gives no cancel of its own: this ends the sign-in.
            Button {
                objectName: "cancelButton"
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Cancel")
                flat: true
                onClicked: root.authManager.cancelAuthorization()
            }
        }

        ColumnLayout {
            objectName: "errorArea"
            visible: root.authStateName === "error"
            Layout.fillWidth: true
            spacing: 16

            Rectangle {
                objectName: "errorRow"
                Layout.fillWidth: true
                implicitHeight: errorRow.implicitHeight + 16
                radius: 8
                color: Qt.rgba(1.0, 0.0, 0.0, 0.1)

                RowLayout {
                    id: errorRow
                    anchors.fill: parent
                    anchors.margins: 8
                    spacing: 8
                    Image {
                        objectName: "errorIcon"
                        source: "qrc:/qt/qml/Tavolin/resources/icons/exclamationmark.triangle.svg"
                        sourceSize.width: 16
                        sourceSize.height: 16
                        Layout.preferredWidth: 16
                        Layout.preferredHeight: 16
                    }
                    Label {
                        objectName: "errorText"
                        Layout.fillWidth: true
                        text: root.authManager !== null ? root.authManager.errorMessage : ""
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: "red"
                    }
                }
            }

            Button {
                objectName: "tryAgainButton"
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Try Again")
                highlighted: true
                onClicked: root.authManager.startAuthorization()
            }
        }
    }
}
