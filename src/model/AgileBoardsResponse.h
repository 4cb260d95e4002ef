/*
 * Carries one page of boards with its paging numbers, tied to JSON keys by a compile-time tuple.
 */
#pragma once

#include "model/JsonCodec.h"
#include "model/AgileBoard.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// One page of the board list.
struct AgileBoardsResponse
{
    qint64 maxResults = 0;
    qint64 startAt = 0;
    qint64 total = 0;
    // Starts as false, so a default-built page with an empty list does not claim to be the last
    // one.
    bool isLast = false;
    QList<AgileBoard> values;

    static constexpr auto jsonFields()
    {
        return std::tuple{
            jsonField("maxResults", &AgileBoardsResponse::maxResults),
            jsonField("startAt", &AgileBoardsResponse::startAt),
            jsonField("total", &AgileBoardsResponse::total),
            jsonField("isLast", &AgileBoardsResponse::isLast),
            jsonField("values", &AgileBoardsResponse::values),
        };
    }
};
