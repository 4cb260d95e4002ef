// The loads of IssueDetailViewModel: the issue (with its comments), which
// IssueDetailLoader reads and this shows, and the option lists the pickers
// offer.

#include "detail/IssueDetailViewModel.h"

#include <QPointer>

// --- Loading --------------------------------------------------------------------

void IssueDetailViewModel::switchToIssue(const QString &key)
{
    // What the user was doing on the issue they leave stays with it.
    m_fieldEdits->keepOpenIssueWork();
    m_fieldEdits->setEditingField(std::nullopt);
    setIssueKey(key);
    setIssue(std::nullopt);
}

void IssueDetailViewModel::takeUpIssue(const QString &key)
{
    setError(std::nullopt);
    m_fieldEdits->restoreKeptWork(key);
    showPendingListOf(key);
    setAvailableTransitions({});
    sendEvent(AnalyticsEvent::IssueOpened);
}

QCoro::Task<void> IssueDetailViewModel::loadIssue(QString key)
{
    return m_loader->loadIssue(std::move(key));
}

QCoro::Task<void> IssueDetailViewModel::reload()
{
    return m_loader->reload();
}

QCoro::Task<void> IssueDetailViewModel::followSite()
{
    return m_loader->followSite();
}

QCoro::Task<std::optional<JiraIssue>> IssueDetailViewModel::refreshIssue(QString key)
{
    return m_loader->refreshIssue(std::move(key));
}

// --- Option lists ----------------------------------------------------------------

QCoro::Task<void> IssueDetailViewModel::loadAssignableUsers()
{
    auto loading = m_options->loadAssignableUsers();
    co_await loading;
}

QCoro::Task<void> IssueDetailViewModel::loadVersions()
{
    auto loading = m_options->loadVersions();
    co_await loading;
}

QCoro::Task<void> IssueDetailViewModel::refreshVersions()
{
    if (!m_issue)
        co_return;
    auto task = loadVersions();
    co_await task;
}

QCoro::Task<void> IssueDetailViewModel::loadPriorities()
{
    auto loading = m_options->loadPriorities();
    co_await loading;
}

QCoro::Task<void> IssueDetailViewModel::loadIssueTypes()
{
    QPointer<IssueDetailViewModel> self(this);
    auto loading = m_options->loadIssueTypes();
    const bool loaded = co_await loading;
    if (!self || !loaded)
        co_return;
    // Types of the same kind as the issue shown now, and only while it is of the project read.
    const std::optional<std::pair<QString, bool>> kind = issueTypeKind();
    if (kind && kind->first == m_options->projectKey()) {
        QList<JiraIssueType> kept;
        for (const JiraIssueType &type : m_options->issueTypes()) {
            if (type.subtask == kind->second)
                kept.append(type);
        }
        m_issueTypesFor = kind;
        setAvailableIssueTypes(kept);
    }
}
