#include "board/BoardIssueFacts.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

QString BoardIssueFacts::searchForm(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C).toLower();
}

namespace {

bool digits(QStringView text, qsizetype from, qsizetype count, int &value)
{
    value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const QChar c = text.at(i);
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c.unicode() - u'0');
    }
    return true;
}

bool literal(QStringView text, qsizetype at, char16_t c)
{
    return text.at(at) == QChar(c);
}

} // namespace

std::optional<qint64> BoardTimestamp::parseMSecsSinceEpoch(const QString &text)
{
    // yyyy-MM-ddTHH:mm:ss[.SSS]+hhmm
    const QStringView s(text);
    const bool withFraction = s.size() == 28;
    if (!withFraction && s.size() != 24)
        return std::nullopt;
    int year, month, day, hour, minute, second, millis = 0, offH, offM;
    if (!digits(s, 0, 4, year) || !literal(s, 4, u'-') || !digits(s, 5, 2, month) || !literal(s, 7, u'-')
        || !digits(s, 8, 2, day) || !literal(s, 10, u'T') || !digits(s, 11, 2, hour)
        || !literal(s, 13, u':') || !digits(s, 14, 2, minute) || !literal(s, 16, u':')
        || !digits(s, 17, 2, second))
        return std::nullopt;
    qsizetype at = 19;
    if (withFraction) {
        if (!literal(s, at, u'.') || !digits(s, at + 1, 3, millis))
            return std::nullopt;
        at += 4;
    }
    const QChar sign = s.at(at);
    if ((sign != u'+' && sign != u'-') || !digits(s, at + 1, 2, offH) || !digits(s, at + 3, 2, offM)
        || offM > 59 || offH > 18)
        return std::nullopt;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, millis);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const int offset = (sign == u'-' ? -1 : 1) * (offH * 3600 + offM * 60);
    const QDateTime moment(date, time, QTimeZone(offset));
    if (!moment.isValid())
        return std::nullopt;
    return moment.toMSecsSinceEpoch();
}
