// The comment composer of IssueDetailController: its rich-text document, the
// reply to a comment (its quote leads the new comment) and sending it.

#include "detail/IssueDetailController.h"

#include "detail/CommentReply.h"
#include "detail/DetailLogging.h"
#include "detail/IssueDetailViewModel.h"
#include "services/DetachedTask.h"
#include "services/SessionDrafts.h"

// --- Composer ------------------------------------------------------------------------

const QString IssueDetailController::composerDraftSlot = QStringLiteral("detail.comment");

void IssueDetailController::keepComposerDraft()
{
    SessionDrafts *drafts = m_viewModel ? m_viewModel->sessionDrafts() : nullptr;
    if (!drafts)
        return;
    const std::optional<ADFDocument> &document = commentDocument();
    if (document && CommentReply::canSubmit(document)) {
        drafts->setValue(composerDraftSlot, QVariant::fromValue(ComposerDraft{m_issueKey, *document, m_replyingTo}));
        m_composerDraftKept = true;
    } else if (m_composerDraftKept) {
        // Sent or emptied here; a draft waiting for another issue is not this one's.
        drafts->setValue(composerDraftSlot, QVariant());
        m_composerDraftKept = false;
    }
}

void IssueDetailController::takeUpComposerDraft()
{
    SessionDrafts *drafts = m_viewModel ? m_viewModel->sessionDrafts() : nullptr;
    if (!drafts || m_issueKey.isEmpty() || m_replyingTo || CommentReply::canSubmit(commentDocument()))
        return;
    const QVariant value = drafts->value(composerDraftSlot);
    if (value.metaType() != QMetaType::fromType<ComposerDraft>())
        return;
    const ComposerDraft draft = value.value<ComposerDraft>();
    if (draft.issueKey != m_issueKey)
        return;
    qCInfo(lcDetailUi, "The comment draft of %s is back in the composer", qUtf8Printable(m_issueKey));
    m_composerDraftKept = true;
    m_replyingTo = draft.replyingTo;
    m_commentContent->setDocument(draft.document);
    emit composerChanged();
}

QString IssueDetailController::replyBannerText() const
{
    if (!m_replyingTo)
        return QString();
    return tr("Replying to %1").arg(m_replyingTo->author ? m_replyingTo->author->displayName : tr("comment"));
}

bool IssueDetailController::canSubmitComment() const
{
    return CommentReply::canSubmit(commentDocument());
}

std::optional<JiraComment> IssueDetailController::commentById(const QString &id) const
{
    if (!m_viewModel)
        return std::nullopt;
    for (const JiraComment &comment : m_viewModel->comments()) {
        if (comment.id == id)
            return comment;
    }
    return std::nullopt;
}

void IssueDetailController::startReply(const QString &commentId)
{
    const std::optional<JiraComment> comment = commentById(commentId);
    if (!comment)
        return;
    m_replyingTo = comment;
    // The quote lands in the editor, where it can be edited like any text.
    m_commentContent->setDocument(CommentReply::replyDocument(*comment, CommentReply::authorName(*comment)));
    emit composerChanged();
}

void IssueDetailController::cancelReply()
{
    m_replyingTo.reset();
    m_commentContent->clear();
    emit composerChanged();
}

void IssueDetailController::submit()
{
    runDetached(submitComment(), lcDetailUi);
}

QCoro::Task<void> IssueDetailController::submitComment()
{
    if (m_isSubmittingComment || !m_viewModel)
        co_return;
    const std::optional<ADFDocument> document = commentDocument();
    if (!document || !CommentReply::canSubmit(document))
        co_return;
    QPointer<IssueDetailController> self(this);
    QPointer<IssueDetailViewModel> viewModel = m_viewModel;
    m_isSubmittingComment = true;
    m_commentError.clear();
    emit composerChanged();
    auto post = viewModel->addComment(*document);
    const bool added = co_await post;
    if (!self)
        co_return;
    m_isSubmittingComment = false;
    if (added) {
        m_replyingTo.reset();
        m_commentContent->clear();
        // Posted, but only known after the comments were read again: say so.
        m_commentError = viewModel && viewModel->error() ? *viewModel->error() : QString();
    } else {
        // The document and the reply stay, so they can be sent again.
        m_commentError = viewModel && viewModel->error() ? *viewModel->error()
                                                          : tr("Failed to add comment. Try again.");
    }
    emit composerChanged();
}
