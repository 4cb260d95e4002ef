#include "detail/DetailIssue.h"

#include "model/JiraIssue.h"
#include "model/JiraIssueFields.h"
#include "model/JiraSprint.h"

DetailIssue DetailIssue::from(const JiraIssue &issue, std::optional<double> storyPoints,
                              const std::optional<JiraSprint> &sprint)
{
    const JiraIssueFields &fields = issue.fields();
    DetailIssue out;
    out.id = issue.id();
    out.key = issue.key();
    out.summary = fields.summary;
    if (fields.project)
        out.projectKey = fields.project->key;
    if (fields.status) {
        out.hasStatus = true;
        out.status = DetailStatus::from(*fields.status);
    }
    if (fields.issuetype) {
        out.hasIssueType = true;
        out.issueType = OptionValue::from(*fields.issuetype);
    }
    if (fields.priority) {
        out.hasPriority = true;
        out.priority = OptionValue::from(*fields.priority);
    }
    if (fields.assignee) {
        out.hasAssignee = true;
        out.assignee = UserValue::from(*fields.assignee);
    }
    if (fields.reporter) {
        out.hasReporter = true;
        out.reporter = UserValue::from(*fields.reporter);
    }
    if (sprint) {
        out.hasSprint = true;
        out.sprintName = sprint->name;
    }
    out.created = fields.created.value_or(QString());
    out.updated = fields.updated.value_or(QString());
    out.duedate = fields.duedate.value_or(QString());
    out.labels = fields.labels.value_or(QList<QString>());
    for (const JiraFixVersion &version : fields.fixVersions.value_or(QList<JiraFixVersion>()))
        out.fixVersions.append(DetailVersion::from(version));
    if (storyPoints) {
        out.hasStoryPoints = true;
        out.storyPoints = *storyPoints;
    }
    if (fields.description) {
        out.descriptionText = fields.description->plainText();
    } else if (fields.unreadableDescription) {
        out.descriptionUnreadable = true;
        out.descriptionText = *fields.unreadableDescription;
    }
    return out;
}
