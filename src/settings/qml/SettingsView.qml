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
    // Whether a site is signed in to. Signed out (before the first sign-in
    // too) every tab stays: Account has no site and no sign-out, and what
    // comes from a board or a site waits for one; the preferences and the
    // consent can be changed all the same.
    required property bool signedIn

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

    StackLayout {
        objectName: "settingsPages"
        anchors.fill: parent
        currentIndex: tabBar.currentIndex

        AccountSettingsTab {
            appState: root.appState
            signedIn: root.signedIn
        }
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
