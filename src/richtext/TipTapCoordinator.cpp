/*
 * Keeps a web editor page and a document binding in step. Outgoing work becomes numbered scripts:
 * run emits evaluateScript, and scriptFinished matches the answer to its callback. Documents wait
 * as pending until the page is ready and loaded, then go through applyContent; edits come back
 * through getADFContent into the binding. m_currentContent stops a document from being echoed to
 * the page, while m_generation, m_appliedDocuments and m_shownToken let late answers be recognised
 * and ignored. attach starts a view's use of the page and detach ends it, so one page can serve
 * several views in turn.
 */
#include "richtext/TipTapCoordinator.h"

#include "core/ChangeRule.h"
#include "model/JsonCodec.h"
#include "richtext/TipTapLogging.h"
#include "richtext/TipTapScripts.h"
#include "services/AbstractUserService.h"

#include <QColor>
#include <QFile>
#include <QQuickItem>

// The page, its scripts, the documents going in and out, and the web view's
// hooks of TipTapCoordinator; the page's messages and the mention list are in
// TipTapCoordinatorMessages.cpp.

TipTapCoordinator::TipTapCoordinator(QObject *parent)
    : QObject(parent)
{
    m_messageHandler.onMessage = [this](const QJsonValue &body) {
        didReceiveScriptMessage(QStringLiteral("editorBridge"), body);
    };
}

TipTapCoordinator::~TipTapCoordinator() = default;

void TipTapCoordinator::setWebView(QObject *webView)
{
    assignChanged(this, m_webView, webView, &TipTapCoordinator::webViewChanged);
}

void TipTapCoordinator::setContent(ADFDocumentBinding *content)
{
    if (m_content == content)
        return;
    // The old binding must be cut first, or its later changes would still trigger an update here.
    disconnect(m_bindingConnection);
    m_content = content;
    if (content)
        m_bindingConnection = connect(content, &ADFDocumentBinding::documentChanged, this,
                                      &TipTapCoordinator::updateFromBinding);
    emit contentBindingChanged();
    updateFromBinding();
}

void TipTapCoordinator::setEditable(bool editable)
{
    if (!assignChanged(this, m_editable, editable, &TipTapCoordinator::editableChanged))
        return;
    // A ready page follows every change, not only the value it started with.
    if (m_isReady)
        sendEditable(editable);
}

void TipTapCoordinator::setPlaceholder(const QString &placeholder)
{
    if (!assignChanged(this, m_placeholder, placeholder, &TipTapCoordinator::placeholderChanged))
        return;
    // A page without a view gets no placeholder; attach sends the current one when a ready page is
    // taken.
    if (m_isReady && m_attached)
        sendPlaceholder();
}

void TipTapCoordinator::setPageColors(const QVariantMap &colors)
{
    if (!assignChanged(this, m_pageColors, colors, &TipTapCoordinator::pageColorsChanged))
        return;
    // Colours do not depend on a view being attached, so a waiting page follows them too.
    if (m_isReady)
        sendPageColors();
}

QJsonObject TipTapCoordinator::pageColorsCss() const
{
    QJsonObject css;
    for (auto it = m_pageColors.cbegin(); it != m_pageColors.cend(); ++it) {
        const QColor color = it.value().value<QColor>();
        // Values that do not convert to a valid colour are left out, and the page is sent nothing
        // for those keys.
        if (color.isValid())
            css.insert(it.key(), TipTapScripts::cssColor(color));
    }
    return css;
}

void TipTapCoordinator::setUserService(AbstractUserService *service)
{
    assignChanged(this, m_userService, service, &TipTapCoordinator::userServiceChanged);
}

void TipTapCoordinator::setPendingContent(std::optional<ADFDocument> document)
{
    // An empty optional is a real pending value, meaning no document, so m_hasPending records
    // separately that something waits.
    m_pendingContent = std::move(document);
    m_hasPending = true;
}

// ---------------------------------------------------------------- scripts

QString TipTapCoordinator::guardedScript(const QString &script)
{
    return TipTapScripts::catchingErrors(script);
}

QString TipTapCoordinator::keyScript()
{
    return TipTapScripts::keyScript();
}

bool TipTapCoordinator::pageAvailable()
{
    return QFile::exists(TipTapScripts::pageResource());
}

QUrl TipTapCoordinator::pageUrl()
{
    return QUrl(QStringLiteral("qrc") + TipTapScripts::pageResource());
}

