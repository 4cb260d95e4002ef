#pragma once

#include "model/JsonCodec.h"

#include <QList>
#include <QString>

#include <optional>

// The epic of an issue (its "epic" field). Every field is optional. The agile
// API sends the id as a JSON number, other replies as a string: both are kept
// as text, so an issue with an epic does not fail its page.
struct EpicLink
{
    // The colour key of an epic, which the card maps to a colour.
    struct EpicColor
    {
        std::optional<QString> key;

        static constexpr auto jsonFields()
        {
            return std::tuple{
                jsonField("key", &EpicColor::key),
            };
        }
        friend bool operator==(const EpicColor &a, const EpicColor &b) { return jsonEquals(a, b); }
    };

    std::optional<QString> id;
    std::optional<QString> key;
    std::optional<QString> name;
    std::optional<QString> summary;
    std::optional<EpicColor> color;

    static constexpr auto jsonFields()
    {
        return std::tuple{
            jsonField<TextOrIntegerCodec>("id", &EpicLink::id),
            jsonField("key", &EpicLink::key),
            jsonField("name", &EpicLink::name),
            jsonField("summary", &EpicLink::summary),
            jsonField("color", &EpicLink::color),
        };
    }
    friend bool operator==(const EpicLink &a, const EpicLink &b) { return jsonEquals(a, b); }
};
