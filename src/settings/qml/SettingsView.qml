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

    required property SettingsPreferences preferences
    required property SettingsAccount account
    required property CardConfigurationViewModel cardConfiguration
    // The loaded board's issue types and statuses, empty while there is none.
    required property list<optionValue> boardIssueTypes
    required property list<optionValue> boardStatuses
    // Whether a site is signed in to. Signed out (before the first sign-in
    // too) every tab stays: Account has no site and no sign-out, and what
    // comes from a board or a site waits for one; the preferences and the
    // consent can be changed all the same.
    required property bool signedIn

    // The Filters tab changed the hidden sets (see FilterSettingsTab).
    signal filtersChosen()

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
                        font.pointSize: Theme.font.pointSize * 0.9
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
            account: root.account
            signedIn: root.signedIn
        }
        CardConfigurationView {
            settings: root.preferences
            fields: root.cardConfiguration
        }
        FilterSettingsTab {
            settings: root.preferences
            issueTypes: root.boardIssueTypes
            statuses: root.boardStatuses
            onFiltersChosen: root.filtersChosen()
        }
        BoardSettingsTab { settings: root.preferences }
        RefreshSettingsTab { settings: root.preferences }
    }
}
