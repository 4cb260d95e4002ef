/*
 * Holds one project as nested values: its lead, avatar addresses, category and issue types are
 * stored inside it, so a copy of the project stands on its own. The project and its category each
 * carry a key table, jsonFields(), and an operator== that goes through jsonEquals. Equality
 * therefore looks beyond the id, and code that asks whether two values are the same project should
 * compare ids instead.
 */
#pragma once

#include "model/JsonCodec.h"
#include "model/JiraIssueType.h"
#include "model/JiraUser.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// A project. Identity: id; it is remembered and addressed by key. An absent
// issueTypes list differs from an empty one.
struct JiraProject
{
    // Defined ahead of the members because std::optional<ProjectCategory> below needs the complete
    // type.
    struct ProjectCategory
    {
        QString id;
        QString name;
        std::optional<QString> description;

        static constexpr auto jsonFields()
        {
            return std::tuple{
                jsonField("id", &ProjectCategory::id),
                jsonField("name", &ProjectCategory::name),
                jsonField("description", &ProjectCategory::description),
            };
        }
        friend bool operator==(const ProjectCategory &a, const ProjectCategory &b) { return jsonEquals(a, b); }
    };

    QString id;
    QString key;
    QString name;
    std::optional<QString> description;
    std::optional<JiraUser> lead;
    // Uses the user's avatar type, so the project's images are read under the same size keys, such
    // as "48x48".
    std::optional<JiraUser::AvatarUrls> avatarUrls;
    std::optional<ProjectCategory> projectCategory;
    std::optional<QString> projectTypeKey;
    // Three states: true, false and not given. Testing the optional itself only tells whether a
    // value is there, not whether it is true.
    std::optional<bool> simplified;
    std::optional<QString> style;
    std::optional<QList<JiraIssueType>> issueTypes;

    static constexpr auto jsonFields()
    {
        return std::tuple{
            jsonField("id", &JiraProject::id),
            jsonField("key", &JiraProject::key),
            jsonField("name", &JiraProject::name),
            jsonField("description", &JiraProject::description),
            jsonField("lead", &JiraProject::lead),
            jsonField("avatarUrls", &JiraProject::avatarUrls),
            jsonField("projectCategory", &JiraProject::projectCategory),
            jsonField("projectTypeKey", &JiraProject::projectTypeKey),
            jsonField("simplified", &JiraProject::simplified),
            jsonField("style", &JiraProject::style),
            jsonField("issueTypes", &JiraProject::issueTypes),
        };
    }
    friend bool operator==(const JiraProject &a, const JiraProject &b) { return jsonEquals(a, b); }
};
