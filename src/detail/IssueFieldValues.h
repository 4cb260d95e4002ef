#pragma once

#include "model/AnyCodableValue.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The text forms and JSON values of the fields the detail panel edits.
class IssueFieldValues
{
public:
    // The draft text of stored story points: empty without a value, whole
    // numbers without a decimal point (3.0 -> "3"), otherwise the shortest
    // text that reads back as the same number.
    static QString storyPointsDraft(std::optional<double> value);

    // Reads a story-points draft as the C library's strtod reads it in the C
    // locale: the whole text must be one number (full stop as decimal
    // separator, exponent allowed), with no white space before or after it.
    // Infinities and not-a-number have no JSON form and are refused too.
    static std::optional<double> parseStoryPoints(const QString &draft);

    // The read-only text of story points, the number as the site holds it
    // (3, 2.5, 0.5); empty without a value.
    static QString storyPointsDisplay(std::optional<double> value);

    // "yyyy-MM-dd" dates of due dates.
    static std::optional<QDate> parseDueDate(const QString &text);
    static QString formatDueDate(const QDate &date);

    // The "fixVersions" value: one {"id": id} object per id, in the given order.
    static AnyCodableValue fixVersionsPayload(const QStringList &versionIds);
};
