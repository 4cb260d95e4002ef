#pragma once

#include "model/JiraField.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

// Which of the site's field definitions the Card Appearance tab offers as
// additional card fields, in which order, and how its two lists (the fields
// on the card, the search results) are made from them. Pure functions.
class CardFieldCatalog
{
public:
    // The fields a card can show, sorted by name under the user's locale
    // ignoring case (stable: equal names keep the service's order).
    static QList<JiraField> candidates(const QList<JiraField> &fields);

    // For each id of `cardFieldIds` in order, the first candidate with that id;
    // ids without a candidate are skipped.
    static QList<JiraField> chosenFields(const QList<JiraField> &available, const QStringList &cardFieldIds);

    // The candidates not on the card whose name contains the trimmed search
    // text (ignoring case, not accents); all of them for an empty query.
    static QList<JiraField> searchResults(const QList<JiraField> &available, const QStringList &cardFieldIds,
                                          const QString &searchText);

    // The caption of a field row: the field's kind in words a user knows
    // ("Version list" for an array of versions, "Date and time"), taken
    // from its custom type when that is one of Jira's own, else from its
    // schema type; a type without words of its own is shown as named.
    static QString schemaSummary(const JiraField::FieldSchema &schema);

    // The switches of the card's standard fields, in the order of their
    // descriptions: each a map of its "label" and the "key" of its setting.
    static QVariantList standardSwitches();

    // The card's field list after switching one field on (appended once) or
    // off (every occurrence removed).
    static QStringList withField(const QStringList &cardFieldIds, const QString &fieldId, bool onCard);
};
