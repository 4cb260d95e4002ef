import QtQuick
import Tavolin
import QtQuick.Controls
import QtQuick.Layouts

// The main window: the menus, the routed content and the settings window.
// The application hands in its objects as initial properties.
ApplicationWindow {
    id: window
    objectName: "mainWindow"
    title: content.windowTitle
    width: 1200
    height: 800
    visible: true

    property AppState appState: null
    property OAuthManager authManager: null
    property ContentRouter router: null
    property AppCommands commands: null
    property SoftwareUpdater updater: null
    // Places the windows the app opens over this one.
    property WindowStateManager windowState: null

    readonly property bool showingMain: router !== null && router.route === "main"
    // The sign-in screens need room for their text and buttons too. The
    // window never changes its own size: what it shows fits the size the
    // user gives it.
    minimumWidth: showingMain ? 900 : 480
    minimumHeight: showingMain ? 600 : 560

    // Quitting (the menu, Ctrl+Q, closing the window) asks first while
    // something typed is not sent; once Quit is chosen, nothing asks again.
    property bool quitConfirmed: false
    function requestQuit() {
        if (window.mayQuitNow())
            window.commands.requestQuit()
    }
    function mayQuitNow() {
        if (window.quitConfirmed || window.appState === null || !window.appState.hasUnsentWork())
            return true
        quitConfirmation.ensure().ask()
        return false
    }
    onClosing: close => { close.accepted = window.mayQuitNow() }

    function openSettings() {
        // Opens over this window, whole on its screen; once open it stays
        // where the user puts it.
        if (!settingsWindow.visible && window.windowState)
            window.windowState.placeOver(settingsWindow, window)
        settingsWindow.show()
        settingsWindow.raise()
        settingsWindow.requestActivate()
    }

    Action {
        id: newIssueAction
        objectName: "newIssueAction"
        text: qsTr("New Issue")
        shortcut: "Ctrl+N"
        enabled: window.commands !== null && window.commands.newIssueEnabled
        onTriggered: window.commands.requestNewIssue()
    }
    Action {
        id: settingsAction
        objectName: "settingsAction"
        text: qsTr("Settings…")
        shortcut: "Ctrl+,"
        onTriggered: window.openSettings()
    }
    Action {
        id: quitAction
        objectName: "quitAction"
        text: qsTr("Quit")
        shortcut: "Ctrl+Q"
        onTriggered: window.requestQuit()
    }
    // Ctrl+Q from the create sheet too, which blocks this window (and so its
    // shortcuts) while it is open and whose form may be the unsent work.
    Shortcut {
        sequence: "Ctrl+Q"
        context: Qt.ApplicationShortcut
        enabled: window.commands !== null && window.commands.showCreateIssueSheet
        onActivated: window.requestQuit()
    }
    Action {
        id: refreshBoardAction
        objectName: "refreshBoardAction"
        text: qsTr("Refresh Board")
        shortcut: "Ctrl+R"
        enabled: window.commands !== null && window.commands.refreshBoardEnabled
        onTriggered: window.commands.requestRefreshBoard()
    }
    Action {
        id: focusSearchAction
        objectName: "focusSearchAction"
        text: qsTr("Focus Search")
        shortcut: "Ctrl+F"
        enabled: window.commands !== null && window.commands.focusSearchEnabled
        onTriggered: window.commands.requestFocusSearch()
    }
    Action {
        id: aboutAction
        objectName: "aboutAction"
        text: qsTr("About Tavolin")
        onTriggered: aboutDialog.ensure().open()
    }
    Action {
        id: checkForUpdatesAction
        objectName: "checkForUpdatesAction"
        text: qsTr("Check for Updates…")
        enabled: window.commands !== null && window.commands.checkForUpdatesEnabled
        onTriggered: window.commands.requestCheckForUpdates()
    }

    menuBar: MenuBar {
        id: menuBar
        // Qt 6.4 leaves a title lit when Esc closes its menu while the
        // pointer is on the title: each closing menu puts out the titles
        // whose menus are closed.
        function putOutClosedTitles() {
            for (let i = 0; i < menuBar.count; ++i) {
                const title = menuBar.itemAt(i)
                if (title && !(title.menu && title.menu.visible))
                    title.highlighted = false
            }
        }
        Menu {
            id: fileMenu
            title: qsTr("&File")
            onAboutToShow: menuEntries.ensure()
            onClosed: menuBar.putOutClosedTitles()
        }
        Menu {
            id: viewMenu
            title: qsTr("&View")
            onAboutToShow: menuEntries.ensure()
            onClosed: menuBar.putOutClosedTitles()
        }
        Menu {
            id: helpMenu
            title: qsTr("&Help")
            onAboutToShow: menuEntries.ensure()
            onClosed: menuBar.putOutClosedTitles()
        }
    }

    // What the window does not show when it opens (the menus' entries, the
    // dialogs) is made after its first frame, or when it is first asked for.
    DeferredLoader {
        id: menuEntries
        file: Qt.resolvedUrl("MainMenuEntries.qml")
        properties: ({
            entries: [[fileMenu, [newIssueAction, null, settingsAction, null, quitAction]],
                      [viewMenu, [refreshBoardAction, focusSearchAction]],
                      [helpMenu, [aboutAction, checkForUpdatesAction]]]
        })
    }

    readonly property bool checkingSession: appState !== null && appState.checkingSession
    // What cannot be kept on disk: the sign-in record, the preferences.
    readonly property string storageProblem: [authManager !== null ? authManager.storageProblem : "",
                                              appState !== null ? appState.settings.storageProblem : ""]
        .filter(problem => problem.length > 0).join("\n") /* 6.4 qmllint: no Array methods on C++ lists */ // qmllint disable type

    // Notices about the session itself, below whatever screen shows.
    footer: ColumnLayout {
        objectName: "sessionNotices"
        spacing: 0
        visible: window.checkingSession || window.storageProblem.length > 0

        Rectangle {
            id: checkingNotice
            objectName: "checkingSessionNotice"
            visible: window.checkingSession
            Layout.fillWidth: true
            implicitHeight: checkingRow.implicitHeight + 12
            color: Qt.rgba(0.18, 0.44, 0.87, 0.12)
            RowLayout {
                id: checkingRow
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 8
                DelayedBusyIndicator {
                    active: checkingNotice.visible
                    Layout.preferredWidth: 20
                    Layout.preferredHeight: 20
                }
                Label {
                    Layout.fillWidth: true
                    text: qsTr("Checking your sign-in with Jira…")
                    textFormat: Text.PlainText
                }
            }
        }

        Rectangle {
            id: storageNotice
            objectName: "storageProblemNotice"
            visible: window.storageProblem.length > 0
            Layout.fillWidth: true
            implicitHeight: storageRow.implicitHeight + 12
            color: Qt.rgba(1.0, 0.6, 0.0, 0.15)
            RowLayout {
                id: storageRow
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                spacing: 8
                Label {
                    objectName: "storageProblemText"
                    Layout.fillWidth: true
                    text: window.storageProblem
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                }
            }
        }
    }

    // The routed content, made by the application before the window (it
    // needs none, and is made while the GL driver loads): the window puts
    // it in its scene.
    required property ContentView content
    Component.onCompleted: content.parent = window.contentItem
    Connections {
        target: window.content
        function onSettingsRequested() { window.openSettings() }
    }

    ToolTipsGiveWay {}

    SettingsWindow {
        id: settingsWindow
        appState: window.appState
        signedIn: window.showingMain
    }

    DeferredLoader {
        id: quitConfirmation
        file: Qt.resolvedUrl("QuitConfirmation.qml")
    }
    Connections {
        target: quitConfirmation.item
        function onQuitChosen() {
            window.quitConfirmed = true
            window.commands.requestQuit()
        }
    }

    DeferredLoader {
        id: aboutDialog
        anchors.fill: parent
        file: Qt.resolvedUrl("AboutDialog.qml")
    }

    DeferredLoader {
        id: updateDialog
        anchors.fill: parent
        file: Qt.resolvedUrl("UpdateDialog.qml")
        properties: ({ updater: window.updater })
    }

    Connections {
        target: window.updater
        ignoreUnknownSignals: true
        function onCheckFinished() { updateDialog.ensure().open() }
    }
}
