pragma ComponentBehavior: Bound
import QtQuick
import QtWebChannel
import QtWebEngine
import Tavolin

// Edits one rich-text document in the editor page. The embedding view sizes
// it; it has no size of its own.
Item {
    id: root

    // The document being edited: read when the page loads and whenever it
    // changes; written by the page's edits and by a submit.
    required property ADFDocumentBinding adfContent
    // Whether the page may be edited; followed while the view lives.
    required property bool isEditable
    // Shown while empty, on the plain page used when the editor page is missing.
    property string placeholder: ""
    // The user search behind mentions, or null: without one every mention
    // search answers an empty list.
    property AbstractUserService userService: null

    // The page's edit changed adfContent.
    signal contentChanged()
    // Ctrl+Return in the page; adfContent is up to date.
    signal submit()
    // The page's document could not be read; adfContent was left as it was.
    signal readFailed()

    readonly property TipTapCoordinator coordinator: coordinator
    // Set while the page's text could not be read (until the next good read).
    property bool readFailure: false

    TipTapCoordinator {
        id: coordinator
        content: root.adfContent
        editable: root.isEditable
        userService: root.userService
        onContentEdited: {
            root.readFailure = false;
            root.contentChanged();
        }
        onSubmitted: {
            root.readFailure = false;
            root.submit();
        }
        onReadFailed: {
            root.readFailure = true;
            root.readFailed();
        }
        onEvaluateScript: (requestId, script, wantsResult) => {
            webView.runJavaScript(coordinator.guardedScript(script), result => {
                coordinator.scriptFinished(requestId, result);
            });
        }
    }

    WebChannel {
        id: channel
    }

    WebEngineProfile {
        id: editorProfile
        offTheRecord: true
        httpCacheType: WebEngineProfile.MemoryHttpCache
        persistentCookiesPolicy: WebEngineProfile.NoPersistentCookies
    }

    WebEngineView {
        id: webView
        anchors.fill: parent
        profile: editorProfile
        webChannel: channel
        backgroundColor: "transparent"
        settings.javascriptCanOpenWindows: false
        settings.javascriptCanAccessClipboard: false
        settings.localContentCanAccessRemoteUrls: false
        settings.localContentCanAccessFileUrls: false
        settings.pluginsEnabled: false
        settings.localStorageEnabled: false

        property url allowedUrl
        property bool loadedOnce: false

        // The page never leaves: only its own first load goes through.
        onNavigationRequested: request => {
            const allowed = webView.allowedUrl.toString();
            const own = !webView.loadedOnce && request.isMainFrame
                && (allowed === "" || request.url.toString() === allowed);
            if (own)
                request.accept();
            else
                request.reject();
        }
        // No new windows: the request is left unanswered.
        onNewWindowRequested: request => {}
        onLoadingChanged: info => {
            if (info.status === WebEngineView.LoadSucceededStatus) {
                webView.loadedOnce = true;
                coordinator.loadFinished(true, "");
            } else if (info.status === WebEngineView.LoadFailedStatus) {
                webView.loadedOnce = true;
                coordinator.loadFinished(false, info.errorString);
            }
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: failureText.implicitHeight + 8
        visible: root.readFailure
        color: Theme.surface
        border.color: Theme.danger

        PlainLabel {
            id: failureText
            anchors.fill: parent
            anchors.margins: 4
            wrapMode: Text.Wrap
            color: Theme.danger
            text: qsTr("The editor's text could not be read. Copy it somewhere safe before you close the editor.")
        }
    }

    MentionSuggestionView {
        parent: root
        controller: coordinator.mentionPanel
    }

    Component.onCompleted: {
        channel.registerObject("editorBridge", coordinator.messageHandler);
        webView.userScripts.collection = [
            { name: "webchannel", sourceUrl: "qrc:/qtwebchannel/qwebchannel.js",
              injectionPoint: WebEngineScript.DocumentCreation, worldId: WebEngineScript.MainWorld },
            { name: "bridge", sourceUrl: "qrc:/editor/bridge.js",
              injectionPoint: WebEngineScript.DocumentCreation, worldId: WebEngineScript.MainWorld },
            { name: "keys", sourceCode: coordinator.keyScript,
              injectionPoint: WebEngineScript.DocumentReady, worldId: WebEngineScript.MainWorld }
        ];
        coordinator.webView = webView;
        coordinator.attach();
        if (coordinator.pageAvailable()) {
            webView.allowedUrl = coordinator.pageUrl();
            webView.url = webView.allowedUrl;
        } else {
            coordinator.markFallbackPage();
            webView.loadHtml(coordinator.fallbackPage(root.placeholder));
        }
    }
}
