#include "detail/IssueCommentThread.h"

#include "api/APIError.h"
#include "core/ChangeRule.h"
#include "detail/CommentComposer.h"
#include "detail/DetailList.h"
#include "detail/DetailLogging.h"
#include "services/AbstractCommentService.h"
#include "services/Attempt.h"
#include "services/UnconfirmedChangeNote.h"

#include <QPointer>

#include <algorithm>

IssueCommentThread::IssueCommentThread(AbstractCommentService *service, OpenKeySource openKey,
                                       ShownSource issueShown, QObject *parent)
    : QObject(parent), m_service(service), m_openKey(std::move(openKey)), m_issueShown(std::move(issueShown))
{
    m_composer = new CommentComposer(this);
}

bool IssueCommentThread::isOpen(const QString &key) const
{
    const std::optional<QString> open = m_openKey ? m_openKey() : std::nullopt;
    return open && *open == key;
}

void IssueCommentThread::setComments(const QList<JiraComment> &comments)
{
    if (m_comments == comments)
        return;
    m_comments = comments;
    m_commentsData = detailList<DetailComment>(m_comments);
    emit commentsChanged();
}

void IssueCommentThread::setIsLoading(bool value)
{
    assignChanged(this, m_isLoading, value, &IssueCommentThread::isLoadingCommentsChanged);
}

void IssueCommentThread::setFailed(bool value)
{
    assignChanged(this, m_failed, value, &IssueCommentThread::commentsFailedToLoadChanged);
}

void IssueCommentThread::say(const std::optional<QString> &message)
{
    if (m_messageSink)
        m_messageSink(message);
}

void IssueCommentThread::sendEvent(AnalyticsEvent event)
{
    if (m_eventSink)
        m_eventSink(event);
}

void IssueCommentThread::clear()
{
    setComments({});
    setFailed(false);
}

QCoro::Task<void> IssueCommentThread::loadComments(QString key, bool quietly)
{
    QPointer<IssueCommentThread> self(this);
    AbstractCommentService *service = m_service;
    if (!service)
        co_return;
    const quint64 generation = quietly ? m_generation : ++m_generation;
    const quint64 postsAdded = m_postsAdded;
    if (!quietly)
        setIsLoading(true);
    auto fetching = attempt<QList<JiraComment>>([service, key] { return service->fetchComments(key); });
    const Attempt<QList<JiraComment>> fetched = co_await fetching;
    if (!self)
        co_return;
    // A later comment load owns the flag; a reply for another issue is dropped.
    const bool latest = generation == m_generation;
    if (isOpen(key) && fetched.succeeded() && postsAdded != m_postsAdded) {
        // A comment posted while this read ran may be missing from it: the
        // list keeps what it shows until the next read.
        qCDebug(lcIssueDetailViewModel, "Kept the comments of %s: a post ended during their read",
                qUtf8Printable(key));
    } else if (isOpen(key)) {
        setFailed(!fetched.succeeded());
        if (fetched.succeeded()) {
            setComments(*fetched.value);
            qCInfo(lcIssueDetailViewModel, "Loaded %lld comments for %s", qint64(fetched.value->size()),
                   qUtf8Printable(key));
        } else {
            qCCritical(lcIssueDetailViewModel, "Failed to load comments for %s: %s", qUtf8Printable(key),
                       qUtf8Printable(fetched.failure));
        }
    }
    if (latest && !quietly)
        setIsLoading(false);
}

QCoro::Task<void> IssueCommentThread::reloadFailedComments()
{
    const std::optional<QString> key = m_openKey ? m_openKey() : std::nullopt;
    if (!key || !(m_issueShown && m_issueShown()) || !m_failed || m_isLoading)
        co_return;
    qCInfo(lcIssueDetailViewModel, "The comments of %s did not load: reading them again", qUtf8Printable(*key));
    auto loading = loadComments(*key);
    co_await loading;
}

QCoro::Task<bool> IssueCommentThread::addComment(ADFDocument document)
{
    const std::optional<QString> key = m_openKey ? m_openKey() : std::nullopt;
    if (!key) {
        qCCritical(lcIssueDetailViewModel, "Cannot add comment: no issue loaded");
        co_return false;
    }
    auto post = postComment(*key, std::move(document));
    const CommentPost posted = co_await post;
    co_return posted.added;
}

QCoro::Task<IssueCommentThread::CommentPost> IssueCommentThread::postComment(QString key, ADFDocument document)
{
    QPointer<IssueCommentThread> self(this);
    m_keysBeingPosted.append(key);
    emit keysBeingPostedChanged();
    auto sending = sendComment(key, std::move(document));
    const CommentPost posted = co_await sending;
    if (!self)
        co_return posted;
    m_keysBeingPosted.removeOne(key);
    emit keysBeingPostedChanged();
    emit postEnded(key, posted.added);
    co_return posted;
}

