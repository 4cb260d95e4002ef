#include "richtext/TipTapCoordinator.h"

#include "model/JsonCodec.h"
#include "richtext/TipTapLogging.h"
#include "richtext/TipTapScripts.h"
#include "services/AbstractUserService.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>

#include <cmath>
#include <exception>

namespace {

const QLatin1String kType("type");
const QLatin1String kPayload("payload");

// An integral JSON number that fits an int.
std::optional<int> jsonInt(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (std::trunc(number) != number || number < INT_MIN || number > INT_MAX)
        return std::nullopt;
    return int(number);
}

// The "items" of a suggestion: objects whose every value is a string. Any
// other shape makes the whole list unreadable.
QList<MentionItem> readItems(const QJsonValue &value)
{
    if (!value.isArray())
        return {};
    QList<MentionItem> items;
    for (const QJsonValue &entry : value.toArray()) {
        if (!entry.isObject())
            return {};
        const QJsonObject object = entry.toObject();
        for (const QJsonValue &member : object)
            if (!member.isString())
                return {};
        items.append({object.value(QLatin1String("accountId")).toString(),
                      object.value(QLatin1String("displayName")).toString()});
    }
    return items;
}

QJsonArray mentionResults(const QList<JiraUser> &users)
{
    QJsonArray results;
    for (const JiraUser &user : users) {
        if (results.size() == 8)
            break;
        QJsonObject result{{QStringLiteral("accountId"), user.accountId},
                           {QStringLiteral("displayName"), user.displayName}};
        if (const std::optional<QString> avatar = user.largestAvatarUrl())
            result.insert(QStringLiteral("avatarUrl"), *avatar);
        results.append(result);
    }
    return results;
}

QCoro::Task<void> runMentionSearch(QPointer<TipTapCoordinator> self, QPointer<AbstractUserService> service,
                                   QString query)
{
    QJsonArray results;
    try {
        if (!service)
            throw std::runtime_error("the user service is gone");
        auto search = service->searchUsers(query);
        const QList<JiraUser> users = co_await search;
        results = mentionResults(users);
    } catch (const std::exception &error) {
        qCCritical(lcTipTapEditor, "Mention search failed: %s", error.what());
    } catch (...) {
        qCCritical(lcTipTapEditor, "Mention search failed: %s", "unknown error");
    }
    if (self)
        self->provideMentionResults(results, query);
}

} // namespace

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
    if (m_webView == webView)
        return;
    m_webView = webView;
    emit webViewChanged();
}

void TipTapCoordinator::setContent(ADFDocumentBinding *content)
{
    if (m_content == content)
        return;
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
    if (m_editable == editable)
        return;
    m_editable = editable;
    emit editableChanged();
    // A ready page follows every change, not only the value it started with.
    if (m_isReady)
        sendEditable(editable);
}

QObject *TipTapCoordinator::userService() const
{
    return m_userService;
}

void TipTapCoordinator::setUserService(QObject *service)
{
    auto *users = qobject_cast<AbstractUserService *>(service);
    if (m_userService == users)
        return;
    m_userService = users;
    emit userServiceChanged();
}

void TipTapCoordinator::setPendingContent(std::optional<ADFDocument> document)
{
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
    m_scripts.insert(id, std::move(done));
    emit evaluateScript(id, script, wantsResult);
}

void TipTapCoordinator::scriptFinished(int requestId, const QVariant &result)
{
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
    if (!m_isReady) {
        setPendingContent(std::move(document));
        qCDebug(lcTipTapEditor, "Editor not ready, storing pending content");
        return;
    }
    if (document == m_currentContent)
        return;
    applyContent(std::move(document));
}

