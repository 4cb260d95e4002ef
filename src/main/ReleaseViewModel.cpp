#include "main/ReleaseViewModel.h"

#include "main/MainLogging.h"
#include "services/AbstractIssueService.h"
#include "services/AbstractProjectService.h"

ReleaseViewModel::ReleaseViewModel(AbstractProjectService *projectService, AbstractIssueService *issueService,
                                   QObject *parent)
    : QObject(parent), m_projectService(projectService), m_issueService(issueService)
{
}

ReleaseViewModel::~ReleaseViewModel() = default;

QCoro::Task<void> ReleaseViewModel::loadVersions(QString projectKey)
{
    m_projectKey = projectKey;
    co_return;
}

void ReleaseViewModel::removeIssue(const QString &key)
{
    QList<JiraIssue> kept;
    for (const JiraIssue &issue : m_issues)
        if (issue.key() != key)
            kept.append(issue);
    setIssues(kept);
}

QCoro::Task<void> ReleaseViewModel::reloadIssue(QString)
{
    co_return;
}

void ReleaseViewModel::setIssues(const QList<JiraIssue> &issues)
{
    if (m_issues == issues)
        return;
    m_issues = issues;
    emit issuesChanged();
}

void ReleaseViewModel::reset(const QString &projectKey)
{
    m_projectKey = projectKey;
    m_loadedVersionId.reset();
    setIssues({});
}

QList<JiraIssue> ReleaseViewModel::applyIssueUpdate(const JiraIssue &, const QList<JiraIssue> &issues, const QString &)
{
    return issues;
}
