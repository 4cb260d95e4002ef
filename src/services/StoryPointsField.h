#pragma once

#include "model/AgileBoardConfiguration.h"
#include "model/JiraField.h"
#include "model/JiraIssueFields.h"

#include <QList>
#include <QString>

#include <optional>

// Where a site keeps story points. No site sends a "storyPoints" member: the
// value lives in a custom field whose id differs per site (customfield_10016,
// customfield_10036, ...). This is the one place that finds that key; readers
// and writers of story points both use it.
class StoryPointsField
{
public:
    // The custom field type of "Story Points" on company-managed projects and
    // of "Story point estimate" on team-managed ones.
    static constexpr char floatFieldType[] = "com.atlassian.jira.plugin.system.customfieldtypes:float";
    static constexpr char storyPointsFieldType[] = "com.pyxis.greenhopper.jira:jsw-story-points";

    // The key under an issue's "fields" that holds story points:
    // 1. the board's estimation field, when the board estimates by a numeric
    //    custom field (a field definition of another type, or a system field
    //    such as the original time estimate, does not count);
    // 2. else the first field definition of the story-points type, or a float
    //    custom field named "Story Points" or "Story point estimate" (names
    //    compared without case).
    // nullopt when neither exists. Pass no board outside a board.
    static std::optional<QString> resolveKey(const std::optional<AgileBoardConfiguration> &board,
                                             const QList<JiraField> &fields);

    // An issue's story points: its "storyPoints" member when present, else the
    // number under `key` among its other fields. nullopt when there is none or
    // the value is not a number.
    static std::optional<double> storyPoints(const JiraIssueFields &fields, const std::optional<QString> &key);
};
