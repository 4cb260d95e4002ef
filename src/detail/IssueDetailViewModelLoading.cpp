// The loads of IssueDetailViewModel: the issue (with its comments, which
// IssueCommentThread reads), and the option lists the pickers offer.

#include "detail/IssueDetailViewModel.h"

#include "api/APIError.h"
#include "detail/DetailLogging.h"
#include "services/AbstractIssueService.h"
#include "services/Attempt.h"

#include <QPointer>

#include <algorithm>

// --- Loading --------------------------------------------------------------------

QCoro::Task<void> IssueDetailViewModel::loadIssue(QString key)
{
    if (m_issueKey == key && m_issue) {
        if (m_commentThread->commentsFailedToLoad()) {
            // Only the comments are missing: they alone are read again.
            auto again = m_commentThread->reloadFailedComments();
            co_await again;
            co_return;
        }
        qCDebug(lcIssueDetailViewModel, "Issue %s already loaded", qUtf8Printable(key));
        co_return;
    }
    // What the user was doing on the issue they leave stays with it.
    m_fieldEdits->keepOpenIssueWork();
    m_fieldEdits->setEditingField(std::nullopt);
    setIssueKey(key);
    setIssue(std::nullopt);
    m_commentThread->clear();
    setIsLoadingIssue(true);
    setError(std::nullopt);
    m_fieldEdits->restoreKeptWork(key);
    showPendingListOf(key);
    setAvailableTransitions({});
    sendEvent(AnalyticsEvent::IssueOpened);
    QPointer<IssueDetailViewModel> self(this);
    auto issueTask = refreshIssue(key);
    auto commentsTask = m_commentThread->loadComments(key);
    co_await issueTask;
    if (!self)
        co_return;
    m_fieldEdits->resumeEditing(key);
    co_await commentsTask;
}

QCoro::Task<void> IssueDetailViewModel::reload()
{
    if (!m_issueKey)
        co_return;
    auto both = fetchIssueAndComments(*m_issueKey);
    co_await both;
}

QCoro::Task<void> IssueDetailViewModel::followSite()
{
    if (!m_issueKey || !m_issue)
        co_return;
    const QString key = *m_issueKey;
    QPointer<IssueDetailViewModel> self(this);
    auto issueTask = refreshIssue(key);
    co_await issueTask;
    // An issue the site no longer has has no comments to read.
    if (!self || !isOpen(key) || issueGone())
        co_return;
    auto commentsTask = m_commentThread->loadComments(key, true);
    co_await commentsTask;
}

QCoro::Task<void> IssueDetailViewModel::fetchIssueAndComments(QString key)
{
    // Both requests are in flight before either is awaited.
    auto issueTask = refreshIssue(key);
    auto commentsTask = m_commentThread->loadComments(key);
    co_await issueTask;
    co_await commentsTask;
}

QCoro::Task<std::optional<JiraIssue>> IssueDetailViewModel::refreshIssue(QString key)
{
    QPointer<IssueDetailViewModel> self(this);
    AbstractIssueService *service = m_issueService;
    // A re-fetch for an issue the user has left reports its result to the
    // caller only; the open issue's flag and state stay untouched.
    if (isOpen(key))
        setIsLoadingIssue(true);
    auto fetching = attempt<JiraIssue>([service, key] { return service->fetchIssue(key); });
    const Attempt<JiraIssue> fetched = co_await fetching;
    if (!self)
        co_return fetched.value;
    if (!isOpen(key)) {
        qCDebug(lcIssueDetailViewModel, "Dropped the reply for %s: another issue is open", qUtf8Printable(key));
        co_return fetched.value;
    }
    if (fetched.succeeded()) {
        // Back on the site (restored from its archive, say): it may be changed again.
        if (m_goneKeys.remove(key))
            emit issueGoneChanged();
        setIssue(fetched.value);
        qCInfo(lcIssueDetailViewModel, "Loaded issue: %s", qUtf8Printable(key));
    } else if (APIError::isNotFound(fetched.error)) {
        qCCritical(lcIssueDetailViewModel, "Failed to load issue %s: %s", qUtf8Printable(key),
                   qUtf8Printable(fetched.failure));
        markGone(key);
        // Shown already, the issue stays to be read, with a sentence saying it is gone.
        setError(goneText());
    } else {
        setError(fetched.failure);
        qCCritical(lcIssueDetailViewModel, "Failed to load issue %s: %s", qUtf8Printable(key),
                   qUtf8Printable(fetched.failure));
    }
    setIsLoadingIssue(false);
    co_return fetched.value;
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
