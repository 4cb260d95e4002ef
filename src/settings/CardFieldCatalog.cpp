#include "settings/CardFieldCatalog.h"

#include "model/CardFieldDescriptions.h"
#include "model/CardFieldDisplay.h"

#include <QCollator>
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

QString CardFieldCatalog::schemaSummary(const JiraField::FieldSchema &schema)
{
    QString summary = schema.items ? QLatin1Char('[') + *schema.items + QLatin1Char(']') : schema.type;
    if (schema.custom) {
        const QStringList pieces = schema.custom->split(QLatin1Char(':'), Qt::SkipEmptyParts);
        if (!pieces.isEmpty())
            summary += QStringLiteral(" (") + pieces.last() + QLatin1Char(')');
    }
    return summary;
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
