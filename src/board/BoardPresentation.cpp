#include "board/BoardPresentation.h"

#include "board/IssueTransferItem.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QUrl>

#include <cmath>
#include <limits>

BoardPresentation::LimitState BoardPresentation::limitState(qint64 count, std::optional<qint64> minLimit,
                                                            std::optional<qint64> maxLimit)
{
    if (maxLimit && count > *maxLimit)
        return LimitState::Over;
    if (minLimit && count < *minLimit)
        return LimitState::Under;
    return LimitState::Normal;
}

QString BoardPresentation::colorNameForKey(const std::optional<QString> &key)
{
    if (!key)
        return QString();
    static const QStringList names{QStringLiteral("brown"),  QStringLiteral("yellow"), QStringLiteral("green"),
                                   QStringLiteral("teal"),   QStringLiteral("blue"),   QStringLiteral("purple"),
                                   QStringLiteral("pink"),   QStringLiteral("orange"), QStringLiteral("gray")};
    static const QRegularExpression pattern(QStringLiteral("^(?:color_|ghx-label-)([1-9])$"));
    const QRegularExpressionMatch match = pattern.match(*key);
    if (match.hasMatch())
        return names.at(match.captured(1).toInt() - 1);
    return QStringLiteral("purple");
}

QColor BoardPresentation::namedColor(const QString &name, bool dark)
{
    struct Pair
    {
        const char *light;
        const char *dark;
    };
    static const QHash<QString, Pair> colors{
        {QStringLiteral("red"), {"#e5484d", "#ff6369"}},    {QStringLiteral("orange"), {"#f76b15", "#ff8b3e"}},
        {QStringLiteral("yellow"), {"#d9a400", "#ffd60a"}}, {QStringLiteral("green"), {"#30a46c", "#3dd68c"}},
        {QStringLiteral("teal"), {"#12a594", "#0bd8b6"}},   {QStringLiteral("cyan"), {"#00a2c7", "#4ccce6"}},
        {QStringLiteral("blue"), {"#0d74ce", "#70b8ff"}},   {QStringLiteral("purple"), {"#8e4ec6", "#bf7af0"}},
        {QStringLiteral("pink"), {"#d6409f", "#ff8dcc"}},   {QStringLiteral("brown"), {"#a2774c", "#dbb594"}},
        {QStringLiteral("gray"), {"#8b8d98", "#9b9ba6"}},   {QStringLiteral("secondary"), {"#5e6c84", "#a3a6ad"}},
    };
    const auto it = colors.constFind(name);
    if (it == colors.constEnd())
        return namedColor(QStringLiteral("secondary"), dark);
    return QColor(QLatin1String(dark ? it->dark : it->light));
}

