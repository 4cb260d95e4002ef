#include "core/PictureSymbols.h"

#include <QHash>
#include <QTextBoundaryFinder>

QColor PictureSymbols::namedColor(const QString &name, bool dark)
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

PictureSymbols::Symbol PictureSymbols::issueTypeSymbol(const std::optional<QString> &typeName)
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

PictureSymbols::Symbol PictureSymbols::prioritySymbol(const std::optional<QString> &priorityName)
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

QString PictureSymbols::initials(const QString &displayName)
{
    if (displayName.isEmpty())
        return QString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, displayName);
    const qsizetype end = finder.toNextBoundary();
    return displayName.left(end > 0 ? end : 1).toUpper();
}

QString PictureSymbols::issueTypeSymbolName(const QString &typeName, bool hasType) const
{
    return issueTypeSymbol(hasType ? std::optional<QString>(typeName) : std::nullopt).name;
}

QString PictureSymbols::issueTypeSymbolColor(const QString &typeName, bool hasType) const
{
    return issueTypeSymbol(hasType ? std::optional<QString>(typeName) : std::nullopt).color;
}

QString PictureSymbols::prioritySymbolName(const QString &priorityName, bool hasPriority) const
{
    return prioritySymbol(hasPriority ? std::optional<QString>(priorityName) : std::nullopt).name;
}

QString PictureSymbols::prioritySymbolColor(const QString &priorityName, bool hasPriority) const
{
    return prioritySymbol(hasPriority ? std::optional<QString>(priorityName) : std::nullopt).color;
}