// Builds a minimal page with a plain editable element and the same editorAPI entry point. Its
// getADF returns null and its setADF does nothing, so it cannot carry documents, but it still
// posts "ready" where the message handler exists. The placeholder is escaped because it lands
// inside a quoted attribute, which a quotation mark in the text would otherwise end.
QString TipTapCoordinator::fallbackPage(const QString &placeholder)
{
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset=\"UTF-8\">"
               "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src 'unsafe-inline'; "
               "style-src 'unsafe-inline'\">"
               "<style>body { font-family: sans-serif; padding: 12px; }\n"
               "#editor { min-height: 100px; outline: none; }\n"
               "[contenteditable]:empty:before { content: attr(placeholder); color: #9ca3af; }</style></head>"
               "<body><div id=\"editor\" contenteditable=\"true\" placeholder=\"")
        + placeholder.toHtmlEscaped()
        + QStringLiteral(
               "\"></div><script>\n"
               "window.editorAPI = {\n"
               "  getADF: function() { return null; },\n"
               "  setADF: function(doc) {},\n"
               "  clear: function() { document.getElementById('editor').textContent = ''; },\n"
               "  focus: function() { document.getElementById('editor').focus(); },\n"
               "  setEditable: function(editable) { document.getElementById('editor').contentEditable = editable; },\n"
               "  isEmpty: function() { return document.getElementById('editor').textContent.trim() === ''; }\n"
               "};\n"
               "window.webkit?.messageHandlers?.editorBridge?.postMessage({ type: 'ready' });\n"
               "</script></body></html>");
}

void TipTapCoordinator::run(const QString &script, bool wantsResult, ScriptDone done)
{
    const int id = ++m_nextScript;
    // The callback is stored before the signal goes out, because a directly connected receiver may
    // answer before emit returns.
    m_scripts.insert(id, std::move(done));
    emit evaluateScript(id, script, wantsResult);
}

void TipTapCoordinator::scriptFinished(int requestId, const QVariant &result)
{
    // Taking the entry out makes each callback run at most once and lets it start further scripts.
    // An unknown number yields an empty function and is ignored.
    ScriptDone done = m_scripts.take(requestId);
    if (done)
        done(result, TipTapScripts::scriptError(result));
}

// ---------------------------------------------------------------- documents

void TipTapCoordinator::getADFContent(std::function<void(Read)> done)
{
    if (!m_webView) {
        qCCritical(lcTipTapEditor, "WebView not available for getADFContent");
        done(Read{});
        return;
    }
    QPointer<TipTapCoordinator> self(this);
    run(TipTapScripts::getADF(), true, [self, done = std::move(done)](const QVariant &result, const QString &error) {
        // If the coordinator is gone when the answer arrives, the caller's callback is not run at
        // all.
        if (!self)
            return;
        if (!error.isNull()) {
            qCCritical(lcTipTapEditor, "Failed to get ADF content: %s", qUtf8Printable(error));
            done(Read{});
            return;
        }
        // The fallback page never holds a document: what it reports is no read.
        if (self->m_fallbackPage || result.typeId() != QMetaType::QString) {
            qCCritical(lcTipTapEditor, "Failed to get ADF content: %s", "the page gave no document text");
            done(Read{});
            return;
        }
        const QString text = result.toString();
        // The text "null" is a successful read without a document, unlike the failures above;
        // callers may store that result in the binding.
        if (text == QLatin1String("null")) {
            done(Read{Read::Outcome::NoDocument, std::nullopt});
            return;
        }
        try {
            done(Read{Read::Outcome::Document, decodeJson<ADFDocument>(text.toUtf8())});
        } catch (const std::exception &decoding) {
            qCCritical(lcTipTapEditor, "Failed to get ADF content: %s", decoding.what());
            done(Read{});
        }
    });
}

void TipTapCoordinator::setADFContent(std::optional<ADFDocument> document)
{
    if (!m_webView) {
        qCCritical(lcTipTapEditor, "WebView not available for setADFContent");
        return;
    }
    // Only the latest document is kept while the page is not ready; a second call replaces the
    // first.
    if (!m_isReady) {
        setPendingContent(std::move(document));
        qCDebug(lcTipTapEditor, "Editor not ready, storing pending content");
        return;
    }
    // After an edit is read from the page, storing it in the binding leads back here with the same
    // document. Stopping it keeps the page from being overwritten with its own text.
    if (document == m_currentContent)
        return;
    applyContent(std::move(document));
}

void TipTapCoordinator::applyContent(std::optional<ADFDocument> document, std::function<void()> done)
{
    // Counted before the script is sent, so a content read already on its way can tell that its
    // result is out of date.
    ++m_appliedDocuments;
    m_currentContent = document;
    // Without a document, the script receives the JavaScript literal null.
    QString argument = QStringLiteral("null");
    if (document) {
        try {
            argument = QString::fromUtf8(encodeJson(*document));
        } catch (const std::exception &error) {
            qCCritical(lcTipTapEditor, "Failed to set ADF content: %s", error.what());
            // The callback also runs on failure, because loadFinished relies on it to complete the
            // navigation.
            if (done)
                done();
            return;
        }
    }
    QPointer<TipTapCoordinator> self(this);
    run(TipTapScripts::setADF(argument), true, [self, done = std::move(done)](const QVariant &, const QString &error) {
        if (!error.isNull())
            qCCritical(lcTipTapEditor, "Failed to set ADF content: %s", qUtf8Printable(error));
        if (self && done)
            done();
    });
}

