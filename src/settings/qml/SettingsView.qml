pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// The settings window's content: five tabs, starting on Account. Every
// control writes its preference the moment it changes; there is no apply step.
Page {
    id: root
    objectName: "settingsView"

    required property AppState appState
    // The main window's board, or null while there is none.
    required property BoardViewModel board
    // Whether a site is signed in to. Signed out, the window says only that
    // (the tabs, with the last board's columns, are hidden); they come back,
    // on Account, with the next sign-in.
    required property bool signedIn
    onSignedInChanged: tabBar.currentIndex = 0

    readonly property var tabs: [
        { title: qsTr("Account"), icon: "person.circle" },
        { title: qsTr("Card Appearance"), icon: "rectangle.stack" },
        { title: qsTr("Filters"), icon: "line.3.horizontal.decrease.circle" },
        { title: qsTr("Board"), icon: "rectangle.3.group" },
        { title: qsTr("Refresh"), icon: "arrow.clockwise" }
    ]

    background: Rectangle { color: Theme.windowBackground }

    header: TabBar {
        id: tabBar
        objectName: "settingsTabBar"
        visible: root.signedIn
        Repeater {
            model: root.tabs
            delegate: TabButton {
                id: tabButton
                required property var modelData
                required property int index
                objectName: "tab_" + index
                text: modelData.title
                width: implicitWidth
                contentItem: ColumnLayout {
                    spacing: 2
                    SvgIcon {
                        name: tabButton.modelData.icon
                        color: tabButton.checked ? Theme.accent : Theme.secondaryText
                        Layout.alignment: Qt.AlignHCenter
                        implicitWidth: 18
                        implicitHeight: 18
                    }
                    Label {
                        text: tabButton.text
                        color: tabButton.checked ? Theme.accent : Theme.text
                        font.pointSize: Qt.application.font.pointSize * 0.9
                        Layout.alignment: Qt.AlignHCenter
                    }
                }
            }
        }
    }

    PlainLabel {
        objectName: "signedOutSettings"
        visible: !root.signedIn
        anchors.centerIn: parent
        text: qsTr("Sign in to change settings.")
        color: Theme.secondaryText
    }

    StackLayout {
        objectName: "settingsPages"
        anchors.fill: parent
        visible: root.signedIn
        currentIndex: tabBar.currentIndex

        AccountSettingsTab { appState: root.appState }
        CardConfigurationView {
            settings: root.appState.settings
            fields: root.appState.cardConfiguration
        }
        FilterSettingsTab {
            settings: root.appState.settings
            board: root.board
        }
        BoardSettingsTab { settings: root.appState.settings }
        RefreshSettingsTab { settings: root.appState.settings }
    }
}
