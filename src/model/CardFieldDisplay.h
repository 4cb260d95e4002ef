#pragma once

#include "model/AnyCodableValue.h"
#include "model/IssueTimestampFormat.h"
#include "model/JiraField.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

// How a board card shows the value of an extra issue field, and the catalogue
// of which fields a card may offer at all.
//
// A display is one of three cases: a line of text, a yes-or-no flag, or a
// named person (or other named entity) with an optional 48x48 avatar address.
// The sets and date formats are process-wide constants created once on first
// use (thread-safe) and never changed. Every function here is pure.
class CardFieldDisplay
{
public:
    enum class Kind : quint8 { Text, Flag, User };

    static CardFieldDisplay text(QString text);
    static CardFieldDisplay flag(bool value);
    static CardFieldDisplay user(QString name, std::optional<QString> avatarURL = std::nullopt);

    Kind kind() const noexcept { return m_kind; }
    // Text: the text. User: the display name.
    const QString &text() const noexcept { return m_text; }
    const QString &name() const noexcept { return m_text; }
    bool flagValue() const noexcept { return m_flag; }
    const std::optional<QString> &avatarURL() const noexcept { return m_avatarURL; }

    friend bool operator==(const CardFieldDisplay &a, const CardFieldDisplay &b);

    // Field ids never offered for cards and never kept in an issue's additional fields.
    static const QSet<QString> &excludedFieldIds();
    // Field ids that the card shows through its own standard elements: the
    // summary, the status and the fields of CardFieldDescriptions.
    static const QSet<QString> &standardFieldIds();
    // Schema types an offered field must have.
    static const QSet<QString> &supportedSchemaTypes();
    // Schema types (as type or as items) that keep a field from being offered.
    static const QSet<QString> &unsupportedSchemaTypes();
    // Lower-case field ids whose numeric value is a number of seconds.
    static const QSet<QString> &durationFieldIds();

    // Whether the card-appearance settings offer this field as an extra card
    // field: not excluded, not standard, has a schema whose type (and items,
    // or type when items are absent) is not unsupported, and whose type is
    // supported. Exact, case-sensitive comparisons.
    static bool isOfferedAsCardField(const JiraField &field);

    // Readers of "date" and "datetime" field values (separate objects from
    // the issue's own timestamp readers, with the same patterns).
    static const IssueTimestampFormat &dateOnlyFormatter();
    static const IssueTimestampFormat &timestampFormatter();
    static const IssueTimestampFormat &timestampFormatterNoFraction();
    // Prints a day as "MMM d" in the default QLocale (the user's language).
    static QString shortDateText(QDate date);

    // The display of a field value, or nothing when the value gives no row.
    static std::optional<CardFieldDisplay> from(const AnyCodableValue &value, const QString &fieldId,
                                                const std::optional<QString> &schemaType);
    static QString formatDateValue(const QString &text, const std::optional<QString> &schemaType);
    static std::optional<QString> shortDate(const QString &text,
                                            const QList<const IssueTimestampFormat *> &formatters);
    static std::optional<QString> timeTrackingSummary(const QMap<QString, AnyCodableValue> &members);
    static std::optional<CardFieldDisplay> fromObject(const QMap<QString, AnyCodableValue> &members);
    static std::optional<CardFieldDisplay> fromArray(const QList<AnyCodableValue> &elements);
    // Working time: a day is 8 hours, a week 5 days. "0m" for less than one
    // second; the empty text for 1 to 59 seconds.
    static QString formatDuration(qint64 seconds);

private:
    CardFieldDisplay() = default;

    QString m_text;
    std::optional<QString> m_avatarURL;
    Kind m_kind = Kind::Text;
    bool m_flag = false;
};
