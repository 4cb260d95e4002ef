#pragma once

#include "model/JsonCodec.h"
#include "model/JiraStatus.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// For one issue type of a project, the statuses its workflow uses: one element
// of the reply of GET project/{projectIdOrKey}/statuses (a bare array).
struct JiraIssueTypeStatuses
{
    QString id;
    QString name;
    QList<JiraStatus> statuses;

    static constexpr auto jsonFields()
    {
        return std::tuple{
            jsonField("id", &JiraIssueTypeStatuses::id),
            jsonField("name", &JiraIssueTypeStatuses::name),
            jsonField("statuses", &JiraIssueTypeStatuses::statuses),
        };
    }
};
