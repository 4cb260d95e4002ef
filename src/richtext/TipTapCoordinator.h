#pragma once

#include "model/ADFDocument.h"
#include "richtext/ADFDocumentBinding.h"
#include "richtext/MentionSuggestionController.h"
#include "richtext/TipTapMessageHandler.h"
#include "services/AbstractUserService.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QUrl>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

// The bridge between one editor view and its editor page: it holds what the
// page is known to hold, decides when a document is sent, held back or
// skipped, handles the page's messages and runs the mention search.
//
// The page is reached through evaluateScript(): the editor view runs the
// script in its web view and hands the result back with scriptFinished().
// Page -> host messages arrive through postMessage() on "editorBridge".
//
// A page outlives its editor view when it comes from an EditorPagePool: the
// view attaches, edits, and detaches; detaching empties the page and drops
// everything of the view (document, user search, pending reads), so the next
// view finds a page as good as new.
//
// States, from isReady and navigationComplete:
//   Loading            false false  documents held; edits and submits ignored
//   Ready, load runs   true  false  documents sent; edits and submits ignored
//   Loaded, not ready  false true   documents held until "ready"; edits acted on
//   Live               true  true   documents sent; edits acted on
class TipTapCoordinator : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The web view; every page operation does nothing without one.
    Q_PROPERTY(QObject *webView READ webView WRITE setWebView NOTIFY webViewChanged)
    // The document the view edits.
    Q_PROPERTY(ADFDocumentBinding *content READ content WRITE setContent NOTIFY contentBindingChanged)
    // Whether the page may be edited; sent when the page is ready and on
    // every change after that.
    Q_PROPERTY(bool editable READ editable WRITE setEditable NOTIFY editableChanged)
    // Shown in grey while the page's document is empty.
    Q_PROPERTY(QString placeholder READ placeholder WRITE setPlaceholder NOTIFY placeholderChanged)
    // The user search behind mentions, or none (every search then answers
    // an empty list).
    Q_PROPERTY(AbstractUserService *userService READ userService WRITE setUserService NOTIFY userServiceChanged)
    // The app's colours the page draws with, by role: "text", "caret",
    // "placeholder", "link", "selection", "selectedText", "code", "quote",
    // "tableBorder", "tableHeader", "mention" (QColor values). Sent when the
    // page is ready and on every change after that (a theme change).
    Q_PROPERTY(QVariantMap pageColors READ pageColors WRITE setPageColors NOTIFY pageColorsChanged)
    Q_PROPERTY(MentionSuggestionController *mentionPanel READ mentionPanel CONSTANT)
    // The one object the page may call: registered on the web channel as
    // "editorBridge".
    Q_PROPERTY(TipTapMessageHandler *messageHandler READ messageHandler CONSTANT)
    Q_PROPERTY(QString keyScript READ keyScript CONSTANT)
    // The page is loaded and ready: a document sent now is shown at once.
    Q_PROPERTY(bool pageReady READ pageReady NOTIFY pageReadyChanged)
    // The page has drawn the document of the view attached to it (false
    // until then, and again once detached).
    Q_PROPERTY(bool documentShown READ documentShown NOTIFY documentShownChanged)
