import QtQuick
import Tavolin
import QtQuick.Controls
import QtQuick.Layouts

// The list of Jira Cloud sites the account reaches, shown while the user
// chooses one. A row selects its site; "Cancel" signs out.
Item {
    id: root
    objectName: "siteSelectionView"

    // The OAuthManager; its `sites` model holds the rows.
    property OAuthManager authManager: null

    implicitWidth: 450
    implicitHeight: 400

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.max(0, Math.min(root.width - 80, 400))
        spacing: 24

        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 8

            Column {
                objectName: "headerIcon"
                Layout.alignment: Qt.AlignHCenter
                spacing: 3
                Repeater {
                    model: 3
                    Rectangle {
                        width: 44
                        height: 11
                        radius: 2
                        color: "#2f6fde"
                    }
                }
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Select a Jira Site")
                textFormat: Text.PlainText
                font.pointSize: 20
                font.weight: Font.DemiBold
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Choose which Jira Cloud site you want to connect to")
                textFormat: Text.PlainText
                opacity: 0.65
            }
        }

        Item {
            Layout.preferredHeight: 20
        }

        ListView {
            id: siteList
            objectName: "siteList"
            Layout.fillWidth: true
            // Every row at once while they fit; beyond that the list scrolls.
            readonly property int rowHeight: 72
            Layout.preferredHeight: Math.min(Math.max(count * (rowHeight + spacing) - spacing, 0),
                                             Math.max(root.height - 300, rowHeight))
            spacing: 12
            clip: true
            interactive: contentHeight > height
            model: root.authManager !== null ? root.authManager.sites : null

            delegate: ItemDelegate {
                id: row
                objectName: "siteRow_" + siteId

                required property int index
                required property string siteId
                required property string name
                required property string displayUrl
                required property url avatarSource

                width: ListView.view.width
                height: siteList.rowHeight
                padding: 16
                onClicked: root.authManager.selectSiteAt(index)

                background: Rectangle {
                    radius: 10
                    color: row.down ? row.palette.midlight : row.palette.base
                    border.width: 1
                    border.color: Qt.rgba(0.5, 0.5, 0.5, 0.2)
                }

                contentItem: RowLayout {
                    spacing: 16

                    Rectangle {
                        Layout.preferredWidth: 40
                        Layout.preferredHeight: 40
                        radius: 8
                        color: Qt.rgba(0.5, 0.5, 0.5, 0.1)
                        clip: true

                        Image {
                            id: avatar
                            objectName: "avatarImage"
                            anchors.fill: parent
                            source: row.avatarSource
                            fillMode: Image.PreserveAspectFit
                            asynchronous: true
                            visible: status === Image.Ready
                        }
                        Image {
                            objectName: "avatarPlaceholder"
                            anchors.centerIn: parent
                            visible: avatar.status !== Image.Ready
                            source: "qrc:/qt/qml/Tavolin/resources/icons/rectangle.stack.svg"
                            sourceSize.width: 20
                            sourceSize.height: 20
                            opacity: 0.6
                        }
                    }

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            objectName: "siteName"
                            Layout.fillWidth: true
                            text: row.name
                            textFormat: Text.PlainText
                            font.bold: true
                            elide: Text.ElideRight
                        }
                        Label {
                            objectName: "siteAddress"
                            Layout.fillWidth: true
                            text: row.displayUrl
                            textFormat: Text.PlainText
                            font.pointSize: 9
                            opacity: 0.65
                            elide: Text.ElideRight
                        }
                    }

                    Image {
                        objectName: "rowChevron"
                        source: "qrc:/qt/qml/Tavolin/resources/icons/chevron.right.svg"
                        sourceSize.width: 14
                        sourceSize.height: 14
                        Layout.preferredWidth: 14
                        Layout.preferredHeight: 14
                        opacity: 0.6
                    }
                }
            }
        }

        Item {
            Layout.preferredHeight: 20
        }

        Button {
            objectName: "cancelButton"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Cancel")
            flat: true
            onClicked: root.authManager.logout()
        }
    }
}
