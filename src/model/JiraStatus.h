/*
 * Holds a workflow status together with the category it falls in, each with its own key table and
 * equality. The category is nested in the status by value and optional, so code that groups
 * statuses must first check that it is there and then read its key.
 */
#pragma once

#include "model/JsonCodec.h"

#include <QString>

#include <optional>

// A workflow status. Identity: id. Other parts read the category through its
// key ("new", "indeterminate", "done", "undefined"), compared exactly.
struct JiraStatus
{
    struct StatusCategory
    {
        // An integer here, whereas the status's own id is text, so the two cannot be compared
        // directly.
        qint64 id = 0;
        QString key;
        QString name;
        std::optional<QString> colorName;

        static constexpr auto jsonFields()
        {
            return std::tuple{
                jsonField("id", &StatusCategory::id),
                jsonField("key", &StatusCategory::key),
                jsonField("name", &StatusCategory::name),
                jsonField("colorName", &StatusCategory::colorName),
            };
        }
        friend bool operator==(const StatusCategory &a, const StatusCategory &b) { return jsonEquals(a, b); }
    };

    QString id;
    QString name;
    std::optional<QString> description;
    std::optional<QString> iconUrl;
    // An absent category is a different state from a category whose key is "undefined"; readers
    // have to handle both.
    std::optional<StatusCategory> statusCategory;

    static constexpr auto jsonFields()
    {
        return std::tuple{
            jsonField("id", &JiraStatus::id),
            jsonField("name", &JiraStatus::name),
            jsonField("description", &JiraStatus::description),
            jsonField("iconUrl", &JiraStatus::iconUrl),
            jsonField("statusCategory", &JiraStatus::statusCategory),
        };
    }
    friend bool operator==(const JiraStatus &a, const JiraStatus &b) { return jsonEquals(a, b); }
};
