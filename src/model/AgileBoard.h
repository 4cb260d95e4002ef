/*
 * Holds one agile board and the place it lives in as plain values tied to their JSON form. Each
 * struct pairs its JSON keys with its members in a compile-time tuple, and equality goes through
 * jsonEquals. The location struct is nested and stands first, because the board holds it by value
 * inside an optional.
 */
#pragma once

#include "model/JsonCodec.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// An agile board. Identity: id, by which it is remembered and addressed.
struct AgileBoard
{
    // Where a board lives; boards are matched to a project by projectKey.
    struct BoardLocation
    {
        std::optional<qint64> projectId;
        std::optional<QString> projectKey;
        std::optional<QString> projectName;
        std::optional<QString> displayName;
        std::optional<QString> avatarURI;

        static constexpr auto jsonFields()
        {
            return std::tuple{
                jsonField("projectId", &BoardLocation::projectId),
                jsonField("projectKey", &BoardLocation::projectKey),
                jsonField("projectName", &BoardLocation::projectName),
                jsonField("displayName", &BoardLocation::displayName),
                jsonField("avatarURI", &BoardLocation::avatarURI),
            };
        }
        friend bool operator==(const BoardLocation &a, const BoardLocation &b) { return jsonEquals(a, b); }
    };

    qint64 id = 0;
    QString name;
    QString type;
    // Two layers can be empty here, the location as a whole and each field within it, so test both
    // before reading a projectKey.
    std::optional<BoardLocation> location;

    static constexpr auto jsonFields()
    {
        return std::tuple{
            jsonField("id", &AgileBoard::id),
            jsonField("name", &AgileBoard::name),
            jsonField("type", &AgileBoard::type),
            jsonField("location", &AgileBoard::location),
        };
    }
    friend bool operator==(const AgileBoard &a, const AgileBoard &b) { return jsonEquals(a, b); }
};
