/*
 * Turns the raw JSON value of an issue field into what a card prints, and decides which fields a
 * card may offer. The value path starts in from(), which switches on the JSON kind: booleans,
 * numbers and strings are finished there, while arrays and objects go on to fromArray() and
 * fromObject(), which look for string members in a fixed order of keys. The offering path,
 * isOfferedAsCardField(), looks only at a field's id and schema. Dates and the words around time
 * estimates follow the user's language, while fractional numbers and durations print the same
 * everywhere.
 */
#include "model/CardFieldDisplay.h"

#include "core/NumberText.h"
#include "model/ADFDocument.h"
#include "model/CardFieldDescriptions.h"

#include <QCoreApplication>
#include <QLocale>

#include <charconv>
#include <cmath>
#include <exception>
#include <limits>

namespace {

QSet<QString> makeSet(std::initializer_list<const char16_t *> members)
{
    QSet<QString> set;
    set.reserve(qsizetype(members.size()));
    for (const char16_t *member : members)
        set.insert(QString::fromUtf16(member));
    return set;
}

// "%.1f" with "." whatever the process locale: std::to_chars is locale-free and
// rounds the exact binary value as printf does.
QString oneDecimal(double value)
{
    // The largest double has 309 digits before the point, so with a sign, the point and one
    // decimal it needs 312 characters and fits.
    char buffer[400];
    // The stored binary value is what gets rounded: 0.35 is held slightly below its written value
    // and gives "0.3".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    if (result.ec != std::errc())
        return QString();
    // to_chars writes no terminating zero, so the length has to be passed.
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

// Truncates toward zero into the 64-bit range; NaN gives 0.
qint64 truncatedSeconds(double value)
{
    if (std::isnan(value))
        return 0;
    // Two to the 63rd, one more than the largest qint64. That maximum has no exact double, so the
    // upper test is >= against this value, while the negative bound is itself a valid qint64 and
    // is let through. Converting a double outside the range would be undefined behaviour.
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (value >= kTwoTo63)
        return std::numeric_limits<qint64>::max();
    if (value < -kTwoTo63)
        return std::numeric_limits<qint64>::min();
    return qint64(std::trunc(value));
}

// An absent key and a member of another type both give nothing, so callers can go on to the next
// key. An empty string still counts as found.
std::optional<QString> stringMember(const QMap<QString, AnyCodableValue> &members, const QString &key)
{
    const auto it = members.constFind(key);
    if (it == members.cend() || !it->isString())
        return std::nullopt;
    return it->toString();
}

// The plain text of a value that is a rich-text document; nothing for any
// other object, or a document that does not read.
std::optional<QString> cardDocumentText(const QMap<QString, AnyCodableValue> &members)
{
    const AnyCodableValue type = members.value(QStringLiteral("type"));
    if (!type.isString() || type.toString() != QLatin1String("doc") || !members.value(QStringLiteral("content")).isArray())
        return std::nullopt;
    try {
        // The members go back to JSON so that the document's own decoder can read them. If it
        // throws, fromObject() goes on to read the value as an ordinary object.
        return decodeJson<ADFDocument>(AnyCodableValue(members).toJsonValue()).plainText();
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// Empty text has no character to fail the test, so it counts as blank too.
bool isBlank(const QString &text)
{
    for (QChar c : text) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

} // namespace

CardFieldDisplay CardFieldDisplay::text(QString text)
{
    CardFieldDisplay d;
    d.m_kind = Kind::Text;
    d.m_text = std::move(text);
    return d;
}

CardFieldDisplay CardFieldDisplay::flag(bool value)
{
    CardFieldDisplay d;
    d.m_kind = Kind::Flag;
    d.m_flag = value;
    return d;
}

CardFieldDisplay CardFieldDisplay::user(QString name, std::optional<QString> avatarURL)
{
    CardFieldDisplay d;
    d.m_kind = Kind::User;
    d.m_text = std::move(name);
    d.m_avatarURL = std::move(avatarURL);
    return d;
}

bool operator==(const CardFieldDisplay &a, const CardFieldDisplay &b)
{
    if (a.m_kind != b.m_kind)
        return false;
    // Only the members that the kind uses are compared; a flag's text, for example, plays no part.
    switch (a.m_kind) {
    case CardFieldDisplay::Kind::Flag:
        return a.m_flag == b.m_flag;
    case CardFieldDisplay::Kind::Text:
        return textEquals(a.m_text, b.m_text);
    case CardFieldDisplay::Kind::User:
        break;
    }
    if (!textEquals(a.m_text, b.m_text) || a.m_avatarURL.has_value() != b.m_avatarURL.has_value())
        return false;
    // Here both sides have an address or neither has, so testing one is enough before
    // dereferencing both.
    return !a.m_avatarURL || textEquals(*a.m_avatarURL, *b.m_avatarURL);
}

const QSet<QString> &CardFieldDisplay::excludedFieldIds()
{
    static const QSet<QString> set = makeSet({u"description", u"comment", u"attachment", u"worklog",
                                              u"subtasks", u"issuelinks", u"project"});
    return set;
}

const QSet<QString> &CardFieldDisplay::standardFieldIds()
{
    // Every card shows the summary and the status; the switchable elements
    // name their fields in their descriptions.
    static const QSet<QString> set = [] {
        QSet<QString> ids = makeSet({u"summary", u"status"});
        for (const CardFieldDescriptions::Description &d : CardFieldDescriptions::all()) {
            // Epic and StoryPoints carry a null id and add nothing, so this set does not stop
            // their custom fields from being offered.
            if (d.jiraFieldId)
                ids.insert(QString::fromLatin1(d.jiraFieldId));
        }
        return ids;
    }();
    return set;
}

const QSet<QString> &CardFieldDisplay::supportedSchemaTypes()
{
    static const QSet<QString> set = makeSet({u"string", u"number", u"option", u"option-with-child", u"user",
                                              u"date", u"datetime", u"array", u"timetracking", u"version",
                                              u"component", u"resolution", u"priority", u"group", u"team",
                                              u"sprint", u"issuelink"});
    return set;
}

const QSet<QString> &CardFieldDisplay::unsupportedSchemaTypes()
{
    static const QSet<QString> set = makeSet({u"any", u"project", u"issuelinks", u"attachment", u"comment",
                                              u"worklog", u"progress", u"votes", u"watches", u"issuerestriction",
                                              u"doc", u"status", u"issuetype"});
    return set;
}

const QSet<QString> &CardFieldDisplay::durationFieldIds()
{
    static const QSet<QString> set = makeSet({u"timeoriginalestimate", u"timeestimate", u"timespent",
                                              u"aggregatetimeoriginalestimate", u"aggregatetimeestimate",
                                              u"aggregatetimespent"});
    return set;
}

bool CardFieldDisplay::isOfferedAsCardField(const JiraField &field)
{
    // A field without a schema has to leave here, because the schema is dereferenced next.
    if (excludedFieldIds().contains(field.id) || standardFieldIds().contains(field.id) || !field.schema)
        return false;
    const JiraField::FieldSchema &schema = *field.schema;
    if (unsupportedSchemaTypes().contains(schema.type))
        return false;
    // Items describe the elements of an array: type "array" with items "attachment" passes the
    // test above and is turned away here. An items type that is in neither set does not stop the
    // field; only the type itself must be a supported one.
    if (unsupportedSchemaTypes().contains(schema.items.value_or(schema.type)))
        return false;
    return supportedSchemaTypes().contains(schema.type);
}

const IssueTimestampFormat &CardFieldDisplay::dateOnlyFormatter()
{
    static const IssueTimestampFormat format(IssueTimestampFormat::Pattern::DateOnly);
    return format;
}

const IssueTimestampFormat &CardFieldDisplay::timestampFormatter()
{
    static const IssueTimestampFormat format(IssueTimestampFormat::Pattern::DateTimeWithFraction);
    return format;
}

const IssueTimestampFormat &CardFieldDisplay::timestampFormatterNoFraction()
{
    static const IssueTimestampFormat format(IssueTimestampFormat::Pattern::DateTimeNoFraction);
    return format;
}

QString CardFieldDisplay::shortDateText(QDate date)
{
    return QLocale().toString(date, QStringLiteral("MMM d"));
}

std::optional<CardFieldDisplay> CardFieldDisplay::from(const AnyCodableValue &value, const QString &fieldId,
                                                       const std::optional<QString> &schemaType)
{
    switch (value.type()) {
    case AnyCodableValue::Type::Null:
        return std::nullopt;
    case AnyCodableValue::Type::Bool:
        return flag(value.toBool());
    case AnyCodableValue::Type::Int: {
        const qint64 n = value.toInt();
        // The set holds lower-case ids, so the id is lowered before the lookup. 5400 in
        // "timespent" prints as "1h 30m", but as "5400" in a field outside the set.
        if (durationFieldIds().contains(fieldId.toLower()))
            return text(formatDuration(n));
        return text(QString::number(n));
    }
    case AnyCodableValue::Type::Double: {
        const double d = value.toDouble();
        // Durations are tested before fractions, so 90.9 seconds become 90 and print as "1m"
        // instead of "90.9".
        if (durationFieldIds().contains(fieldId.toLower()))
            return text(formatDuration(truncatedSeconds(d)));
        // NaN and the infinities count as fractional here and print as nan/inf.
        if (!(d - std::trunc(d) == 0.0))
            return text(oneDecimal(d));
        return text(NumberText::of(d));
    }
    case AnyCodableValue::Type::String: {
        QString formatted = formatDateValue(value.toString(), schemaType);
        // Formatting hands back text it cannot read as a date, so a blank date value is caught
        // here as well and gives no row.
        if (isBlank(formatted))
            return std::nullopt;
        return text(std::move(formatted));
    }
    case AnyCodableValue::Type::Array:
        return fromArray(value.toArray());
    case AnyCodableValue::Type::Object:
        return fromObject(value.toObject());
    }
    return std::nullopt;
}

// Only the schema types "date" and "datetime" are reformatted. Text that none of their readers
// accepts comes back unchanged, so an odd date is still shown.
QString CardFieldDisplay::formatDateValue(const QString &text, const std::optional<QString> &schemaType)
{
    if (!schemaType)
        return text;
    if (*schemaType == u"date")
        return shortDate(text, {&dateOnlyFormatter()}).value_or(text);
    if (*schemaType == u"datetime")
        return shortDate(text, {&timestampFormatter(), &timestampFormatterNoFraction()}).value_or(text);
    return text;
}

// The formats are tried in list order and the first that reads the text wins, which is how a
// timestamp is accepted with or without a fraction. Null entries are skipped.
std::optional<QString> CardFieldDisplay::shortDate(const QString &text,
                                                   const QList<const IssueTimestampFormat *> &formatters)
{
    for (const IssueTimestampFormat *format : formatters) {
        if (!format)
            continue;
        if (const std::optional<QDate> day = format->parseLocalDate(text))
            return shortDateText(*day);
    }
    return std::nullopt;
}

std::optional<QString> CardFieldDisplay::timeTrackingSummary(const QMap<QString, AnyCodableValue> &members)
{
    static const QString kOriginal = QStringLiteral("originalEstimate");
    static const QString kRemaining = QStringLiteral("remainingEstimate");
    static const QString kSpent = QStringLiteral("timeSpent");
    const std::optional<QString> original = stringMember(members, kOriginal);
    const std::optional<QString> remaining = stringMember(members, kRemaining);
    const std::optional<QString> spent = stringMember(members, kSpent);
    // With none of the three members the object is not read as time tracking, and the empty result
    // lets fromObject() try its other readings.
    if (!original && !remaining && !spent)
        return std::nullopt;

    QStringList parts;
    if (original)
        parts << QCoreApplication::translate("CardFieldDisplay", "%1 est").arg(*original);
    // The remainder is left out when it is the same text as the estimate: "3h" estimated, "3h"
    // remaining and "1h" spent give "3h est · 1h spent". Texts are compared, not durations, so
    // "1d" and "8h" would both appear.
    if (remaining && !(original && *remaining == *original))
        parts << QCoreApplication::translate("CardFieldDisplay", "%1 left").arg(*remaining);
    if (spent)
        parts << QCoreApplication::translate("CardFieldDisplay", "%1 spent").arg(*spent);
    return parts.join(QStringLiteral(" \u00B7 "));
}

// The order of the readings decides the result: document, time tracking, displayName, then a plain
// member. Because displayName is tested before the keys at the end, an object that also has a name
// becomes a person with an avatar and not a line of text.
std::optional<CardFieldDisplay> CardFieldDisplay::fromObject(const QMap<QString, AnyCodableValue> &members)
{
    // A rich-text field (a paragraph field, the environment) comes as a
    // document: its text, on one line.
    if (const std::optional<QString> text = cardDocumentText(members)) {
        // A readable but blank document ends here with no row; its other members are not tried.
        if (isBlank(*text))
            return std::nullopt;
        return CardFieldDisplay::text(QString(*text).replace(u'\n', u' '));
    }
    if (std::optional<QString> summary = timeTrackingSummary(members))
        return text(std::move(*summary));

    static const QString kDisplayName = QStringLiteral("displayName");
    static const QString kAvatarUrls = QStringLiteral("avatarUrls");
    static const QString kAvatar48 = QStringLiteral("48x48");
    if (const std::optional<QString> displayName = stringMember(members, kDisplayName)) {
        std::optional<QString> avatar;
        const auto urls = members.constFind(kAvatarUrls);
        if (urls != members.cend()) {
            const std::optional<AnyCodableValue> large = (*urls)[kAvatar48];
            // An address that is missing or not a string leaves the avatar empty, and the person
            // is still shown by name.
            if (large && large->isString())
                avatar = large->toString();
        }
        return user(*displayName, std::move(avatar));
    }

    // An object with both a string value and a name shows the value. A value that is not a string
    // is passed over, and the name is used.
    static const QString kKeys[] = {QStringLiteral("value"), QStringLiteral("name"), QStringLiteral("key")};
    for (const QString &key : kKeys) {
        if (const std::optional<QString> member = stringMember(members, key))
            return text(*member);
    }
    return std::nullopt;
}

// Keeps the first two usable elements and a count of them all, so a long list stays short on the
// card: five strings a to e give "a, b +3".
std::optional<CardFieldDisplay> CardFieldDisplay::fromArray(const QList<AnyCodableValue> &elements)
{
    static const QString kKeys[] = {QStringLiteral("value"), QStringLiteral("name"), QStringLiteral("displayName"),
                                    QStringLiteral("key")};
    QString first;
    QString second;
    qsizetype collected = 0;
    auto collect = [&](const QString &text) {
        if (collected == 0)
            first = text;
        else if (collected == 1)
            second = text;
        ++collected;
    };

    // Empty strings are dropped before counting and do not raise the "+" number. Elements that are
    // neither strings nor objects, nested arrays included, are skipped too.
    for (const AnyCodableValue &element : elements) {
        if (element.isString()) {
            const QString text = element.toString();
            if (!text.isEmpty())
                collect(text);
        } else if (element.isObject()) {
            const QMap<QString, AnyCodableValue> members = element.toObject();
            // Unlike in fromObject(), name comes before displayName here, and people are listed as
            // text without avatars.
            for (const QString &key : kKeys) {
                if (const std::optional<QString> member = stringMember(members, key)) {
                    collect(*member);
                    // Each object gives at most one entry; without the break, one with both a
                    // value and a name would be counted twice.
                    break;
                }
            }
        }
    }

    if (collected == 0)
        return std::nullopt;
    if (collected == 1)
        return text(first);
    QString joined = first + QStringLiteral(", ") + second;
    if (collected > 2)
        joined += QStringLiteral(" +") + QString::number(collected - 2);
    return text(std::move(joined));
}

QString CardFieldDisplay::formatDuration(qint64 seconds)
{
    // Negative input ends here too, so the divisions below see only positive numbers.
    if (seconds < 1)
        return QStringLiteral("0m");
    // A working week is 2400 minutes or 144000 seconds, and a working day 480 minutes. 200000
    // seconds are 3333 whole minutes: 1 week with 933 minutes left, which are 1 day, 7 hours and
    // 33 minutes, printed as "1w 1d 7h 33m".
    const qint64 minutesTotal = seconds / 60;
    const qint64 leftAfterWeeks = minutesTotal % 2400;
    const qint64 weeks = seconds / 144000;
    const qint64 days = leftAfterWeeks / 480;
    const qint64 hours = (leftAfterWeeks % 480) / 60;
    const qint64 minutes = (leftAfterWeeks % 480) % 60;

    QStringList parts;
    // Units that are zero are left out, even between others: 28860 seconds are 481 minutes and
    // print as "1d 1m".
    if (weeks != 0)
        parts << QString::number(weeks) + u'w';
    if (days != 0)
        parts << QString::number(days) + u'd';
    if (hours != 0)
        parts << QString::number(hours) + u'h';
    if (minutes != 0)
        parts << QString::number(minutes) + u'm';
    return parts.join(u' ');
}
