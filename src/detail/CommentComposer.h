#pragma once

#include <QtQml/qqmlregistration.h>

#include "model/ADFDocument.h"
#include "model/JiraComment.h"
#include "richtext/ADFDocumentBinding.h"

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

class IssueCommentThread;
class SessionDrafts;

// The comment composer of the detail panel: the document being written, the
// comment it answers (its quote leads the new comment) and posting it through
// the comment thread that owns it. The panel tells it which issue is shown.
//
// Each issue has a composer of its own: its document, reply, running post
// and message stay with it while other issues are shown, and what a post
// ends in goes to the issue it was written on. A draft goes to the session's
// drafts as it changes, so that the end of a session loses none of it; a
// draft kept there for the issue shown comes back into an empty composer.
class CommentComposer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the comment thread")

    // The composer's document, edited in the rich-text editor; no document
    // is an empty composer.
    Q_PROPERTY(ADFDocumentBinding *commentContent READ commentContent CONSTANT)
    Q_PROPERTY(bool isReplying READ isReplying NOTIFY composerChanged)
    Q_PROPERTY(QString replyBannerText READ replyBannerText NOTIFY composerChanged)
    Q_PROPERTY(bool canSubmitComment READ canSubmitComment NOTIFY composerChanged)
    Q_PROPERTY(bool isSubmittingComment READ isSubmittingComment NOTIFY composerChanged)
    Q_PROPERTY(QString commentError READ commentError NOTIFY composerChanged)
    // What a post came to when that is no failure (a comment found posted
    // after its reply was lost): said once, until the user types on.
    Q_PROPERTY(QString commentNotice READ commentNotice NOTIFY composerChanged)

public:
    // A composer draft as the session's drafts keep it: the document, the
    // comment it answers and the issue it was written on. Each issue has a
    // slot of its own.
    struct ComposerDraft
    {
        QString issueKey;
        ADFDocument document;
        std::optional<JiraComment> replyingTo;
    };
    static QString composerDraftSlot(const QString &issueKey);
    // The issue whose composer draft was written last ("" for none).
    static QString issueWithComposerDraft(const SessionDrafts *drafts);
    // The slots that hold the composer drafts of these issues (and the one
    // naming the issue of the draft written last, when it is one of them).
    static QStringList composerDraftSlotsOf(const SessionDrafts *drafts, const QStringList &issueKeys);

    explicit CommentComposer(IssueCommentThread *thread);
    ~CommentComposer() override;

    // Where drafts are kept when the session ends (none: they go with this object).
    void setSessionDrafts(SessionDrafts *drafts);
    // Shows the composer of the issue with this key ("" for none): the one
    // shown so far is set aside with its issue.
    void showIssue(const QString &key);
    const QString &issueKey() const { return m_issueKey; }

    ADFDocumentBinding *commentContent() const { return m_commentContent; }
    bool isReplying() const { return m_replyingTo.has_value(); }
    QString replyBannerText() const;
    // The document "Add Comment" posts, a reply's quote included.
    const std::optional<ADFDocument> &commentDocument() const;
    bool canSubmitComment() const;
    bool isSubmittingComment() const { return m_isSubmittingComment; }
    const QString &commentError() const { return m_commentError; }
    const QString &commentNotice() const { return m_commentNotice; }
    QCoro::Task<void> submitComment();

    // Answers the comment: its quote replaces whatever the composer held.
    Q_INVOKABLE void startReply(const QString &commentId);
    // Leaves reply mode and empties the composer.
    Q_INVOKABLE void cancelReply();
    Q_INVOKABLE void submit();

signals:
    void composerChanged();

private:
    // The composer of an issue that is not shown.
    struct Composer
    {
        std::optional<ADFDocument> document;
        std::optional<JiraComment> replyingTo;
        bool isSubmitting = false;
        QString error;
        QString notice;
        bool isEmpty() const
        {
            return !document && !replyingTo && !isSubmitting && error.isEmpty() && notice.isEmpty();
        }
    };
    void keepComposerDraft();
    void takeUpComposerDraft();
    // Writes (or, without text, removes) the session's draft of one issue.
    void storeComposerDraft(const QString &issueKey, const std::optional<ADFDocument> &document,
                            const std::optional<JiraComment> &replyingTo);
    // The draft the session's drafts keep for the issue with this key.
    std::optional<ComposerDraft> sessionDraftOf(const QString &key) const;
    // Sets the shown issue's composer aside (before the key changes).
    void setComposerAside();
    // Shows the composer of the issue with this key (after the key changed):
    // the one set aside for it, else its draft in the session's drafts,
    // else an empty one.
    void showComposerOf(const QString &key);
    // A post of `key`'s composer ended.
    void finishSubmit(const QString &key, bool added, const QString &message);
    std::optional<JiraComment> commentById(const QString &id) const;

    IssueCommentThread *m_thread;
    QPointer<SessionDrafts> m_drafts;
    QMetaObject::Connection m_draftsRestored;
    QString m_issueKey;

    // The shown issue's composer.
    ADFDocumentBinding *m_commentContent = nullptr;
    std::optional<JiraComment> m_replyingTo;
    bool m_isSubmittingComment = false;
    QString m_commentError;
    QString m_commentNotice;
    // The composers of the issues not shown, by key; only those holding something.
    QHash<QString, Composer> m_asideComposers;
};
