/*
 * Expands the rows of TAVOLIN_CARD_FIELDS into one constant table and answers lookups on it, by
 * position for a field and by scanning for a name.
 */
#include "model/CardFieldDescriptions.h"

#include <QCoreApplication>

const QList<CardFieldDescriptions::Description> &CardFieldDescriptions::all()
{
#define TAVOLIN_CARD_FIELD_ROW(field, key, part, jiraId, label, shown) \
    {Field::field, "cardShow" #field, key, part, jiraId, label, shown},
    static const QList<Description> table{TAVOLIN_CARD_FIELDS(TAVOLIN_CARD_FIELD_ROW)};
#undef TAVOLIN_CARD_FIELD_ROW
    return table;
}

// The enumerators come from the same macro rows, so a field's number is its row index: Priority is
// 2, and at(2) is its row.
const CardFieldDescriptions::Description &CardFieldDescriptions::of(Field field)
{
    // The rows are in the order of the fields.
    return all().at(qsizetype(field));
}

// The match is case-sensitive; an unknown name gives no field.
std::optional<CardFieldDescriptions::Field> CardFieldDescriptions::fieldNamed(const QString &settingName)
{
    for (const Description &d : all()) {
        if (settingName == QLatin1String(d.settingName))
            return d.field;
    }
    return std::nullopt;
}

std::optional<CardFieldDescriptions::Field> CardFieldDescriptions::fieldOfPart(const QString &partName)
{
    for (const Description &d : all()) {
        if (partName == QLatin1String(d.partName))
            return d.field;
    }
    return std::nullopt;
}

QString CardFieldDescriptions::label(Field field)
{
    return QCoreApplication::translate("CardFieldDescriptions", of(field).label);
}
