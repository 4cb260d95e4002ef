#include "detail/CommentComposer.h"

#include "detail/CommentReply.h"
#include "detail/DetailLogging.h"
#include "detail/IssueCommentThread.h"
#include "richtext/ADFDocumentBinding.h"
#include "services/DetachedTask.h"
#include "services/SessionDrafts.h"

namespace {
// Each issue's draft is in the slot of this prefix and its key; this one
// names the issue whose draft was written last.
const QString composerDraftsSlot = QStringLiteral("detail.comment");
} // namespace

CommentComposer::CommentComposer(IssueCommentThread *thread)
    : QObject(thread), m_thread(thread), m_commentContent(new ADFDocumentBinding(this))
{
    connect(m_commentContent, &ADFDocumentBinding::documentChanged, this, [this] {
        // The notice of the last post has been read once the next comment is typed.
        if (!m_commentNotice.isEmpty() && CommentReply::canSubmit(commentDocument()))
            m_commentNotice.clear();
        emit composerChanged();
    });
    connect(this, &CommentComposer::composerChanged, this, &CommentComposer::keepComposerDraft);
}

CommentComposer::~CommentComposer() = default;

void CommentComposer::setSessionDrafts(SessionDrafts *drafts)
{
    if (m_drafts == drafts)
        return;
    m_drafts = drafts;
    disconnect(m_draftsRestored);
    if (drafts)
        m_draftsRestored = connect(drafts, &SessionDrafts::restored, this, &CommentComposer::takeUpComposerDraft);
    takeUpComposerDraft();
}

void CommentComposer::showIssue(const QString &key)
{
    if (m_issueKey == key) {
        takeUpComposerDraft();
        return;
    }
    setComposerAside();
    m_issueKey = key;
    showComposerOf(key);
}

const std::optional<ADFDocument> &CommentComposer::commentDocument() const
{
    return m_commentContent->document();
}

QString CommentComposer::composerDraftSlot(const QString &issueKey)
{
    return composerDraftsSlot + QLatin1Char('/') + issueKey;
}

QString CommentComposer::issueWithComposerDraft(const SessionDrafts *drafts)
{
    if (!drafts)
        return QString();
    const QString key = drafts->value(composerDraftsSlot).toString();
    return drafts->value(composerDraftSlot(key)).metaType() == QMetaType::fromType<ComposerDraft>() ? key : QString();
}

QStringList CommentComposer::composerDraftSlotsOf(const SessionDrafts *drafts, const QStringList &issueKeys)
{
    QStringList names;
    for (const QString &key : issueKeys)
        names.append(composerDraftSlot(key));
    if (drafts && issueKeys.contains(drafts->value(composerDraftsSlot).toString()))
        names.append(composerDraftsSlot);
    return names;
}

void CommentComposer::storeComposerDraft(const QString &issueKey, const std::optional<ADFDocument> &document,
                                               const std::optional<JiraComment> &replyingTo)
{
    SessionDrafts *drafts = m_drafts;
    if (!drafts || issueKey.isEmpty())
        return;
    if (document && CommentReply::canSubmit(document)) {
        drafts->setValue(composerDraftSlot(issueKey), QVariant::fromValue(ComposerDraft{issueKey, *document, replyingTo}));
        drafts->setValue(composerDraftsSlot, issueKey);
        return;
    }
    // Sent or emptied: the issue has no draft any more.
    drafts->setValue(composerDraftSlot(issueKey), QVariant());
    if (drafts->value(composerDraftsSlot).toString() == issueKey)
        drafts->setValue(composerDraftsSlot, QVariant());
}

void CommentComposer::keepComposerDraft()
{
    storeComposerDraft(m_issueKey, commentDocument(), m_replyingTo);
}

std::optional<CommentComposer::ComposerDraft> CommentComposer::sessionDraftOf(const QString &key) const
{
    SessionDrafts *drafts = m_drafts;
    if (!drafts || key.isEmpty())
        return std::nullopt;
    const QVariant value = drafts->value(composerDraftSlot(key));
    if (value.metaType() != QMetaType::fromType<ComposerDraft>())
        return std::nullopt;
    ComposerDraft draft = value.value<ComposerDraft>();
    if (draft.issueKey != key)
        return std::nullopt;
    return draft;
}

