#include "detail/IssueFieldValues.h"

#include "core/NumberText.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace {

// The C locale, made once; strtod_l reads with it whatever the process locale is.
locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

bool isWholeInRange(double value)
{
    return std::isfinite(value) && value - std::trunc(value) == 0.0 && value >= -9223372036854775808.0
        && value < 9223372036854775808.0;
}

} // namespace

QString IssueFieldValues::storyPointsDraft(std::optional<double> value)
{
    if (!value)
        return QString();
    if (isWholeInRange(*value))
        return QString::number(qint64(*value));
    return QString::number(*value, 'g', QLocale::FloatingPointShortest);
}

std::optional<double> IssueFieldValues::parseStoryPoints(const QString &draft)
{
    const QByteArray bytes = draft.toUtf8();
    if (bytes.isEmpty())
        return std::nullopt;
    const unsigned char first = static_cast<unsigned char>(bytes.front());
    // strtod would skip leading white space; the draft may not have any.
    if (first == ' ' || (first >= '\t' && first <= '\r'))
        return std::nullopt;
    char *end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cLocale());
    // The whole text must be consumed (an embedded NUL stops strtod early).
    if (end != bytes.constData() + bytes.size())
        return std::nullopt;
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

QString IssueFieldValues::storyPointsDisplay(std::optional<double> value)
{
    if (!value)
        return QString();
    return NumberText::of(*value);
}

std::optional<QDate> IssueFieldValues::parseDueDate(const QString &text)
{
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString IssueFieldValues::formatDueDate(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

AnyCodableValue IssueFieldValues::fixVersionsPayload(const QStringList &versionIds)
{
    QList<AnyCodableValue> elements;
    elements.reserve(versionIds.size());
    for (const QString &id : versionIds)
        elements.append(AnyCodableValue::object({{QStringLiteral("id"), AnyCodableValue(id)}}));
    return AnyCodableValue(elements);
}

QJsonValue IssueFieldValues::fieldJson(const JiraIssue &issue, const QString &fieldKey)
{
    try {
        const QJsonValue fields = encodeJsonValue(issue.fields());
        return fields.toObject().value(fieldKey);
    } catch (const std::exception &) {
        return QJsonValue(QJsonValue::Undefined);
    }
}

namespace {

bool isEmptyValue(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull() || (value.isString() && value.toString().isEmpty())
           || (value.isArray() && value.toArray().isEmpty());
}

// Arrays whose order the site may change: of texts (labels) or of objects
// named by an "id" (versions, components).
bool isSetLike(const QJsonArray &array)
{
    return std::all_of(array.cbegin(), array.cend(), [](const QJsonValue &element) {
        return element.isString() || (element.isObject() && element.toObject().contains(QLatin1String("id")));
    });
}

} // namespace

bool IssueFieldValues::holdsValue(const QJsonValue &held, const QJsonValue &sent)
{
    if (isEmptyValue(sent))
        return isEmptyValue(held);
    if (sent.isObject()) {
        if (!held.isObject())
            return false;
        const QJsonObject heldObject = held.toObject();
        const QJsonObject sentObject = sent.toObject();
        for (auto it = sentObject.constBegin(); it != sentObject.constEnd(); ++it) {
            if (!holdsValue(heldObject.value(it.key()), it.value()))
                return false;
        }
        return true;
    }
    if (sent.isArray()) {
        if (!held.isArray())
            return false;
        const QJsonArray heldArray = held.toArray();
        const QJsonArray sentArray = sent.toArray();
        if (heldArray.size() != sentArray.size())
            return false;
        if (!isSetLike(sentArray)) {
            for (qsizetype i = 0; i < sentArray.size(); ++i) {
                if (!holdsValue(heldArray.at(i), sentArray.at(i)))
                    return false;
            }
            return true;
        }
        // Each sent element held by a different held one.
        QList<bool> used(heldArray.size(), false);
        for (const QJsonValue &element : sentArray) {
            bool found = false;
            for (qsizetype i = 0; i < heldArray.size() && !found; ++i) {
                if (!used.at(i) && holdsValue(heldArray.at(i), element)) {
                    used[i] = true;
                    found = true;
                }
            }
            if (!found)
                return false;
        }
        return true;
    }
    if (sent.isDouble())
        return held.isDouble() && held.toDouble() == sent.toDouble();
    return held == sent;
}
