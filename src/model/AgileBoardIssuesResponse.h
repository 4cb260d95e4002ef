#pragma once

#include "model/JiraIssue.h"
#include "model/JsonCodec.h"

#include <QList>

// One page of the agile board-issues call: page size, index of the first
// issue, total number of issues, and the issues in the order sent. Every key
// is required; one issue that fails to decode fails the page.
struct AgileBoardIssuesResponse
{
    qint64 maxResults = 0;
    qint64 startAt = 0;
    qint64 total = 0;
    QList<JiraIssue> issues;

    static constexpr auto jsonFields()
    {
        return std::tuple{
            jsonField("maxResults", &AgileBoardIssuesResponse::maxResults),
            jsonField("startAt", &AgileBoardIssuesResponse::startAt),
            jsonField("total", &AgileBoardIssuesResponse::total),
            jsonField("issues", &AgileBoardIssuesResponse::issues),
        };
    }
};