void TipTapCoordinator::applyContent(std::optional<ADFDocument> document, std::function<void()> done)
{
    m_currentContent = document;
    QString argument = QStringLiteral("null");
    if (document) {
        try {
            argument = QString::fromUtf8(encodeJson(*document));
        } catch (const std::exception &error) {
            qCCritical(lcTipTapEditor, "Failed to set ADF content: %s", error.what());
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

// ---------------------------------------------------------------- page load

void TipTapCoordinator::loadFinished(bool succeeded, const QString &error)
{
    if (!succeeded) {
        qCCritical(lcTipTapEditor, "WebView failed to load: %s", qUtf8Printable(error));
        return;
    }
    qCDebug(lcTipTapEditor, "WebView finished loading");
    if (m_isReady && m_webView) {
        std::optional<ADFDocument> pending = std::move(m_pendingContent);
        m_pendingContent.reset();
        m_hasPending = false;
        QPointer<TipTapCoordinator> self(this);
        applyContent(std::move(pending), [self] {
            if (self)
                self->m_navigationComplete = true;
        });
        return;
    }
    m_navigationComplete = true;
}

// ---------------------------------------------------------------- messages

void TipTapCoordinator::didReceiveScriptMessage(const QString &name, const QJsonValue &body)
{
    if (name != QLatin1String("editorBridge"))
        return;
    handleMessage(body);
}

void TipTapCoordinator::handleMessage(const QJsonValue &body)
{
    const QJsonObject message = body.toObject();
    if (!body.isObject() || message.isEmpty() || !message.value(kType).isString()) {
        qCCritical(lcTipTapEditor, "Invalid message format from editor");
        return;
    }
    const QString type = message.value(kType).toString();
    const QJsonValue payload = message.value(kPayload);

    if (type == QLatin1String("ready")) {
        qCDebug(lcTipTapEditor, "Editor ready");
        m_isReady = true;
        // A page that gets ready after its load finished still receives the
        // document held for it.
        if (m_navigationComplete && m_hasPending && m_webView) {
            std::optional<ADFDocument> pending = std::move(m_pendingContent);
            m_pendingContent.reset();
            m_hasPending = false;
            applyContent(std::move(pending));
        }
        if (onReady)
            onReady();
    } else if (type == QLatin1String("contentChanged")) {
        if (m_navigationComplete && onContentChanged)
            onContentChanged();
    } else if (type == QLatin1String("submit")) {
        if (m_navigationComplete && onSubmit)
            onSubmit();
    } else if (type == QLatin1String("mentionSearch")) {
        const QJsonValue query = payload.toObject().value(QLatin1String("query"));
        const QString text = payload.isObject() && query.isString() ? query.toString() : QString();
        if (m_userService)
            runMentionSearch(QPointer<TipTapCoordinator>(this), m_userService, text);
        else
            provideMentionResults({}, text);
    } else if (type == QLatin1String("mentionSuggest")) {
        if (payload.isObject())
            showMentionSuggestions(payload.toObject());
    } else if (type == QLatin1String("mentionUpdateSelection")) {
        if (const std::optional<int> index = jsonInt(payload.toObject().value(QLatin1String("selectedIndex")));
            index && payload.isObject())
            m_mentionPanel.viewModel()->setSelectedIndex(*index);
    } else if (type == QLatin1String("mentionSuggestEnd")) {
        m_mentionPanel.hide();
    } else {
        qCCritical(lcTipTapEditor, "Unknown message type: %s", qUtf8Printable(type));
    }
}

// ---------------------------------------------------------------- mentions

void TipTapCoordinator::provideMentionResults(const QJsonArray &results, const QString &query)
{
    if (!m_webView)
        return;
    run(TipTapScripts::provideMentionResults(results, query), false, [](const QVariant &, const QString &error) {
        if (!error.isNull())
            qCCritical(lcTipTapEditor, "Failed to push mention results: %s", qUtf8Printable(error));
    });
}

void TipTapCoordinator::showMentionSuggestions(const QJsonObject &payload)
{
    if (!m_webView)
        return;
    if (auto *item = qobject_cast<QQuickItem *>(m_webView.data()); item && !item->window())
        return;
    const QList<MentionItem> items = readItems(payload.value(QLatin1String("items")));
    const int selectedIndex = jsonInt(payload.value(QLatin1String("selectedIndex"))).value_or(0);
    if (items.isEmpty()) {
        m_mentionPanel.hide();
        return;
    }
    // The caret's bottom in the web view, from the page's rectangle.
    QPointF caretBottom(0, 0);
    const QJsonValue rectValue = payload.value(QLatin1String("rect"));
    bool numeric = rectValue.isObject();
    const QJsonObject rect = rectValue.toObject();
    for (const QJsonValue &member : rect)
        numeric = numeric && member.isDouble();
    if (numeric) {
        const double x = rect.value(QLatin1String("x")).toDouble(0);
        const double y = rect.value(QLatin1String("y")).toDouble(0);
        const double height = rect.value(QLatin1String("height")).toDouble(18);
        caretBottom = QPointF(x, y + height);
    }
    QPointer<TipTapCoordinator> self(this);
    m_mentionPanel.show(items, selectedIndex, [self](int index) {
        if (self)
            self->commitMention(index);
    }, caretBottom);
}

void TipTapCoordinator::commitMention(int index)
{
    m_mentionPanel.hide();
    if (!m_webView)
        return;
    run(TipTapScripts::commitMention(index), false, [](const QVariant &, const QString &error) {
        if (!error.isNull())
            qCCritical(lcTipTapEditor, "commitMention failed: %s", qUtf8Printable(error));
    });
}

// ---------------------------------------------------------------- the view's side

void TipTapCoordinator::attach()
{
    installViewHooks();
}

void TipTapCoordinator::installViewHooks()
{
    setPendingContent(m_content ? m_content->document() : std::nullopt);
    m_attached = true;
    QPointer<TipTapCoordinator> self(this);

    onReady = [self] {
        if (self && self->m_webView)
            self->sendEditable(self->m_editable);
    };

    onContentChanged = [self] {
        if (!self)
            return;
        self->getADFContent([self](Read read) {
            if (!self)
                return;
            if (read.outcome == Read::Outcome::Failed) {
                emit self->readFailed();
                return;
            }
            const std::optional<ADFDocument> bound = self->m_content ? self->m_content->document() : std::nullopt;
            if (read.document == bound)
                return;
            self->m_currentContent = read.document;
            if (self->m_content)
                self->m_content->setDocument(read.document);
            emit self->contentEdited();
        });
    };

    onSubmit = [self] {
        if (!self)
            return;
        self->getADFContent([self](Read read) {
            if (!self)
                return;
            // Without a readable document nothing is submitted: saving now
            // would save what the page does not hold.
            if (read.outcome == Read::Outcome::Failed) {
                emit self->readFailed();
                return;
            }
            self->m_currentContent = read.document;
            if (self->m_content && self->m_content->document() != read.document)
                self->m_content->setDocument(read.document);
            emit self->submitted();
        });
    };
}

void TipTapCoordinator::updateFromBinding()
{
    if (!m_attached)
        return;
    std::optional<ADFDocument> document = m_content ? m_content->document() : std::nullopt;
    if (m_navigationComplete)
        setADFContent(std::move(document));
    else
        setPendingContent(std::move(document));
}
