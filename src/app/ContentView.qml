import QtQuick
import Tavolin

// The main window's content: the site list, the main view or the sign-in
// screen, as the router says.
Item {
    id: root
    objectName: "contentView"

    property AppState appState: null
    property OAuthManager authManager: null
    property ContentRouter router: null
    property AppCommands commands: null

    readonly property string route: router !== null ? router.route : "login"
    readonly property Item screen: loader.item

    Loader {
        id: loader
        objectName: "screenLoader"
        anchors.fill: parent
        sourceComponent: root.route === "main" ? mainScreen
                         : root.route === "sites" ? siteScreen : loginScreen
    }

    Component {
        id: mainScreen
        MainView {
            appState: root.appState
            commands: root.commands
        }
    }
    Component {
        id: siteScreen
        SiteSelectionView {
            authManager: root.authManager
        }
    }
    Component {
        id: loginScreen
        LoginView {
            authManager: root.authManager
            startupError: root.appState !== null ? root.appState.startupError : ""
        }
    }
}
