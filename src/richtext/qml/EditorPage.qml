pragma ComponentBehavior: Bound
import QtQuick
import QtWebChannel
import QtWebEngine
import Tavolin

// One editor page: the bundled editor in a web view, its web channel and the
// coordinator that drives it. An editor view shows it while it edits; an
// EditorPagePool keeps it loaded between editors, so that opening one only
// sends the document.
WebEngineView {
    id: root

    // Shown while empty on the plain page used when the bundled page is
    // missing (that page is never pooled).
    property string placeholder: ""
    readonly property TipTapCoordinator coordinator: coordinator

    property url allowedUrl
    property bool loadedOnce: false

    webChannel: channel
    backgroundColor: "transparent"
    settings.javascriptCanOpenWindows: false
    settings.javascriptCanAccessClipboard: false
    settings.localContentCanAccessRemoteUrls: false
    settings.localContentCanAccessFileUrls: false
    settings.pluginsEnabled: false
    settings.localStorageEnabled: false

    TipTapCoordinator {
        id: coordinator
        // The page draws in the app's colours and follows a theme change.
        pageColors: ({
            text: Theme.text,
            caret: Theme.text,
            placeholder: Theme.tertiaryText,
            link: Theme.accent,
            selection: Theme.textSelection,
            selectedText: Theme.selectedText,
            code: Theme.surfaceHover,
            quote: Theme.fieldBorder,
            tableBorder: Theme.fieldBorder,
            tableHeader: Theme.surfaceHover,
            mention: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.2)
        })
        onEvaluateScript: (requestId, script, wantsResult) => {
            root.runJavaScript(coordinator.guardedScript(script), result => {
                coordinator.scriptFinished(requestId, result);
            });
        }
    }

    WebChannel {
        id: channel
    }

    // The page never leaves: only its own first load goes through.
    onNavigationRequested: request => {
        const allowed = root.allowedUrl.toString();
        const own = !root.loadedOnce && request.isMainFrame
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
            root.loadedOnce = true;
            coordinator.loadFinished(true, "");
        } else if (info.status === WebEngineView.LoadFailedStatus) {
            root.loadedOnce = true;
            coordinator.loadFinished(false, info.errorString);
        }
    }

    Component.onCompleted: {
        channel.registerObject("editorBridge", coordinator.messageHandler);
        root.userScripts.collection = [
            { name: "webchannel", sourceUrl: "qrc:/qtwebchannel/qwebchannel.js",
              injectionPoint: WebEngineScript.DocumentCreation, worldId: WebEngineScript.MainWorld },
            { name: "bridge", sourceUrl: "qrc:/editor/bridge.js",
              injectionPoint: WebEngineScript.DocumentCreation, worldId: WebEngineScript.MainWorld },
            { name: "keys", sourceCode: coordinator.keyScript,
              injectionPoint: WebEngineScript.DocumentReady, worldId: WebEngineScript.MainWorld }
        ];
        coordinator.webView = root;
        if (coordinator.pageAvailable()) {
            root.allowedUrl = coordinator.pageUrl();
            root.url = root.allowedUrl;
        } else {
            coordinator.markFallbackPage();
            root.loadHtml(coordinator.fallbackPage(root.placeholder));
        }
    }
}
