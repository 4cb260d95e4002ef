// The loads of IssueDetailViewModel: the issue and its comments (with
// posting a comment), and the option lists the pickers offer.

#include "detail/IssueDetailViewModel.h"

#include "api/APIError.h"
#include "detail/DetailLogging.h"
#include "services/AbstractCommentService.h"
#include "services/AbstractIssueService.h"
#include "services/Attempt.h"

#include <QPointer>

#include <algorithm>

// --- Loading --------------------------------------------------------------------

QCoro::Task<void> IssueDetailViewModel::loadIssue(QString key)
{
    if (m_issueKey == key && m_issue) {
        if (m_commentsFailed) {
            // Only the comments are missing: they alone are read again.
            auto again = reloadFailedComments();
            co_await again;
            co_return;
        }
        qCDebug(lcIssueDetailViewModel, "Issue %s already loaded", qUtf8Printable(key));
        co_return;
    }
    // What the user was doing on the issue they leave stays with it.
    keepOpenIssueWork();
    setEditingField(std::nullopt);
    setIssueKey(key);
    setIssue(std::nullopt);
    setComments({});
    setCommentsFailed(false);
    setIsLoadingIssue(true);
    setError(std::nullopt);
    restoreKeptWork(key);
    setAvailableTransitions({});
    sendEvent(AnalyticsEvent::IssueOpened);
    QPointer<IssueDetailViewModel> self(this);
    auto issueTask = refreshIssue(key);
    auto commentsTask = loadComments(key);
    co_await issueTask;
    if (!self)
        co_return;
    resumeEditing(key);
    co_await commentsTask;
}

QCoro::Task<void> IssueDetailViewModel::reload()
{
    if (!m_issueKey)
        co_return;
    auto both = fetchIssueAndComments(*m_issueKey);
    co_await both;
}

QCoro::Task<void> IssueDetailViewModel::fetchIssueAndComments(QString key)
{
    // Both requests are in flight before either is awaited.
    auto issueTask = refreshIssue(key);
    auto commentsTask = loadComments(key);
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
        setIssue(fetched.value);
        qCInfo(lcIssueDetailViewModel, "Loaded issue: %s", qUtf8Printable(key));
    } else {
        setError(fetched.failure);
        qCCritical(lcIssueDetailViewModel, "Failed to load issue %s: %s", qUtf8Printable(key),
                   qUtf8Printable(fetched.failure));
    }
    setIsLoadingIssue(false);
    co_return fetched.value;
}

QCoro::Task<void> IssueDetailViewModel::loadComments(QString key)
{
    QPointer<IssueDetailViewModel> self(this);
    AbstractCommentService *service = m_commentService;
    if (!service)
        co_return;
    const quint64 generation = ++m_commentsGeneration;
    setIsLoadingComments(true);
    auto fetching = attempt<QList<JiraComment>>([service, key] { return service->fetchComments(key); });
    const Attempt<QList<JiraComment>> fetched = co_await fetching;
    if (!self)
        co_return;
    // A later comment load owns the flag; a reply for another issue is dropped.
    const bool latest = generation == m_commentsGeneration;
    if (isOpen(key)) {
        setCommentsFailed(!fetched.succeeded());
        if (fetched.succeeded()) {
            setComments(*fetched.value);
            qCInfo(lcIssueDetailViewModel, "Loaded %lld comments for %s", qint64(fetched.value->size()),
                   qUtf8Printable(key));
        } else {
            qCCritical(lcIssueDetailViewModel, "Failed to load comments for %s: %s", qUtf8Printable(key),
                       qUtf8Printable(fetched.failure));
        }
    }
    if (latest)
        setIsLoadingComments(false);
}

QCoro::Task<void> IssueDetailViewModel::reloadFailedComments()
{
    if (!m_issueKey || !m_issue || !m_commentsFailed || m_isLoadingComments)
        co_return;
    qCInfo(lcIssueDetailViewModel, "The comments of %s did not load: reading them again", qUtf8Printable(*m_issueKey));
    auto loading = loadComments(*m_issueKey);
    co_await loading;
}

QCoro::Task<bool> IssueDetailViewModel::addComment(ADFDocument document)
{
    if (!m_issueKey) {
        qCCritical(lcIssueDetailViewModel, "Cannot add comment: no issue loaded");
        co_return false;
    }
    auto post = postComment(*m_issueKey, std::move(document));
    const CommentPost posted = co_await post;
    co_return posted.added;
}