void CommentComposer::takeUpComposerDraft()
{
    if (m_replyingTo || CommentReply::canSubmit(commentDocument()))
        return;
    const std::optional<ComposerDraft> draft = sessionDraftOf(m_issueKey);
    if (!draft)
        return;
    qCInfo(lcDetailUi, "The comment draft of %s is back in the composer", qUtf8Printable(m_issueKey));
    m_replyingTo = draft->replyingTo;
    m_commentContent->setDocument(draft->document);
    emit composerChanged();
}

void CommentComposer::setComposerAside()
{
    if (m_issueKey.isEmpty())
        return;
    Composer composer{commentDocument(), m_replyingTo, m_isSubmittingComment, m_commentError, m_commentNotice};
    if (composer.isEmpty())
        m_asideComposers.remove(m_issueKey);
    else
        m_asideComposers.insert(m_issueKey, std::move(composer));
}

void CommentComposer::showComposerOf(const QString &key)
{
    Composer composer = m_asideComposers.take(key);
    if (!composer.replyingTo && !CommentReply::canSubmit(composer.document)) {
        // Nothing typed for it here: the draft the session keeps for it, if any.
        if (const std::optional<ComposerDraft> draft = sessionDraftOf(key)) {
            qCInfo(lcDetailUi, "The comment draft of %s is back in the composer", qUtf8Printable(key));
            composer.document = draft->document;
            composer.replyingTo = draft->replyingTo;
        }
    }
    m_replyingTo = composer.replyingTo;
    m_isSubmittingComment = composer.isSubmitting;
    m_commentError = composer.error;
    m_commentNotice = composer.notice;
    m_commentContent->setDocument(composer.document);
    emit composerChanged();
}

QString CommentComposer::replyBannerText() const
{
    if (!m_replyingTo)
        return QString();
    return tr("Replying to %1").arg(m_replyingTo->author ? m_replyingTo->author->displayName : tr("comment"));
}

bool CommentComposer::canSubmitComment() const
{
    return CommentReply::canSubmit(commentDocument());
}

std::optional<JiraComment> CommentComposer::commentById(const QString &id) const
{
    for (const JiraComment &comment : m_thread->comments()) {
        if (comment.id == id)
            return comment;
    }
    return std::nullopt;
}

void CommentComposer::startReply(const QString &commentId)
{
    const std::optional<JiraComment> comment = commentById(commentId);
    if (!comment)
        return;
    m_replyingTo = comment;
    // The quote lands in the editor, where it can be edited like any text.
    m_commentContent->setDocument(CommentReply::replyDocument(*comment, CommentReply::authorName(*comment)));
    emit composerChanged();
}

void CommentComposer::cancelReply()
{
    m_replyingTo.reset();
    m_commentContent->clear();
    emit composerChanged();
}

void CommentComposer::submit()
{
    runDetached(submitComment(), lcDetailUi);
}

QCoro::Task<void> CommentComposer::submitComment()
{
    if (m_isSubmittingComment || m_issueKey.isEmpty())
        co_return;
    const std::optional<ADFDocument> document = commentDocument();
    if (!document || !CommentReply::canSubmit(document))
        co_return;
    QPointer<CommentComposer> self(this);
    // The comment goes to the issue it was written on, whichever issue is
    // shown when the post ends.
    const QString key = m_issueKey;
    m_isSubmittingComment = true;
    m_commentError.clear();
    m_commentNotice.clear();
    emit composerChanged();
    auto post = m_thread->postComment(key, *document);
    const IssueCommentThread::CommentPost posted = co_await post;
    if (!self)
        co_return;
    finishSubmit(key, posted.added, posted.message);
}

void CommentComposer::finishSubmit(const QString &key, bool added, const QString &message)
{
    // Posted, but only known after the comments were read again: a notice
    // says so, not an error.
    const QString error = added ? QString() : !message.isEmpty() ? message : tr("Failed to add comment. Try again.");
    const QString notice = added ? message : QString();
    if (key == m_issueKey) {
        m_isSubmittingComment = false;
        if (added) {
            m_replyingTo.reset();
            m_commentContent->clear();
        }
        // Otherwise the document and the reply stay, so they can be sent again.
        m_commentError = error;
        m_commentNotice = notice;
        emit composerChanged();
        return;
    }
    Composer &composer = m_asideComposers[key];
    composer.isSubmitting = false;
    composer.error = error;
    composer.notice = notice;
    if (added) {
        composer.document.reset();
        composer.replyingTo.reset();
        storeComposerDraft(key, std::nullopt, std::nullopt);
    }
    if (composer.isEmpty())
        m_asideComposers.remove(key);
}