public:
    // What reading the page's document gave.
    struct Read
    {
        enum class Outcome { Document, NoDocument, Failed };
        Outcome outcome = Outcome::Failed;
        std::optional<ADFDocument> document;
    };

    explicit TipTapCoordinator(QObject *parent = nullptr);
    ~TipTapCoordinator() override;

    QObject *webView() const { return m_webView; }
    void setWebView(QObject *webView);
    ADFDocumentBinding *content() const { return m_content; }
    void setContent(ADFDocumentBinding *content);
    bool editable() const noexcept { return m_editable; }
    void setEditable(bool editable);
    QString placeholder() const { return m_placeholder; }
    void setPlaceholder(const QString &placeholder);
    AbstractUserService *userService() const { return m_userService; }
    void setUserService(AbstractUserService *service);
    QVariantMap pageColors() const { return m_pageColors; }
    void setPageColors(const QVariantMap &colors);
    // The colours as the page takes them: each role's colour as CSS text.
    QJsonObject pageColorsCss() const;
    MentionSuggestionController *mentionPanel() { return &m_mentionPanel; }
    TipTapMessageHandler *messageHandler() { return &m_messageHandler; }
    static QString keyScript();

    // Hooks run on the page's "ready", on content changes and on submits
    // (the last two only once the page load has finished).
    std::function<void()> onReady;
    std::function<void()> onContentChanged;
    std::function<void()> onSubmit;

    bool isReady() const noexcept { return m_isReady; }
    bool navigationComplete() const noexcept { return m_navigationComplete; }
    bool pageReady() const noexcept { return m_isReady && m_navigationComplete; }
    bool documentShown() const noexcept { return m_documentShown; }
    bool isAttached() const noexcept { return m_attached; }
    const std::optional<ADFDocument> &currentContent() const noexcept { return m_currentContent; }
    void setCurrentContent(std::optional<ADFDocument> document) { m_currentContent = std::move(document); }
    bool hasPendingContent() const noexcept { return m_hasPending; }
    const std::optional<ADFDocument> &pendingContent() const noexcept { return m_pendingContent; }
    void setPendingContent(std::optional<ADFDocument> document);

    // Reads the page's document. A read that fails (no web view, a script
    // error, the fallback page, text that is no document) is Failed, never
    // NoDocument.
    void getADFContent(std::function<void(Read)> done);
    // Sends a document to the page, holds it back until the page is ready,
    // or skips it when the page already holds it.
    void setADFContent(std::optional<ADFDocument> document);
    // Records `document` as the page's and sends it, unconditionally.
    void applyContent(std::optional<ADFDocument> document, std::function<void()> done = {});
    void sendEditable(bool editable);
    void sendPlaceholder();
    void sendPageColors();
    void handleMessage(const QJsonValue &body);
    void provideMentionResults(const QJsonArray &results, const QString &query);
    // The page drew the document it was sent with shown report `token`.
    void shownReported(int token);
    void showMentionSuggestions(const QJsonObject &payload);
    void commitMention(int index);

    // The editor view's side, installed by attach(): pendingContent from the
    // binding, and the three hooks that keep the binding and the page in step.
    void installViewHooks();

    // Gives the page the keyboard with the caret at the end of its document;
    // asked while the page still loads, it happens once the page is live.
    Q_INVOKABLE void focusEditor();


    // The view takes the page: the bound document goes to the page (at once
    // when the page is ready, else when it gets there) and the page reports
    // when it shows it.
    Q_INVOKABLE void attach();
    // The view lets the page go: its hooks, binding and user search are
    // dropped, results still on their way for it are ignored, and the page is
    // emptied and made read-only.
    Q_INVOKABLE void detach();
    Q_INVOKABLE void markFallbackPage() { m_fallbackPage = true; }
    Q_INVOKABLE void loadFinished(bool succeeded, const QString &error);
    // A message the page posted on "editorBridge".
    Q_INVOKABLE void didReceiveScriptMessage(const QString &name, const QJsonValue &body);
    // The result of a script started by evaluateScript().
    Q_INVOKABLE void scriptFinished(int requestId, const QVariant &result);
    // How the view wraps a script so that a thrown error comes back as a
    // result scriptFinished() recognises.
    Q_INVOKABLE static QString guardedScript(const QString &script);
    // Whether the bundled page is in the resources, and its address.
    Q_INVOKABLE static bool pageAvailable();
    Q_INVOKABLE static QUrl pageUrl();
    // The page shown when the bundled one is missing: an editable block
    // showing `placeholder` while empty; it never gives a document back.
    Q_INVOKABLE static QString fallbackPage(const QString &placeholder);

signals:
    void webViewChanged();
    void contentBindingChanged();
    void editableChanged();
    void placeholderChanged();
    void userServiceChanged();
    void pageColorsChanged();
    // The view runs `script` in the page's main frame; when `wantsResult`
    // it hands the result to scriptFinished(requestId, result).
    void evaluateScript(int requestId, const QString &script, bool wantsResult);
    void pageReadyChanged();
    void documentShownChanged();
    // The page's edit changed the bound document.
    void contentEdited();
    // The page asked to submit; the binding is up to date.
    void submitted();
    // Reading the page's document failed: the binding was left alone.
    void readFailed();

private:
    using ScriptDone = std::function<void(const QVariant &result, const QString &error)>;
    void run(const QString &script, bool wantsResult, ScriptDone done);
    void searchMentions(QString query);
    void updateFromBinding();
    void applyFocusRequest();
    // Sends the held document (held or not: none is a document too), then
    // asks the page to report it shown when a view is attached.
    void sendPending(std::function<void()> done = {});
    void setNavigationComplete();
    void setDocumentShown(bool shown);

    QPointer<QObject> m_webView;
    QPointer<ADFDocumentBinding> m_content;
    QPointer<AbstractUserService> m_userService;
    QString m_placeholder;
    QVariantMap m_pageColors;
    bool m_editable = true;
    bool m_isReady = false;
    bool m_navigationComplete = false;
    bool m_fallbackPage = false;
    bool m_attached = false;
    bool m_focusWanted = false;
    bool m_hasPending = false;
    bool m_documentShown = false;
    // Counts detaches: work started for one view is dropped when it ends
    // after the view let the page go.
    int m_generation = 0;
    // Documents given to the page by the app so far: a read of the page
    // begun before the latest of them shows what the page held before it.
    int m_appliedDocuments = 0;
    int m_shownToken = 0;
    std::optional<ADFDocument> m_pendingContent;
    std::optional<ADFDocument> m_currentContent;
    MentionSuggestionController m_mentionPanel;
    TipTapMessageHandler m_messageHandler;
    QHash<int, ScriptDone> m_scripts;
    int m_nextScript = 0;
    QMetaObject::Connection m_bindingConnection;
};