void TipTapCoordinator::sendEditable(bool editable)
{
    if (!m_webView)
        return;
    if (!m_isReady) {
        qCDebug(lcTipTapEditor, "Editor not ready for setEditable, will be applied when ready");
        return;
    }
    run(TipTapScripts::setEditable(editable), true, [](const QVariant &, const QString &error) {
        if (!error.isNull())
            qCCritical(lcTipTapEditor, "Failed to set editable: %s", qUtf8Printable(error));
    });
}

void TipTapCoordinator::sendPlaceholder()
{
    if (!m_webView || !m_isReady)
        return;
    run(TipTapScripts::setPlaceholder(m_placeholder), true, [](const QVariant &, const QString &error) {
        if (!error.isNull())
            qCCritical(lcTipTapEditor, "Failed to set the placeholder: %s", qUtf8Printable(error));
    });
}

void TipTapCoordinator::sendPageColors()
{
    if (!m_webView || !m_isReady || m_pageColors.isEmpty())
        return;
    run(TipTapScripts::setColors(pageColorsCss()), true, [](const QVariant &, const QString &error) {
        if (!error.isNull())
            qCCritical(lcTipTapEditor, "Failed to set the editor's colours: %s", qUtf8Printable(error));
    });
}

// ---------------------------------------------------------------- page load

void TipTapCoordinator::loadFinished(bool succeeded, const QString &error)
{
    // After a failed load the navigation stays incomplete, so binding changes are only stored as
    // pending and focus requests keep waiting.
    if (!succeeded) {
        qCCritical(lcTipTapEditor, "WebView failed to load: %s", qUtf8Printable(error));
        return;
    }
    qCDebug(lcTipTapEditor, "WebView finished loading");
    // If the page reported ready before its load ended, the pending document goes first, and the
    // navigation counts as complete only when that script has answered. pageReadyChanged therefore
    // follows the document.
    if (m_isReady && m_webView) {
        QPointer<TipTapCoordinator> self(this);
        sendPending([self] {
            if (self)
                self->setNavigationComplete();
        });
        return;
    }
    setNavigationComplete();
}

void TipTapCoordinator::setNavigationComplete()
{
    // Later loads or callbacks change nothing, so pageReadyChanged is emitted from here at most
    // once.
    if (m_navigationComplete)
        return;
    m_navigationComplete = true;
    applyFocusRequest();
    if (pageReady())
        emit pageReadyChanged();
}

void TipTapCoordinator::setDocumentShown(bool shown)
{
    assignChanged(this, m_documentShown, shown, &TipTapCoordinator::documentShownChanged);
}

void TipTapCoordinator::sendPending(std::function<void()> done)
{
    std::optional<ADFDocument> pending = std::move(m_pendingContent);
    // A moved-from optional still holds a value, so it has to be reset explicitly.
    m_pendingContent.reset();
    m_hasPending = false;
    // This is sent even when nothing was pending: the empty optional sets the page to no document.
    applyContent(std::move(pending), std::move(done));
    // Without a view, nobody waits for the shown report.
    if (!m_attached || !m_webView)
        return;
    // Scripts run in order: the page reports after it holds the document.
    const int token = ++m_shownToken;
    run(TipTapScripts::reportShown(token), false, [](const QVariant &, const QString &error) {
        if (!error.isNull())
            qCCritical(lcTipTapEditor, "Failed to ask for the shown report: %s", qUtf8Printable(error));
    });
}

void TipTapCoordinator::shownReported(int token)
{
    // If documents were sent with tokens 4 and 5, the report for 4 is ignored and the one for 5
    // marks the document as shown. detach raises the token too, so a report meant for the previous
    // view does not match.
    if (m_attached && token == m_shownToken)
        setDocumentShown(true);
}

void TipTapCoordinator::focusEditor()
{
    // The wish is remembered, so this may be called at any time; setNavigationComplete tries again
    // when the load ends.
    m_focusWanted = true;
    applyFocusRequest();
}

void TipTapCoordinator::applyFocusRequest()
{
    if (!m_focusWanted || !m_isReady || !m_navigationComplete || !m_webView)
        return;
    // Cleared before acting, so one request moves the focus once.
    m_focusWanted = false;
    // The web view item needs Qt's keyboard focus before the caret inside the page is of use.
    if (auto *item = qobject_cast<QQuickItem *>(m_webView.data()))
        item->forceActiveFocus(Qt::OtherFocusReason);
    run(TipTapScripts::focusAtEnd(), true, [](const QVariant &, const QString &error) {
        if (!error.isNull())
            qCWarning(lcTipTapEditor, "Failed to focus the editor: %s", qUtf8Printable(error));
    });
}

