#pragma once

#include "model/JsonCodec.h"

#include <QHash>
#include <QString>
#include <optional>
#include <tuple>

// One value a create-metadata field accepts (an option, priority, version,
// component, issue type, ...). Each kind carries the keys it has.
struct AllowedValue
{
    // "id" as a JSON string, or an integer turned into its decimal text.
    struct IdCodec
    {
        using Value = QString;
        static constexpr bool decodesAbsence = true;
        static QString decode(const JsonView &value, const CodingPath &path);
        static QJsonValue encode(const QString &value, const CodingPath &) { return value; }
        static bool equal(const QString &a, const QString &b) { return textEquals(a, b); }
    };

    QString id;
    std::optional<QString> name;
    std::optional<QString> value;
    std::optional<QString> description;
    std::optional<QString> iconUrl;
    std::optional<qint64> avatarId;
    std::optional<bool> subtask;
    std::optional<QString> statusColor;
    std::optional<bool> released;
    std::optional<bool> archived;

    static constexpr auto jsonFields()
    {
        return std::tuple{
            jsonField<IdCodec>("id", &AllowedValue::id),
            jsonField("name", &AllowedValue::name),
            jsonField("value", &AllowedValue::value),
            jsonField("description", &AllowedValue::description),
            jsonField("iconUrl", &AllowedValue::iconUrl),
            jsonField("avatarId", &AllowedValue::avatarId),
            jsonField("subtask", &AllowedValue::subtask),
            jsonField("statusColor", &AllowedValue::statusColor),
            jsonField("released", &AllowedValue::released),
            jsonField("archived", &AllowedValue::archived),
        };
    }
    friend bool operator==(const AllowedValue &a, const AllowedValue &b) { return jsonEquals(a, b); }
};

// Combines all ten fields in declaration order (text by its NFC form).
size_t qHash(const AllowedValue &value, size_t seed = 0);