namespace {

std::optional<QDate> parseDay(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

} // namespace

QString BoardPresentation::dueDateText(const QString &text)
{
    const auto day = parseDay(text);
    return day ? QLocale().toString(*day, QStringLiteral("MMM d")) : text;
}

BoardPresentation::DueTone BoardPresentation::dueDateTone(const QString &text, QDate today)
{
    const auto day = parseDay(text);
    if (!day)
        return DueTone::Secondary;
    if (*day < today)
        return DueTone::Overdue;
    return *day == today ? DueTone::Today : DueTone::Secondary;
}

BoardPresentation::Symbol BoardPresentation::issueTypeSymbol(const std::optional<QString> &typeName)
{
    const Symbol fallback{QStringLiteral("doc.text"), QStringLiteral("secondary")};
    if (!typeName)
        return fallback;
    const QString name = typeName->toLower();
    if (name.contains(QLatin1String("bug")))
        return {QStringLiteral("ladybug"), QStringLiteral("red")};
    if (name.contains(QLatin1String("story")))
        return {QStringLiteral("book"), QStringLiteral("green")};
    if (name.contains(QLatin1String("subtask")) || name.contains(QLatin1String("sub-task")))
        return {QStringLiteral("square.split.2x1"), QStringLiteral("cyan")};
    if (name.contains(QLatin1String("task")))
        return {QStringLiteral("checkmark.square"), QStringLiteral("blue")};
    if (name.contains(QLatin1String("epic")))
        return {QStringLiteral("bolt"), QStringLiteral("purple")};
    if (name.contains(QLatin1String("improvement")))
        return {QStringLiteral("arrow.up.circle"), QStringLiteral("secondary")};
    if (name.contains(QLatin1String("feature")))
        return {QStringLiteral("star"), QStringLiteral("secondary")};
    return fallback;
}

BoardPresentation::Symbol BoardPresentation::prioritySymbol(const std::optional<QString> &priorityName)
{
    const Symbol fallback{QStringLiteral("minus"), QStringLiteral("secondary")};
    if (!priorityName)
        return fallback;
    const QString name = priorityName->toLower();
    auto has = [&](const char *word) { return name.contains(QLatin1String(word)); };
    if (has("highest") || has("blocker"))
        return {QStringLiteral("chevron.up.2"), QStringLiteral("red")};
    if (has("high") || has("critical"))
        return {QStringLiteral("chevron.up"), QStringLiteral("orange")};
    if (has("medium") || has("normal"))
        return {QStringLiteral("minus"), QStringLiteral("yellow")};
    if (has("lowest") || has("trivial"))
        return {QStringLiteral("chevron.down.2"), QStringLiteral("gray")};
    if (has("low") || has("minor"))
        return {QStringLiteral("chevron.down"), QStringLiteral("blue")};
    return fallback;
}

QString BoardPresentation::initials(const QString &displayName)
{
    if (displayName.isEmpty())
        return QString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, displayName);
    const qsizetype end = finder.toNextBoundary();
    return displayName.left(end > 0 ? end : 1).toUpper();
}

QString BoardPresentation::usableImageUrl(const std::optional<QString> &address)
{
    if (!address)
        return QString();
    const QUrl url(*address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return QString();
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http") ? *address : QString();
}

QString BoardPresentation::transferPayload(const QString &issueKey, const QString &issueId, const QString &columnId,
                                           const QString &statusId)
{
    return QString::fromUtf8(IssueTransferItem{issueKey, issueId, columnId, statusId}.toJson());
}

QString BoardPresentation::storyPointsText(double points)
{
    double whole = std::trunc(points);
    if (!std::isfinite(whole))
        whole = 0;
    whole = std::clamp(whole, double(std::numeric_limits<qint64>::min()), 9.2e18);
    return QString::number(qint64(whole)) + QStringLiteral(" pts");
}

BoardPresentation::LimitState BoardPresentation::limitStateOf(int count, const QVariant &minLimit,
                                                              const QVariant &maxLimit) const
{
    auto read = [](const QVariant &v) -> std::optional<qint64> {
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        return v.isValid() && !v.isNull() && ok ? std::optional<qint64>(n) : std::nullopt;
    };
    return limitState(count, read(minLimit), read(maxLimit));
}

QString BoardPresentation::colorNameOf(const QString &key) const
{
    return colorNameForKey(key.isEmpty() ? std::nullopt : std::optional<QString>(key));
}

QString BoardPresentation::issueTypeSymbolName(const QString &typeName, bool hasType) const
{
    return issueTypeSymbol(hasType ? std::optional<QString>(typeName) : std::nullopt).name;
}

QString BoardPresentation::issueTypeSymbolColor(const QString &typeName, bool hasType) const
{
    return issueTypeSymbol(hasType ? std::optional<QString>(typeName) : std::nullopt).color;
}

QString BoardPresentation::prioritySymbolName(const QString &priorityName, bool hasPriority) const
{
    return prioritySymbol(hasPriority ? std::optional<QString>(priorityName) : std::nullopt).name;
}

QString BoardPresentation::prioritySymbolColor(const QString &priorityName, bool hasPriority) const
{
    return prioritySymbol(hasPriority ? std::optional<QString>(priorityName) : std::nullopt).color;
}

QString BoardPresentation::browseUrl(const QString &siteUrl, const QString &issueKey)
{
    if (siteUrl.isEmpty())
        return QString();
    QString base = siteUrl;
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/browse/") + issueKey;
}

QString BoardPresentation::issueDragKey()
{
    return IssueTransferItem::mimeType();
}

void BoardPresentation::copyText(const QString &text) const
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}
