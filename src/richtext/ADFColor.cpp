#include "richtext/ADFColor.h"

namespace ADFColor {

namespace {

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

std::optional<QColor> fromHex(const QString &text)
{
    QString cleaned = text.trimmed();
    cleaned.remove(QLatin1Char('#'));

    qsizetype at = 0;
    while (at < cleaned.size() && cleaned.at(at).isSpace())
        ++at;
    if (at + 1 < cleaned.size() && cleaned.at(at) == QLatin1Char('0')
        && (cleaned.at(at + 1) == QLatin1Char('x') || cleaned.at(at + 1) == QLatin1Char('X'))
        && at + 2 < cleaned.size() && hexDigit(cleaned.at(at + 2)) >= 0)
        at += 2;

    quint64 value = 0;
    int digits = 0;
    for (; at < cleaned.size(); ++at) {
        const int d = hexDigit(cleaned.at(at));
        if (d < 0)
            break;
        value = (value << 4) | quint64(d); // only the low 32 bits matter
        ++digits;
    }
    if (digits == 0)
        return std::nullopt;

    const quint32 bits = quint32(value & 0xffffffffu);
    if (cleaned.size() == 6)
        return QColor::fromRgb((bits >> 16) & 0xff, (bits >> 8) & 0xff, bits & 0xff, 255);
    if (cleaned.size() == 8)
        return QColor::fromRgb((bits >> 24) & 0xff, (bits >> 16) & 0xff, (bits >> 8) & 0xff, bits & 0xff);
    return std::nullopt;
}

} // namespace ADFColor
