#pragma once

#include "model/JsonCodec.h"

#include <QString>
#include <optional>
#include <tuple>

// The value type of a create-metadata field ("string", "array" of "option", ...).
struct CreateMetaFieldSchema
{
    QString type;
    std::optional<QString> items;
    std::optional<QString> system;
    std::optional<QString> custom;
    std::optional<qint64> customId;

    static constexpr auto jsonFields()
    {
        return std::tuple{
            jsonField("type", &CreateMetaFieldSchema::type),
            jsonField("items", &CreateMetaFieldSchema::items),
            jsonField("system", &CreateMetaFieldSchema::system),
            jsonField("custom", &CreateMetaFieldSchema::custom),
            jsonField("customId", &CreateMetaFieldSchema::customId),
        };
    }
    friend bool operator==(const CreateMetaFieldSchema &a, const CreateMetaFieldSchema &b) { return jsonEquals(a, b); }
};
