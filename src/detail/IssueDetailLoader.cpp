#include "detail/IssueDetailLoader.h"

#include "api/APIError.h"
#include "core/ChangeRule.h"
#include "detail/DetailLogging.h"
#include "detail/IssueCommentThread.h"
#include "services/AbstractIssueService.h"
#include "services/Attempt.h"

#include <QPointer>

IssueDetailLoader::IssueDetailLoader(Panel *panel, AbstractIssueService *issueService, IssueCommentThread *comments,
                                     QObject *parent)
    : QObject(parent),
      m_panel(panel),
      m_issueService(issueService),
      m_comments(comments)
{
}

bool IssueDetailLoader::isOpen(const QString &key) const
{
    const std::optional<QString> &open = m_panel->openIssueKey();
    return open && *open == key;
}

void IssueDetailLoader::setIsLoadingIssue(bool value)
{
    assignChanged(this, m_isLoadingIssue, value, &IssueDetailLoader::isLoadingIssueChanged);
}

QString IssueDetailLoader::goneText(const QString &key)
{
    return tr("%1 is no longer on the site: it was deleted or moved where you can't see it, so it can't be "
              "changed here.")
        .arg(key);
}

void IssueDetailLoader::markGone(const QString &key)
{
    if (m_goneKeys.contains(key))
        return;
    m_goneKeys.insert(key);
    qCWarning(lcIssueDetailViewModel, "%s is no longer on the site: the panel is read-only", qUtf8Printable(key));
    emit goneChanged(key);
}

// --- Loading --------------------------------------------------------------------

QCoro::Task<void> IssueDetailLoader::loadIssue(QString key)
{
    if (m_panel->openIssueKey() == key && m_panel->shownIssue()) {
        if (m_comments->commentsFailedToLoad()) {
            // Only the comments are missing: they alone are read again.
            auto again = m_comments->reloadFailedComments();
            co_await again;
            co_return;
        }
        qCDebug(lcIssueDetailViewModel, "Issue %s already loaded", qUtf8Printable(key));
        co_return;
    }
    m_panel->switchToIssue(key);
    m_comments->clear();
    setIsLoadingIssue(true);
    m_panel->takeUpIssue(key);
    QPointer<IssueDetailLoader> self(this);
    auto issueTask = refreshIssue(key);
    auto commentsTask = m_comments->loadComments(key);
    co_await issueTask;
    if (!self)
        co_return;
    m_panel->resumeWorkOn(key);
    co_await commentsTask;
}

QCoro::Task<void> IssueDetailLoader::reload()
{
    const std::optional<QString> key = m_panel->openIssueKey();
    if (!key)
        co_return;
    auto both = fetchIssueAndComments(*key);
    co_await both;
}

QCoro::Task<void> IssueDetailLoader::followSite()
{
    if (!m_panel->openIssueKey() || !m_panel->shownIssue())
        co_return;
    const QString key = *m_panel->openIssueKey();
    QPointer<IssueDetailLoader> self(this);
    auto issueTask = refreshIssue(key);
    co_await issueTask;
    // An issue the site no longer has has no comments to read.
    if (!self || !isOpen(key) || isGone(key))
        co_return;
    auto commentsTask = m_comments->loadComments(key, true);
    co_await commentsTask;
}

QCoro::Task<void> IssueDetailLoader::fetchIssueAndComments(QString key)
{
    // Both requests are in flight before either is awaited.
    auto issueTask = refreshIssue(key);
    auto commentsTask = m_comments->loadComments(key);
    co_await issueTask;
    co_await commentsTask;
}

QCoro::Task<std::optional<JiraIssue>> IssueDetailLoader::refreshIssue(QString key)
{
    QPointer<IssueDetailLoader> self(this);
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
            emit goneChanged(key);
        m_panel->showLoadedIssue(*fetched.value);
        qCInfo(lcIssueDetailViewModel, "Loaded issue: %s", qUtf8Printable(key));
    } else if (APIError::isNotFound(fetched.error)) {
        qCCritical(lcIssueDetailViewModel, "Failed to load issue %s: %s", qUtf8Printable(key),
                   qUtf8Printable(fetched.failure));
        markGone(key);
        // Shown already, the issue stays to be read, with a sentence saying it is gone.
        m_panel->sayLoadFailure(goneText(key));
    } else {
        m_panel->sayLoadFailure(fetched.failure);
        qCCritical(lcIssueDetailViewModel, "Failed to load issue %s: %s", qUtf8Printable(key),
                   qUtf8Printable(fetched.failure));
    }
    setIsLoadingIssue(false);
    co_return fetched.value;
}
