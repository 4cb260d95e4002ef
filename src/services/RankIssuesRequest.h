#pragma once

#include "model/JsonCodec.h"

#include <QList>
#include <QString>
#include <optional>
#include <tuple>

// Body of a rank change: the issue to move and exactly one of the two
// neighbours; the unused one is left out (never null).
struct RankIssuesRequest
{
    QList<QString> issues;
    std::optional<QString> rankBeforeIssue;
    std::optional<QString> rankAfterIssue;

    static constexpr auto jsonFields()
    {
        return std::tuple{
            jsonField("issues", &RankIssuesRequest::issues),
            jsonField("rankBeforeIssue", &RankIssuesRequest::rankBeforeIssue),
            jsonField("rankAfterIssue", &RankIssuesRequest::rankAfterIssue),
        };
    }
    friend bool operator==(const RankIssuesRequest &a, const RankIssuesRequest &b) { return jsonEquals(a, b); }
};