// ---------------------------------------------------------------- the view's side

void TipTapCoordinator::attach()
{
    // This must come first: it stores the bound document as pending and sets m_attached, and
    // sendPending below needs both.
    installViewHooks();
    // A page that is ready already (a warm one) takes the document now; one
    // still loading gets it on "ready" or at the end of its load.
    if (pageReady() && m_webView) {
        sendEditable(m_editable);
        sendPlaceholder();
        sendPending();
    }
}

void TipTapCoordinator::detach()
{
    // Raising both counters first makes reads and shown reports still under way for the old view
    // fail their checks when they arrive.
    ++m_generation;
    ++m_shownToken;
    // This has to be false before setContent(nullptr), whose call to updateFromBinding would
    // otherwise send or store an empty document.
    m_attached = false;
    m_focusWanted = false;
    onReady = nullptr;
    onContentChanged = nullptr;
    onSubmit = nullptr;
    setContent(nullptr);
    setUserService(nullptr);
    m_mentionPanel.hide();
    m_pendingContent.reset();
    m_hasPending = false;
    m_currentContent.reset();
    setDocumentShown(false);
    if (!m_placeholder.isEmpty()) {
        m_placeholder.clear();
        emit placeholderChanged();
    }
    // The member is changed directly because setEditable would send a ready page a script of its
    // own ahead of the reset.
    if (m_editable) {
        m_editable = false;
        emit editableChanged();
    }
    if (!m_webView || !m_isReady)
        return;
    run(TipTapScripts::reset(), true, [](const QVariant &, const QString &error) {
        if (!error.isNull())
            qCCritical(lcTipTapEditor, "Failed to reset the editor page: %s", qUtf8Printable(error));
    });
}

// Prepares the callbacks for one attached view. Each holds a guarded pointer, since script answers
// can arrive after the coordinator is destroyed, and the two that read the page also capture the
// generation current at this moment.
void TipTapCoordinator::installViewHooks()
{
    setPendingContent(m_content ? m_content->document() : std::nullopt);
    m_attached = true;
    QPointer<TipTapCoordinator> self(this);
    // Reads that end after a detach belong to the view that has gone.
    const int generation = m_generation;

    onReady = [self] {
        // Values set while the page was loading were stored but not sent, so the current ones go
        // out now.
        if (self && self->m_webView) {
            self->sendEditable(self->m_editable);
            self->sendPlaceholder();
        }
    };

    onContentChanged = [self, generation] {
        if (!self)
            return;
        // With the count at 3 when the read starts and at 4 when it ends, the result is dropped.
        const int applied = self->m_appliedDocuments;
        self->getADFContent([self, generation, applied](Read read) {
            if (!self || self->m_generation != generation)
                return;
            // The app gave the page another document (a posted comment's
            // emptied composer) while this read was on its way: the read
            // shows the text before it, which must not come back.
            if (self->m_appliedDocuments != applied)
                return;
            if (read.outcome == Read::Outcome::Failed) {
                emit self->readFailed();
                return;
            }
            const std::optional<ADFDocument> bound = self->m_content ? self->m_content->document() : std::nullopt;
            // A change message that leaves the document equal to the bound one counts as no edit,
            // so contentEdited is not emitted.
            if (read.document == bound)
                return;
            // Set before the binding, because setDocument can call updateFromBinding at once, and
            // the comparison in setADFContent must already find this document.
            self->m_currentContent = read.document;
            if (self->m_content)
                self->m_content->setDocument(read.document);
            emit self->contentEdited();
        });
    };

    onSubmit = [self, generation] {
        if (!self)
            return;
        self->getADFContent([self, generation](Read read) {
            if (!self || self->m_generation != generation)
                return;
            // Without a readable document nothing is submitted: saving now
            // would save what the page does not hold.
            if (read.outcome == Read::Outcome::Failed) {
                emit self->readFailed();
                return;
            }
            self->m_currentContent = read.document;
            // The binding has to hold the text just read before submitted is emitted, so that a
            // receiver saving from the binding saves what the page shows.
            if (self->m_content && self->m_content->document() != read.document)
                self->m_content->setDocument(read.document);
            emit self->submitted();
        });
    };
}

void TipTapCoordinator::updateFromBinding()
{
    // Changes before attach need no handling, because installViewHooks reads the binding afresh.
    if (!m_attached)
        return;
    std::optional<ADFDocument> document = m_content ? m_content->document() : std::nullopt;
    // A page can be ready before its load has finished; until then the document waits as pending,
    // and loadFinished sends the latest one.
    if (m_navigationComplete)
        setADFContent(std::move(document));
    else
        setPendingContent(std::move(document));
}
