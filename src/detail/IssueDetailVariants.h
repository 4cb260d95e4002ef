#pragma once

#include "model/JiraAttachment.h"
#include "model/JiraComment.h"
#include "model/JiraFixVersion.h"
#include "model/JiraIssue.h"
#include "model/JiraIssueType.h"
#include "model/JiraPriority.h"
#include "model/JiraSprint.h"
#include "model/JiraStatus.h"
#include "model/JiraTransition.h"
#include "model/JiraUser.h"

#include <QVariantList>
#include <QVariantMap>

#include <optional>

// The records of the detail panel as the plain maps its views read. Absent
// values are left out of a map (QML reads them as undefined).
namespace IssueDetailVariants {

QVariantMap user(const JiraUser &user);
QVariantMap status(const JiraStatus &status);
QVariantMap issueType(const JiraIssueType &type);
QVariantMap priority(const JiraPriority &priority);
QVariantMap version(const JiraFixVersion &version);
QVariantMap transition(const JiraTransition &transition);
QVariantMap attachment(const JiraAttachment &attachment);
// A body that cannot be read gives bodyUnreadable (true) and the text found
// in it as text.
QVariantMap comment(const JiraComment &comment);
// The shown issue: key, summary, status, issueType, priority, assignee,
// reporter, sprintName, created, updated, duedate, labels, fixVersions,
// storyPoints and sprintName (as given: the site keeps them in fields of its
// own), description (ADF JSON) and descriptionText; for a description that
// cannot be read, descriptionUnreadable (true) and the text found in it as
// descriptionText.
QVariantMap issue(const JiraIssue &issue, std::optional<double> storyPoints, const std::optional<JiraSprint> &sprint);

template<class T, class F>
QVariantList list(const QList<T> &values, F convert)
{
    QVariantList out;
    out.reserve(values.size());
    for (const T &value : values)
        out.append(convert(value));
    return out;
}

} // namespace IssueDetailVariants
