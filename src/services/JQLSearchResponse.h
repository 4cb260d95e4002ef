#pragma once

#include "model/JiraIssue.h"
#include "model/JsonCodec.h"

#include <QList>
#include <QString>
#include <optional>
#include <tuple>

// One page of a JQL search (GET search/jql): the issues, and the token of the
// next page when there is one. Read only.
struct JQLSearchResponse
{
    QList<JiraIssue> issues;
    std::optional<QString> nextPageToken;
    std::optional<bool> isLast;

    static constexpr auto jsonFields()
    {
        return std::tuple{
            jsonField("issues", &JQLSearchResponse::issues),
            jsonField("nextPageToken", &JQLSearchResponse::nextPageToken),
            jsonField("isLast", &JQLSearchResponse::isLast),
        };
    }
    friend bool operator==(const JQLSearchResponse &a, const JQLSearchResponse &b) { return jsonEquals(a, b); }
};
