#pragma once

#include "model/AnyCodableValue.h"
#include "model/JiraField.h"
#include "model/JiraIssueFields.h"
#include "model/JiraSprint.h"

#include <QList>
#include <QString>

#include <optional>

// Where a site keeps an issue's sprint. The agile API adds a "sprint" member
// (the open sprint) to the issues of a board; an issue read on its own from
// the platform API has none, and its sprints are only in the site's sprint
// custom field (customfield_10020 on most sites): a list of sprint records,
// closed ones included, or null.
class SprintField
{
public:
    // The custom field type of the sprint field.
    static constexpr char sprintFieldType[] = "com.pyxis.greenhopper.jira:gh-sprint";

    // The key under an issue's "fields" of the first field definition of the
    // sprint type; nullopt when there is none.
    static std::optional<QString> resolveKey(const QList<JiraField> &fields);

    // An issue's open sprint: its "sprint" member when present, else the one
    // in the list under `key`: the active sprint, else the first that is not
    // closed. nullopt when there is none (no key, a null or missing field,
    // only closed sprints). A list element that is not a sprint record is
    // passed over.
    static std::optional<JiraSprint> openSprint(const JiraIssueFields &fields, const std::optional<QString> &key);
};
