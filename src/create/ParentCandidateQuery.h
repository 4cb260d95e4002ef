#pragma once

#include "model/JiraIssueType.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Which issues may become the parent of a new issue, as a JQL search.
namespace ParentCandidateQuery {

// Names of the issue types a parent may have, in the order of `issueTypes`:
// for a sub-task the standard types (level absent or 0); else the types one
// level above the chosen one; else epics (named "Epic" in any case, or of a
// positive level). Empty without a chosen type.
QStringList parentIssueTypeNames(const std::optional<JiraIssueType> &selected,
                                 const QList<JiraIssueType> &issueTypes);

// project = "KEY" [AND issuetype in ("A", "B")] ORDER BY updated DESC, with
// the key and the names as quoted, escaped JQL strings.
QString jql(const QString &projectKey, const QStringList &typeNames);

} // namespace ParentCandidateQuery
