#include "settings/CardFieldCatalog.h"

#include "model/CardFieldDescriptions.h"
#include "model/CardFieldDisplay.h"

#include <QCollator>
#include <QCoreApplication>
#include <QHash>
#include <QSet>

#include <algorithm>

QList<JiraField> CardFieldCatalog::candidates(const QList<JiraField> &fields)
{
    QList<JiraField> result;
    for (const JiraField &field : fields) {
        if (CardFieldDisplay::isOfferedAsCardField(field))
            result.append(field);
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(result.begin(), result.end(), [&](const JiraField &a, const JiraField &b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return result;
}

QList<JiraField> CardFieldCatalog::chosenFields(const QList<JiraField> &available, const QStringList &cardFieldIds)
{
    QList<JiraField> result;
    for (const QString &id : cardFieldIds) {
        const auto it = std::find_if(available.cbegin(), available.cend(),
                                     [&](const JiraField &field) { return field.id == id; });
        if (it != available.cend())
            result.append(*it);
    }
    return result;
}

QList<JiraField> CardFieldCatalog::searchResults(const QList<JiraField> &available, const QStringList &cardFieldIds,
                                                 const QString &searchText)
{
    const QSet<QString> onCard(cardFieldIds.cbegin(), cardFieldIds.cend());
    const QString query = searchText.trimmed();
    QList<JiraField> result;
    for (const JiraField &field : available) {
        if (onCard.contains(field.id))
            continue;
        if (!query.isEmpty() && !field.name.contains(query, Qt::CaseInsensitive))
            continue;
        result.append(field);
    }
    return result;
}

namespace {

// A schema type in words; empty for a type that has none.
QString kindWords(const QString &type)
{
    static const QHash<QString, const char *> words{
        {QStringLiteral("string"), QT_TRANSLATE_NOOP("CardFieldCatalog", "Text")},
        {QStringLiteral("number"), QT_TRANSLATE_NOOP("CardFieldCatalog", "Number")},
        {QStringLiteral("option"), QT_TRANSLATE_NOOP("CardFieldCatalog", "Choice")},
        {QStringLiteral("option-with-child"), QT_TRANSLATE_NOOP("CardFieldCatalog", "Choice with sub-choice")},
        {QStringLiteral("user"), QT_TRANSLATE_NOOP("CardFieldCatalog", "User")},
        {QStringLiteral("date"), QT_TRANSLATE_NOOP("CardFieldCatalog", "Date")},
        {QStringLiteral("datetime"), QT_TRANSLATE_NOOP("CardFieldCatalog", "Date and time")},
        {QStringLiteral("timetracking"), QT_TRANSLATE_NOOP("CardFieldCatalog", "Time tracking")},
        {QStringLiteral("version"), QT_TRANSLATE_NOOP("CardFieldCatalog", "Version")},
        {QStringLiteral("component"), QT_TRANSLATE_NOOP("CardFieldCatalog", "Component")},
        {QStringLiteral("resolution"), QT_TRANSLATE_NOOP("CardFieldCatalog", "Resolution")},
        {QStringLiteral("priority"), QT_TRANSLATE_NOOP("CardFieldCatalog", "Priority")},
        {QStringLiteral("group"), QT_TRANSLATE_NOOP("CardFieldCatalog", "Group")},
        {QStringLiteral("team"), QT_TRANSLATE_NOOP("CardFieldCatalog", "Team")},
        {QStringLiteral("sprint"), QT_TRANSLATE_NOOP("CardFieldCatalog", "Sprint")},
        {QStringLiteral("issuelink"), QT_TRANSLATE_NOOP("CardFieldCatalog", "Linked issue")},
    };
    const char *found = words.value(type);
    return found ? QCoreApplication::translate("CardFieldCatalog", found) : QString();
}

// Jira's own custom field types (the last piece of their type key) whose
// kind says more than their schema type does.
QString customKindWords(const QString &key)
{
    static const QHash<QString, const char *> words{
        {QStringLiteral("textarea"), QT_TRANSLATE_NOOP("CardFieldCatalog", "Paragraph")},
        {QStringLiteral("url"), QT_TRANSLATE_NOOP("CardFieldCatalog", "Web address")},
        {QStringLiteral("labels"), QT_TRANSLATE_NOOP("CardFieldCatalog", "Labels")},
        {QStringLiteral("select"), QT_TRANSLATE_NOOP("CardFieldCatalog", "Choice")},
        {QStringLiteral("radiobuttons"), QT_TRANSLATE_NOOP("CardFieldCatalog", "Choice")},
        {QStringLiteral("multiselect"), QT_TRANSLATE_NOOP("CardFieldCatalog", "Multiple choice")},
        {QStringLiteral("multicheckboxes"), QT_TRANSLATE_NOOP("CardFieldCatalog", "Checkboxes")},
        {QStringLiteral("cascadingselect"), QT_TRANSLATE_NOOP("CardFieldCatalog", "Choice with sub-choice")},
        {QStringLiteral("gh-sprint"), QT_TRANSLATE_NOOP("CardFieldCatalog", "Sprint")},
        {QStringLiteral("gh-epic-link"), QT_TRANSLATE_NOOP("CardFieldCatalog", "Epic link")},
        {QStringLiteral("gh-epic-label"), QT_TRANSLATE_NOOP("CardFieldCatalog", "Epic name")},
    };
    const char *found = words.value(key);
    return found ? QCoreApplication::translate("CardFieldCatalog", found) : QString();
}

} // namespace

QString CardFieldCatalog::schemaSummary(const JiraField::FieldSchema &schema)
{
    if (schema.custom) {
        const QStringList pieces = schema.custom->split(QLatin1Char(':'), Qt::SkipEmptyParts);
        const QString words = pieces.isEmpty() ? QString() : customKindWords(pieces.last());
        if (!words.isEmpty())
            return words;
    }
    if (schema.items) {
        const QString item = kindWords(*schema.items);
        return item.isEmpty() ? QCoreApplication::translate("CardFieldCatalog", "List of %1").arg(*schema.items)
                              : QCoreApplication::translate("CardFieldCatalog", "%1 list").arg(item);
    }
    const QString words = kindWords(schema.type);
    return words.isEmpty() ? schema.type : words;
}

QStringList CardFieldCatalog::withField(const QStringList &cardFieldIds, const QString &fieldId, bool onCard)
{
    QStringList result = cardFieldIds;
    if (onCard) {
        if (!result.contains(fieldId))
            result.append(fieldId);
    } else {
        result.removeAll(fieldId);
    }
    return result;
}

QVariantList CardFieldCatalog::standardSwitches()
{
    QVariantList switches;
    for (const CardFieldDescriptions::Description &d : CardFieldDescriptions::all()) {
        switches.append(QVariantMap{{QStringLiteral("label"), CardFieldDescriptions::label(d.field)},
                                    {QStringLiteral("key"), QString::fromLatin1(d.settingName)}});
    }
    return switches;
}
