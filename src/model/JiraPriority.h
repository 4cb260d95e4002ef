/*
 * Holds one priority and pairs each of its members with a JSON key, for decoding, encoding and
 * comparison by the shared codec helpers.
 */
#pragma once

#include "model/JsonCodec.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// A priority. Identity: id; symbols and colours derive from the lower-cased name.
struct JiraPriority
{
    QString id;
    QString name;
    // The three optional texts keep absent apart from empty, so check for a value before reading
    // one.
    std::optional<QString> description;
    std::optional<QString> iconUrl;
    std::optional<QString> statusColor;

    static constexpr auto jsonFields()
    {
        return std::tuple{
            jsonField("id", &JiraPriority::id),
            jsonField("name", &JiraPriority::name),
            jsonField("description", &JiraPriority::description),
            jsonField("iconUrl", &JiraPriority::iconUrl),
            jsonField("statusColor", &JiraPriority::statusColor),
        };
    }
    friend bool operator==(const JiraPriority &a, const JiraPriority &b) { return jsonEquals(a, b); }
};
