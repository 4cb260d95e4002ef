/*
 * Holds one sprint, with a key table that pairs members with JSON keys and an equality that goes
 * through jsonEquals.
 */
#pragma once

#include "model/JsonCodec.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// A sprint. Identity: id (an integer). Timestamps stay the text the server sent.
struct JiraSprint
{
    // Starts at 0 so that a default-constructed sprint has a defined id.
    qint64 id = 0;
    QString name;
    std::optional<QString> state;
    std::optional<qint64> boardId;
    std::optional<QString> goal;
    // Being text, these times do not compare as instants: "10:00Z" and "12:00+02:00" name the same
    // moment but differ as strings. Parse them before ordering or subtracting.
    std::optional<QString> startDate;
    std::optional<QString> endDate;
    std::optional<QString> completeDate;

    static constexpr auto jsonFields()
    {
        return std::tuple{
            jsonField("id", &JiraSprint::id),
            jsonField("name", &JiraSprint::name),
            jsonField("state", &JiraSprint::state),
            jsonField("boardId", &JiraSprint::boardId),
            jsonField("goal", &JiraSprint::goal),
            jsonField("startDate", &JiraSprint::startDate),
            jsonField("endDate", &JiraSprint::endDate),
            jsonField("completeDate", &JiraSprint::completeDate),
        };
    }
    friend bool operator==(const JiraSprint &a, const JiraSprint &b) { return jsonEquals(a, b); }
};
