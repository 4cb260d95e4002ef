#include "board/BoardPresentation.h"

#include "board/IssueTransferItem.h"
#include "core/PictureSymbols.h"
#include "core/NumberText.h"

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
    return PictureSymbols::namedColor(name, dark);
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
    const PictureSymbols::Symbol symbol = PictureSymbols::issueTypeSymbol(typeName);
    return {symbol.name, symbol.color};
}

BoardPresentation::Symbol BoardPresentation::prioritySymbol(const std::optional<QString> &priorityName)
{
    const PictureSymbols::Symbol symbol = PictureSymbols::prioritySymbol(priorityName);
    return {symbol.name, symbol.color};
}

QString BoardPresentation::initials(const QString &displayName)
{
    return PictureSymbols::initials(displayName);
}

QString BoardPresentation::transferPayload(const QString &issueKey, const QString &issueId, const QString &columnId,
                                           const QString &statusId)
{
    return QString::fromUtf8(IssueTransferItem{issueKey, issueId, columnId, statusId}.toJson());
}

QString BoardPresentation::storyPointsText(double points)
{
    return tr("%1 pts").arg(NumberText::of(points));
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

QString BoardPresentation::colorNameOf(const QString &key, bool hasKey) const
{
    return colorNameForKey(hasKey ? std::optional<QString>(key) : std::nullopt);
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
