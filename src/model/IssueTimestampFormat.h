#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

// A strict reader of the timestamp and date texts that Jira sends.
//
// Three fixed patterns, each matched against the whole text with ASCII digits
// only (the user's locale never plays a part):
//   DateTimeWithFraction  yyyy-MM-dd'T'HH:mm:ss.SSSZ   2024-03-05T10:15:30.123+0100
//   DateTimeNoFraction    yyyy-MM-dd'T'HH:mm:ssZ       2024-03-05T10:15:30+0100
//   DateOnly              yyyy-MM-dd                   2024-03-05
// The zone is a sign and four digits (hours and minutes); neither "Z" nor an
// offset with a colon is accepted. A text that does not match the whole
// pattern, or names a day or time that does not exist, gives nothing.
//
// Instances are immutable and may be shared between threads.
class IssueTimestampFormat
{
public:
    enum class Pattern { DateTimeWithFraction, DateTimeNoFraction, DateOnly };

    explicit constexpr IssueTimestampFormat(Pattern pattern) noexcept : m_pattern(pattern) {}

    Pattern pattern() const noexcept { return m_pattern; }

    // The pattern in Unicode date-pattern notation (for logs and tests).
    QString patternText() const;

    // The instant the text names, as a UTC QDateTime. For DateOnly: the start
    // of that day in the system's current time zone.
    std::optional<QDateTime> parse(QStringView text) const;

    // The calendar day the text falls on in the system's current time zone.
    // For DateOnly that is the written day itself, without any time-zone shift.
    std::optional<QDate> parseLocalDate(QStringView text) const;

private:
    Pattern m_pattern;
};
