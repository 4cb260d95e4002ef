#include "model/IssueTimestampFormat.h"

#include <QTime>

namespace {

// The value of `count` ASCII digits at `pos`, or -1 when any of them is not one.
int readDigits(QStringView text, qsizetype pos, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[pos + i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + int(c - u'0');
    }
    return value;
}

std::optional<QDate> readDate(QStringView text)
{
    // yyyy-MM-dd at the start of text; the caller has checked the length.
    const int year = readDigits(text, 0, 4);
    const int month = readDigits(text, 5, 2);
    const int day = readDigits(text, 8, 2);
    if (year < 1 || month < 0 || day < 0 || text[4] != u'-' || text[7] != u'-')
        return std::nullopt;
    if (!QDate::isValid(year, month, day))
        return std::nullopt;
    return QDate(year, month, day);
}

constexpr qsizetype kDateLength = 10;              // yyyy-MM-dd
constexpr qsizetype kDateTimeLength = 19;          // yyyy-MM-ddTHH:mm:ss
constexpr qsizetype kFractionLength = 4;           // .SSS
constexpr qsizetype kZoneLength = 5;               // +HHmm

std::optional<QDateTime> readDateTime(QStringView text, bool withFraction)
{
    const qsizetype expected = kDateTimeLength + (withFraction ? kFractionLength : 0) + kZoneLength;
    if (text.size() != expected)
        return std::nullopt;

    const std::optional<QDate> date = readDate(text);
    if (!date || text[10] != u'T' || text[13] != u':' || text[16] != u':')
        return std::nullopt;
    const int hour = readDigits(text, 11, 2);
    const int minute = readDigits(text, 14, 2);
    const int second = readDigits(text, 17, 2);
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;

    qsizetype pos = kDateTimeLength;
    int millis = 0;
    if (withFraction) {
        if (text[pos] != u'.')
            return std::nullopt;
        millis = readDigits(text, pos + 1, 3);
        if (millis < 0)
            return std::nullopt;
        pos += kFractionLength;
    }

    const QChar sign = text[pos];
    if (sign != u'+' && sign != u'-')
        return std::nullopt;
    const int zoneHours = readDigits(text, pos + 1, 2);
    const int zoneMinutes = readDigits(text, pos + 3, 2);
    if (zoneHours < 0 || zoneHours > 23 || zoneMinutes < 0 || zoneMinutes > 59)
        return std::nullopt;
    const int offsetSeconds = (sign == u'-' ? -1 : 1) * (zoneHours * 3600 + zoneMinutes * 60);

    const QDateTime written(*date, QTime(hour, minute, second, millis), Qt::UTC);
    return written.addSecs(-offsetSeconds);
}

} // namespace

QString IssueTimestampFormat::patternText() const
{
    switch (m_pattern) {
    case Pattern::DateTimeWithFraction:
        return QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.SSSZ");
    case Pattern::DateTimeNoFraction:
        return QStringLiteral("yyyy-MM-dd'T'HH:mm:ssZ");
    case Pattern::DateOnly:
        break;
    }
    return QStringLiteral("yyyy-MM-dd");
}

std::optional<QDateTime> IssueTimestampFormat::parse(QStringView text) const
{
    switch (m_pattern) {
    case Pattern::DateTimeWithFraction:
        return readDateTime(text, true);
    case Pattern::DateTimeNoFraction:
        return readDateTime(text, false);
    case Pattern::DateOnly:
        break;
    }
    if (text.size() != kDateLength)
        return std::nullopt;
    const std::optional<QDate> date = readDate(text);
    if (!date)
        return std::nullopt;
    return date->startOfDay().toUTC();
}

std::optional<QDate> IssueTimestampFormat::parseLocalDate(QStringView text) const
{
    if (m_pattern == Pattern::DateOnly) {
        if (text.size() != kDateLength)
            return std::nullopt;
        return readDate(text);
    }
    const std::optional<QDateTime> instant = parse(text);
    if (!instant)
        return std::nullopt;
    return instant->toLocalTime().date();
}
