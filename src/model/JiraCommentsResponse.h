#pragma once

#include "model/JsonCodec.h"
#include "model/JiraComment.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// One page of an issue's comments.
struct JiraCommentsResponse
{
    qint64 startAt = 0;
    qint64 maxResults = 0;
    qint64 total = 0;
    QList<JiraComment> comments;

    static constexpr auto jsonFields()
    {
        return std::tuple{
            jsonField("startAt", &JiraCommentsResponse::startAt),
            jsonField("maxResults", &JiraCommentsResponse::maxResults),
            jsonField("total", &JiraCommentsResponse::total),
            jsonField("comments", &JiraCommentsResponse::comments),
        };
    }
};
