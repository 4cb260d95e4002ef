#pragma once

#include "model/JsonCodec.h"

#include <QList>
#include <QString>

#include <optional>

// The watchers of an issue (its "watches" field).
struct IssueWatches
{
    qint64 watchCount = 0;
    bool isWatching = false;

    static constexpr auto jsonFields()
    {
        return std::tuple{
            jsonField("watchCount", &IssueWatches::watchCount),
            jsonField("isWatching", &IssueWatches::isWatching),
        };
    }
    friend bool operator==(const IssueWatches &a, const IssueWatches &b) { return jsonEquals(a, b); }
};
