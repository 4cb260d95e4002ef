pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tavolin

// Account: the connected site, the usage-data consent and signing out.
// Signed out, the section of the site shows its title alone and there is
// nothing to sign out of; the consent can be changed either way.
SettingsForm {
    id: tab
    objectName: "accountSettingsTab"

    required property SettingsAccount account
    required property bool signedIn

    SettingsSection {
        title: qsTr("Jira Connection")

        RowLayout {
            objectName: "connectedSiteRow"
            visible: tab.signedIn && tab.account.connectedSiteUrl.length > 0
            Layout.fillWidth: true
            Label { text: qsTr("Connected Site"); color: Theme.text }
            Item { Layout.fillWidth: true }
            Label {
                text: tab.account.connectedSiteUrl
                textFormat: Text.PlainText
                color: Theme.secondaryText
                elide: Text.ElideMiddle
                Layout.maximumWidth: 260
            }
        }
        RowLayout {
            objectName: "cloudIdRow"
            visible: tab.signedIn && tab.account.connectedCloudId.length > 0
            Layout.fillWidth: true
            Label { text: qsTr("Cloud ID"); color: Theme.text }
            Item { Layout.fillWidth: true }
            Label {
                text: tab.account.connectedCloudId
                textFormat: Text.PlainText
                color: Theme.tertiaryText
                font.pointSize: Theme.font.pointSize * 0.85
                elide: Text.ElideMiddle
                Layout.maximumWidth: 260
            }
        }
    }

    SettingsSection {
        title: qsTr("Privacy")
        footer: qsTr("Counts which features are used. Never includes issue content or account details.")

        SettingsSwitchRow {
            objectName: "usageDataSwitch"
            text: qsTr("Share anonymous usage data")
            checked: tab.account.shareUsageData
            onToggled: checked => tab.account.shareUsageData = checked
        }
    }

    SettingsSection {
        visible: tab.signedIn
        Button {
            objectName: "signOutButton"
            text: qsTr("Sign Out")
            palette.buttonText: Theme.danger
            onClicked: signOutConfirmation.request()
        }
        SignOutConfirmation {
            id: signOutConfirmation
            account: tab.account
        }
    }
}