QCoro::Task<IssueCommentThread::CommentPost> IssueCommentThread::sendComment(QString key, ADFDocument document)
{
    QPointer<IssueCommentThread> self(this);
    AbstractCommentService *service = m_service;
    // The comments shown are the issue's only while it is open; the check
    // after an unconfirmed post then knows which ones were there before.
    QSet<QString> knownIds;
    if (isOpen(key)) {
        for (const JiraComment &comment : std::as_const(m_comments))
            knownIds.insert(comment.id);
        say(std::nullopt);
    }
    // A post whose reply was lost may be there: it is never sent twice on a
    // guess. It is there when a comment the issue did not have carries its
    // document; the site may store the document a little differently, so
    // its text is what counts.
    const ReadBackRule<QList<JiraComment>> postedAmong = [document, knownIds](const QList<JiraComment> &comments)
        -> std::optional<bool> {
        const QString text = document.plainText().trimmed();
        return std::any_of(comments.cbegin(), comments.cend(), [&](const JiraComment &comment) {
            if (knownIds.contains(comment.id))
                return false;
            if (comment.body)
                return *comment.body == document || comment.body->plainText().trimmed() == text;
            return comment.bodyPlain && comment.bodyPlain->trimmed() == text;
        });
    };
    auto posting = settleChange<QList<JiraComment>, JiraComment>(
        [service, key, document] { return service->addComment(key, document); },
        [service, key] { return service->fetchComments(key); }, postedAmong, this);
    const SettledChange<QList<JiraComment>, JiraComment> posted = co_await posting;
    if (!self)
        co_return CommentPost{posted.confirmed(), QString()};
    if (posted.confirmed()) {
        const JiraComment &added = *posted.reply;
        qCInfo(lcIssueDetailViewModel, "Added comment %s to %s", qUtf8Printable(added.id), qUtf8Printable(key));
        ++m_postsAdded;
        sendEvent(AnalyticsEvent::CommentAdded);
        // The comment belongs to the issue it was posted on; another open
        // issue's list does not get it. Left and opened again while the post
        // ran, the issue's list read since may hold it already.
        const auto sameId = [&added](const JiraComment &comment) { return comment.id == added.id; };
        if (isOpen(key) && std::none_of(m_comments.cbegin(), m_comments.cend(), sameId)) {
            QList<JiraComment> comments = m_comments;
            comments.append(added);
            setComments(comments);
        }
        co_return CommentPost{true, QString()};
    }
    qCCritical(lcIssueDetailViewModel, "Failed to add comment to %s: %s", qUtf8Printable(key),
               qUtf8Printable(posted.failure));
    if (posted.unconfirmed()) {
        // What the site shows decides whether the draft goes or stays.
        const CommentPost found = showUnconfirmedPost(key, posted);
        if (self && found.added)
            sendEvent(AnalyticsEvent::CommentAdded);
        co_return found;
    }
    if (APIError::isNotFound(posted.error)) {
        // The site no longer has the issue: the comment stays here, unsent.
        const QString message = tr("%1 is no longer on the site, so the comment was not added.").arg(key);
        if (m_goneSink)
            m_goneSink(key);
        if (isOpen(key))
            say(message);
        co_return CommentPost{false, message};
    }
    const QString message = tr("Failed to add comment: %1").arg(posted.failure);
    if (isOpen(key))
        say(message);
    co_return CommentPost{false, message};
}

IssueCommentThread::CommentPost
IssueCommentThread::showUnconfirmedPost(const QString &key,
                                        const SettledChange<QList<JiraComment>, JiraComment> &posted)
{
    const UnconfirmedChangeNote note = UnconfirmedChangeNote::reread(tr("the comment"), tr("the comments"));
    if (!posted.seen) {
        qCCritical(lcIssueDetailViewModel, "Failed to re-read the comments of %s: %s", qUtf8Printable(key),
                   qUtf8Printable(posted.readFailure));
        const QString message = note.unchecked(tr("check them before you send it again"));
        if (isOpen(key)) {
            // What the list shows may lack the comment: it counts as not loaded.
            setFailed(true);
            say(message);
        }
        return CommentPost{false, message};
    }
    const bool found = posted.made();
    qCInfo(lcIssueDetailViewModel, "Re-read the comments of %s after an unconfirmed post: %s", qUtf8Printable(key),
           found ? "it is there" : "it is not there");
    const QString message = found ? note.found(tr("it posted"))
                                  : note.unsettled(tr("it is not among the comments Tavolin re-read"),
                                                   tr("it is still here to send again"));
    if (isOpen(key)) {
        setFailed(false);
        setComments(*posted.seen);
        // Found, the post went through: nothing failed.
        say(found ? std::nullopt : std::optional<QString>(message));
    }
    return CommentPost{found, message};
}
