#pragma once

#include "model/AnyCodableValue.h"
#include "model/JiraIssue.h"

#include <QJsonValue>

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

    // A field of the issue as the site sends it; undefined when absent.
    static QJsonValue fieldJson(const JiraIssue &issue, const QString &fieldKey);
    // Whether a field as the site holds it (`held`) has the value a save
    // sent: absent, null, "" and [] are one empty value; an object has a
    // sent object whose members it has (the site adds names, icons and the
    // like); an array of texts or of objects with an "id" has the sent
    // elements in any order, any other array element by element; numbers
    // compare as numbers.
    static bool holdsValue(const QJsonValue &held, const QJsonValue &sent);
};
