#include "api/RetryAfter.h"

#include <QRegularExpression>
#include <QStringList>

#include <charconv>
#include <limits>

namespace {

std::optional<double> delaySeconds(const QByteArray &value)
{
    const char *begin = value.constData();
    const char *end = begin + value.size();
    bool negative = false;
    if (*begin == '+' || *begin == '-') {
        negative = *begin == '-';
        ++begin;
    }
    if (begin == end || *begin == '+' || *begin == '-')
        return std::nullopt;

    std::chars_format format = std::chars_format::general;
    if (end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
        begin += 2;
        format = std::chars_format::hex;
        if (*begin == '+' || *begin == '-')
            return std::nullopt;
    }
    // from_chars skips no blanks; any blank, sign or stray character fails.
    double parsed = 0;
    const std::from_chars_result result = std::from_chars(begin, end, parsed, format);
    if (result.ptr != end)
        return std::nullopt;
    if (result.ec == std::errc::result_out_of_range) {
        // Too large gives infinity, too small gives zero, as strtod would.
        const QByteArray text = QByteArray(begin, end - begin).toLower();
        const qsizetype exponentAt = text.indexOf(format == std::chars_format::hex ? 'p' : 'e');
        const bool tiny = exponentAt >= 0 && text.mid(exponentAt + 1).startsWith('-');
        parsed = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (result.ec != std::errc()) {
        return std::nullopt;
    }
    return negative ? -parsed : parsed;
}

int monthOf(const QString &name)
{
    static const QStringList months{QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                                    QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
                                    QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                                    QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    return int(months.indexOf(name)) + 1;
}

// The moment an HTTP date names, in UTC; invalid when the text is none.
QDateTime httpDate(const QByteArray &value, const QDateTime &now)
{
    static const QString day = QStringLiteral("(?:Mon|Tue|Wed|Thu|Fri|Sat|Sun)");
    static const QString longDay = QStringLiteral("(?:Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday)");
    static const QString month = QStringLiteral("(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)");
    static const QString time = QStringLiteral("(\\d{2}):(\\d{2}):(\\d{2})");
    static const QRegularExpression fixdate(
        QStringLiteral("^%1, (\\d{2}) %2 (\\d{4}) %3 GMT$").arg(day, month, time));
    static const QRegularExpression rfc850(
        QStringLiteral("^%1, (\\d{2})-%2-(\\d{2}) %3 GMT$").arg(longDay, month, time));
    static const QRegularExpression asctime(
        QStringLiteral("^%1 %2 ([ \\d]\\d) %3 (\\d{4})$").arg(day, month, time));

    const QString text = QString::fromLatin1(value);
    int dayOfMonth = 0;
    int monthNumber = 0;
    int year = 0;
    QStringList clock;
    const QRegularExpressionMatch imf = fixdate.match(text);
    const QRegularExpressionMatch old = imf.hasMatch() ? QRegularExpressionMatch() : rfc850.match(text);
    const QRegularExpressionMatch ansi = imf.hasMatch() || old.hasMatch() ? QRegularExpressionMatch() : asctime.match(text);
    if (imf.hasMatch()) {
        dayOfMonth = imf.captured(1).toInt();
        monthNumber = monthOf(imf.captured(2));
        year = imf.captured(3).toInt();
        clock = {imf.captured(4), imf.captured(5), imf.captured(6)};
    } else if (old.hasMatch()) {
        dayOfMonth = old.captured(1).toInt();
        monthNumber = monthOf(old.captured(2));
        // The century that puts the year at most 50 years ahead of now.
        const int twoDigits = old.captured(3).toInt();
        const int nowYear = now.toUTC().date().year();
        year = nowYear - nowYear % 100 + twoDigits;
        if (year > nowYear + 50)
            year -= 100;
        clock = {old.captured(4), old.captured(5), old.captured(6)};
    } else if (ansi.hasMatch()) {
        monthNumber = monthOf(ansi.captured(1));
        dayOfMonth = ansi.captured(2).trimmed().toInt();
        clock = {ansi.captured(3), ansi.captured(4), ansi.captured(5)};
        year = ansi.captured(6).toInt();
    } else {
        return {};
    }
    const QDate date(year, monthNumber, dayOfMonth);
    const QTime at(clock.at(0).toInt(), clock.at(1).toInt(), clock.at(2).toInt());
    if (!date.isValid() || !at.isValid())
        return {};
    return QDateTime(date, at, Qt::UTC);
}

} // namespace

std::optional<double> RetryAfter::seconds(const QByteArray &value, const QDateTime &now)
{
    if (value.isEmpty())
        return std::nullopt;
    if (const std::optional<double> delay = delaySeconds(value))
        return delay;
    const QDateTime at = httpDate(value, now);
    if (!at.isValid())
        return std::nullopt;
    const qint64 milliseconds = now.msecsTo(at);
    return milliseconds > 0 ? double(milliseconds) / 1000.0 : 0.0;
}
