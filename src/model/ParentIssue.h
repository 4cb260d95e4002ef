#pragma once

#include "model/JiraIssueType.h"
#include "model/JiraStatus.h"
#include "model/JsonCodec.h"

#include <QList>
#include <QString>

#include <optional>

// The parent of an issue (an issue's "parent" field).
struct ParentIssue
{
    // The few fields of the parent that come with it.
    struct ParentFields
    {
        std::optional<QString> summary;
        std::optional<JiraStatus> status;
        std::optional<JiraIssueType> issuetype;

        static constexpr auto jsonFields()
        {
            return std::tuple{
                jsonField("summary", &ParentFields::summary),
                jsonField("status", &ParentFields::status),
                jsonField("issuetype", &ParentFields::issuetype),
            };
        }
        friend bool operator==(const ParentFields &a, const ParentFields &b) { return jsonEquals(a, b); }
    };

    QString id;
    QString key;
    std::optional<ParentFields> fields;

    static constexpr auto jsonFields()
    {
        return std::tuple{
            jsonField("id", &ParentIssue::id),
            jsonField("key", &ParentIssue::key),
            jsonField("fields", &ParentIssue::fields),
        };
    }
    friend bool operator==(const ParentIssue &a, const ParentIssue &b) { return jsonEquals(a, b); }
};
