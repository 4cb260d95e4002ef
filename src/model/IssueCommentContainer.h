/*
 * Holds a page of an issue's comments with its paging numbers and ties each member to its JSON
 * key.
 */
#pragma once

#include "model/JiraComment.h"
#include "model/JsonCodec.h"

#include <QList>
#include <QString>

#include <optional>

// The comments embedded in an issue (its "comment" field), as one page.
struct IssueCommentContainer
{
    // Being optional, a missing list can be told from an empty one, so test it before use.
    std::optional<QList<JiraComment>> comments;
    std::optional<qint64> maxResults;
    std::optional<qint64> total;
    std::optional<qint64> startAt;

    static constexpr auto jsonFields()
    {
        return std::tuple{
            jsonField("comments", &IssueCommentContainer::comments),
            jsonField("maxResults", &IssueCommentContainer::maxResults),
            jsonField("total", &IssueCommentContainer::total),
            jsonField("startAt", &IssueCommentContainer::startAt),
        };
    }
    friend bool operator==(const IssueCommentContainer &a, const IssueCommentContainer &b) { return jsonEquals(a, b); }
};
