import QtQuick
import Tavolin

// Not "pragma ComponentBehavior: Bound": Qt 6.4 refuses to let this
// file's Loader instantiate bound components ("Cannot instantiate bound
// component outside its creation context").

// The main window's content: the site list, the main view or the sign-in
// screen, as the router says.
Item {
    id: root
    objectName: "contentView"
    // The main window's content item, once the window takes it in.
    anchors.fill: parent

    required property AppState appState
    required property OAuthManager authManager
    required property ContentRouter router
    required property AppCommands commands
    // The board toolbar's settings button.
    signal settingsRequested()

    readonly property string route: router.route
    readonly property Item screen: loader.item /* 6.4 qmllint: Loader.item is a QObject */ // qmllint disable type
    // The window title: the main screen's while it shows.
    readonly property string windowTitle: route === "main" && shownHub ? shownHub.windowTitle : "Tavolin"

    // The hub the main screen is built on. It follows the application's hub
    // but never turns back to null: at sign-out the main screen goes with
    // the route, and the hub it showed is deleted after it.
    property MainViewModel shownHub: null

    function adoptHub() {
        if (root.appState.mainViewModel)
            root.shownHub = root.appState.mainViewModel
    }
    Component.onCompleted: adoptHub()
    Connections {
        target: root.appState
        function onMainViewModelChanged() { root.adoptHub() }
    }

    // Each screen is made from its file's address, so only the one shown
    // has its files read: a start signed in reads no sign-in screen, and
    // the sign-in screen comes up without the main screen's many files.
    readonly property url screenSource: route === "main" && !shownHub ? "" : router.screenFile
    onScreenSourceChanged: showScreen()

    // A screen is made once for its address: asked again for the one it
    // shows, the loader would make it anew.
    function showScreen() {
        if (loader.source.toString() !== root.screenSource.toString()) /* 6.4 qmllint: url has no toString */ // qmllint disable type
            loader.setSource(root.screenSource, { content: root })
    }

    function confirmSignOut() {
        signOutConfirmation.ensure().request()
    }

    Loader {
        id: loader
        objectName: "screenLoader"
        anchors.fill: parent
        Component.onCompleted: root.showScreen()
    }

    // Made after the window's first frame, or when first asked for.
    DeferredLoader {
        id: signOutConfirmation
        anchors.fill: parent
        file: Qt.resolvedUrl("../settings/qml/SignOutConfirmation.qml")
        properties: ({ account: root.appState.settingsAccount })
    }
}
