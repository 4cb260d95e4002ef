#pragma once

#include "model/JiraIssue.h"
#include "services/ChangeSettling.h"

#include <QString>

#include <optional>

// Read-back rules shared by the changes made to one issue from more than one
// place (the board and the detail panel).
namespace IssueReadBack {

// A transition is there when the issue read back is in a status other than
// `statusBefore`, the one it was in when the transition was sent: the site
// may run it to another status than the one asked for.
inline ReadBackRule<JiraIssue> transitioned(const QString &statusBefore)
{
    return [statusBefore](const JiraIssue &issue) -> std::optional<bool> {
        const auto &status = issue.fields().status;
        return status && status->id != statusBefore;
    };
}

} // namespace IssueReadBack