QCoro::Task<IssueDetailViewModel::CommentPost> IssueDetailViewModel::postComment(QString key, ADFDocument document)
{
    QPointer<IssueDetailViewModel> self(this);
    AbstractCommentService *service = m_commentService;
    // The comments shown are the issue's only while it is open; the check
    // after an unconfirmed post then knows which ones were there before.
    QSet<QString> knownIds;
    if (isOpen(key)) {
        for (const JiraComment &comment : m_comments)
            knownIds.insert(comment.id);
        setError(std::nullopt);
    }
    auto adding = attempt<JiraComment>([service, key, document] { return service->addComment(key, document); });
    const Attempt<JiraComment> result = co_await adding;
    const std::optional<JiraComment> &added = result.value;
    const QString &failure = result.failure;
    if (!self)
        co_return CommentPost{added.has_value(), QString()};
    if (added) {
        qCInfo(lcIssueDetailViewModel, "Added comment %s to %s", qUtf8Printable(added->id), qUtf8Printable(key));
        sendEvent(AnalyticsEvent::CommentAdded);
        // The comment belongs to the issue it was posted on; another open
        // issue's list does not get it. Left and opened again while the post
        // ran, the issue's list read since may hold it already.
        const auto sameId = [&added](const JiraComment &comment) { return comment.id == added->id; };
        if (isOpen(key) && std::none_of(m_comments.cbegin(), m_comments.cend(), sameId)) {
            QList<JiraComment> comments = m_comments;
            comments.append(*added);
            setComments(comments);
        }
        co_return CommentPost{true, QString()};
    }
    qCCritical(lcIssueDetailViewModel, "Failed to add comment to %s: %s", qUtf8Printable(key),
               qUtf8Printable(failure));
    if (APIError::isOutcomeUnknown(result.error)) {
        // The comment may be there: never post it twice on a guess. What the
        // site shows decides whether the draft goes or stays.
        auto looking = self->findUnconfirmedComment(key, document, knownIds);
        const CommentPost found = co_await looking;
        if (!self)
            co_return found;
        if (found.added)
            sendEvent(AnalyticsEvent::CommentAdded);
        co_return found;
    }
    const QString message = tr("Failed to add comment: %1").arg(failure);
    if (isOpen(key))
        setError(message);
    co_return CommentPost{false, message};
}

QCoro::Task<IssueDetailViewModel::CommentPost>
IssueDetailViewModel::findUnconfirmedComment(QString key, ADFDocument document, QSet<QString> knownIds)
{
    QPointer<IssueDetailViewModel> self(this);
    AbstractCommentService *service = m_commentService;
    auto fetching = attempt<QList<JiraComment>>([service, key] { return service->fetchComments(key); });
    const Attempt<QList<JiraComment>> fetched = co_await fetching;
    if (!self)
        co_return CommentPost{};
    if (!fetched.succeeded()) {
        qCCritical(lcIssueDetailViewModel, "Failed to re-read the comments of %s: %s", qUtf8Printable(key),
                   qUtf8Printable(fetched.failure));
        const QString message = tr("The server did not confirm the comment and Tavolin could not re-read the "
                                   "comments, so check them before you send it again.");
        if (isOpen(key)) {
            // What the list shows may lack the comment: it counts as not loaded.
            setCommentsFailed(true);
            setError(message);
        }
        co_return CommentPost{false, message};
    }
    // The site may store the document a little differently; its text is what counts.
    const QString text = document.plainText().trimmed();
    const bool found = std::any_of(fetched.value->cbegin(), fetched.value->cend(), [&](const JiraComment &comment) {
        if (knownIds.contains(comment.id))
            return false;
        if (comment.body)
            return *comment.body == document || comment.body->plainText().trimmed() == text;
        return comment.bodyPlain && comment.bodyPlain->trimmed() == text;
    });
    qCInfo(lcIssueDetailViewModel, "Re-read the comments of %s after an unconfirmed post: %s", qUtf8Printable(key),
           found ? "it is there" : "it is not there");
    const QString message = found ? tr("The server did not confirm the comment, so Tavolin re-read the comments "
                                       "and found it posted.")
                                  : tr("The server did not confirm the comment and it is not among the comments "
                                       "Tavolin re-read, so it is still here to send again.");
    if (isOpen(key)) {
        setCommentsFailed(false);
        setComments(*fetched.value);
        setError(message);
    }
    co_return CommentPost{found, message};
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
