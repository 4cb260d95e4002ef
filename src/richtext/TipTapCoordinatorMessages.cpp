// The messages of the editor page (ready, content changed, submit, mention
// search and suggestions) and the mention list of TipTapCoordinator.

#include "richtext/TipTapCoordinator.h"

#include "richtext/TipTapLogging.h"
#include "richtext/TipTapScripts.h"
#include "services/AbstractUserService.h"

#include <QCoro/QCoroTask>
#include <QQuickItem>

#include <climits>
#include <cmath>
#include <exception>

namespace {

const QLatin1String kMessageType("type");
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
QList<UserValue> readItems(const QJsonValue &value)
{
    if (!value.isArray())
        return {};
    QList<UserValue> items;
    for (const QJsonValue &entry : value.toArray()) {
        if (!entry.isObject())
            return {};
        const QJsonObject object = entry.toObject();
        for (const QJsonValue &member : object)
            if (!member.isString())
                return {};
        UserValue item;
        item.accountId = object.value(QLatin1String("accountId")).toString();
        item.displayName = object.value(QLatin1String("displayName")).toString();
        item.avatarUrl = object.value(QLatin1String("avatarUrl")).toString();
        items.append(item);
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
    if (!body.isObject() || message.isEmpty() || !message.value(kMessageType).isString()) {
        qCCritical(lcTipTapEditor, "Invalid message format from editor");
        return;
    }
    const QString type = message.value(kMessageType).toString();
    const QJsonValue payload = message.value(kPayload);

    if (type == QLatin1String("ready")) {
        qCDebug(lcTipTapEditor, "Editor ready");
        const bool wasReady = pageReady();
        m_isReady = true;
        // The colours first: the document is drawn in them.
        sendPageColors();
        // A page that gets ready after its load finished still receives the
        // document held for it.
        if (m_navigationComplete && m_hasPending && m_webView)
            sendPending();
        if (onReady)
            onReady();
        applyFocusRequest();
        if (!wasReady && pageReady())
            emit pageReadyChanged();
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
    } else if (type == QLatin1String("shown")) {
        if (const std::optional<int> token = jsonInt(payload.toObject().value(QLatin1String("token")));
            token && payload.isObject())
            shownReported(*token);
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
    const QList<UserValue> items = readItems(payload.value(QLatin1String("items")));
    const int selectedIndex = jsonInt(payload.value(QLatin1String("selectedIndex"))).value_or(0);
    if (items.isEmpty()) {
        m_mentionPanel.hide();
        return;
    }
    // The caret's bottom in the web view, from the page's rectangle.
    QPointF caretBottom(0, 0);
    qreal caretHeight = 18;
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
        caretHeight = height;
    }
    QPointer<TipTapCoordinator> self(this);
    m_mentionPanel.show(items, selectedIndex, [self](int index) {
        if (self)
            self->commitMention(index);
    }, caretBottom, caretHeight);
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
