#pragma once

#include "model/JsonCodec.h"

#include <QList>
#include <QString>

#include <optional>

// The votes of an issue (its "votes" field).
struct IssueVotes
{
    qint64 votes = 0;
    bool hasVoted = false;

    static constexpr auto jsonFields()
    {
        return std::tuple{
            jsonField("votes", &IssueVotes::votes),
            jsonField("hasVoted", &IssueVotes::hasVoted),
        };
    }
    friend bool operator==(const IssueVotes &a, const IssueVotes &b) { return jsonEquals(a, b); }
};
