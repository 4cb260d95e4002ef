#pragma once

#include <QtQml/qqmlregistration.h>

#include "detail/IssueFieldEdits.h"
#include "detail/LightboxPresenter.h"
#include "model/ADFDocument.h"
#include "model/JiraAttachment.h"
#include "model/JiraComment.h"
#include "richtext/ADFDocumentBinding.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class IssueDetailViewModel;
class JiraAPIClient;
Q_MOC_INCLUDE("api/JiraAPIClient.h")
class SessionDrafts;

// What the detail panel's controls do: the popovers and dialogs they open,
// the view-model operation each choice starts (as a task nobody awaits), the
// comment composer and its reply draft, the browse address, and opening
// attachments. Holds the panel's presentation state only; issue data stays
// in the view model.
class IssueDetailController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(IssueDetailViewModel *viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    Q_PROPERTY(QString issueKey READ issueKey WRITE setIssueKey NOTIFY issueKeyChanged)
    Q_PROPERTY(QString siteUrl READ siteUrl WRITE setSiteUrl NOTIFY siteUrlChanged)
    Q_PROPERTY(JiraAPIClient *apiClient READ apiClient WRITE setApiClient NOTIFY apiClientChanged)
    Q_PROPERTY(LightboxPresenter *lightboxPresenter READ lightboxPresenter WRITE setLightboxPresenter NOTIFY lightboxPresenterChanged)
    Q_PROPERTY(QString browseAddress READ browseAddress NOTIFY siteUrlChanged)
    Q_PROPERTY(bool showIssueTypePopover READ showIssueTypePopover WRITE setShowIssueTypePopover NOTIFY popoversChanged)
    Q_PROPERTY(bool showPriorityPopover READ showPriorityPopover WRITE setShowPriorityPopover NOTIFY popoversChanged)
    Q_PROPERTY(bool showStatusPopover READ showStatusPopover WRITE setShowStatusPopover NOTIFY popoversChanged)
    Q_PROPERTY(bool showAssigneePopover READ showAssigneePopover WRITE setShowAssigneePopover NOTIFY popoversChanged)
    Q_PROPERTY(bool showDeleteConfirmation READ showDeleteConfirmation WRITE setShowDeleteConfirmation NOTIFY popoversChanged)
    Q_PROPERTY(bool showArchiveConfirmation READ showArchiveConfirmation WRITE setShowArchiveConfirmation NOTIFY popoversChanged)
    // Editing a description that cannot be shown waits for the user to agree
    // to start from its plain text.
    Q_PROPERTY(bool showPlainTextEditConfirmation READ showPlainTextEditConfirmation WRITE setShowPlainTextEditConfirmation NOTIFY popoversChanged)
    Q_PROPERTY(bool showCopiedTooltip READ showCopiedTooltip NOTIFY showCopiedTooltipChanged)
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
    Q_PROPERTY(QString openError READ openError NOTIFY openErrorChanged)
    // Why "Open in browser" did not open the issue; empty otherwise.
    Q_PROPERTY(QString browserError READ browserError NOTIFY browserErrorChanged)

public:
    using Downloader = std::function<QCoro::Task<QByteArray>(QUrl)>;
    // Opens a web address; the result tells whether a browser took it.
    using UrlOpener = std::function<QCoro::Task<bool>(QUrl)>;
    // Opens a local file; the result tells whether an application took it.
    using FileOpener = std::function<QCoro::Task<bool>(QUrl)>;
    using TextWriter = std::function<void(const QString &)>;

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

    explicit IssueDetailController(QObject *parent = nullptr);
    ~IssueDetailController() override;

    IssueDetailViewModel *viewModel() const { return m_viewModel; }
    void setViewModel(IssueDetailViewModel *viewModel);
    const QString &issueKey() const { return m_issueKey; }
    void setIssueKey(const QString &key);
    const QString &siteUrl() const { return m_siteUrl; }
    void setSiteUrl(const QString &url);
    JiraAPIClient *apiClient() const;
    void setApiClient(JiraAPIClient *client);
    LightboxPresenter *lightboxPresenter() const { return m_lightboxes; }
    void setLightboxPresenter(LightboxPresenter *presenter);

    // Test seams: where downloads, browser and file opening, and the
    // pasteboard go; how long "Copied" stays.
    void setDownloader(Downloader downloader);
    void setUrlOpener(UrlOpener opener);
    void setFileOpener(FileOpener opener);
    void setClipboardWriter(TextWriter writer);
    void setCopiedDurationMs(int ms);

    bool showIssueTypePopover() const { return m_showIssueTypePopover; }
    void setShowIssueTypePopover(bool show);
    bool showPriorityPopover() const { return m_showPriorityPopover; }
    void setShowPriorityPopover(bool show);
    bool showStatusPopover() const { return m_showStatusPopover; }
    // Closing the status picker, however it closes, leaves status editing.
    void setShowStatusPopover(bool show);
    bool showAssigneePopover() const { return m_showAssigneePopover; }
    void setShowAssigneePopover(bool show);
    bool showDeleteConfirmation() const { return m_showDeleteConfirmation; }
    void setShowDeleteConfirmation(bool show);
    bool showArchiveConfirmation() const { return m_showArchiveConfirmation; }
    void setShowArchiveConfirmation(bool show);
    bool showPlainTextEditConfirmation() const { return m_showPlainTextEditConfirmation; }
    void setShowPlainTextEditConfirmation(bool show);
    bool showCopiedTooltip() const { return m_showCopiedTooltip; }

    // --- Composer -----------------------------------------------------------
    // Each issue has a composer of its own: its document, reply, running
    // post and message stay with it while other issues are shown, and what
    // a post ends in goes to the issue it was written on.
    ADFDocumentBinding *commentContent() const { return m_commentContent; }
    bool isReplying() const { return m_replyingTo.has_value(); }
    QString replyBannerText() const;
    // The document "Add Comment" posts, a reply's quote included.
    const std::optional<ADFDocument> &commentDocument() const { return m_commentContent->document(); }
    bool canSubmitComment() const;
    bool isSubmittingComment() const { return m_isSubmittingComment; }
    const QString &commentError() const { return m_commentError; }
    const QString &commentNotice() const { return m_commentNotice; }
    const QString &openError() const { return m_openError; }
    const QString &browserError() const { return m_browserError; }
    QCoro::Task<void> submitComment();

    // --- Handlers -------------------------------------------------------------
    Q_INVOKABLE void retry();
    // Reads the open issue's comments again after they failed to load.
    Q_INVOKABLE void retryComments();
    Q_INVOKABLE void dismissError();
    // The description, when it cannot be shown, asks first (see
    // showPlainTextEditConfirmation).
    Q_INVOKABLE void beginEditing(IssueFieldEdits::EditingField field);
    Q_INVOKABLE void confirmPlainTextEdit();
    Q_INVOKABLE void cancelEditing();
    // Save of the row in edit mode: summary, description, labels,
    // fix versions, story points or due date.
    Q_INVOKABLE void save(IssueFieldEdits::EditingField field);
    Q_INVOKABLE void openIssueTypePicker();
    Q_INVOKABLE void chooseIssueType(const QString &id);
    Q_INVOKABLE void openPriorityPicker();
    Q_INVOKABLE void choosePriority(const QString &id);
    Q_INVOKABLE void openStatusPicker();
    Q_INVOKABLE void chooseTransition(const QString &id);
    Q_INVOKABLE void openAssigneePicker();
    Q_INVOKABLE void chooseAssignee(const QString &accountId);
    Q_INVOKABLE void unassign();
    Q_INVOKABLE void searchUsers(const QString &query);
    // Loads the assignable users again after a failed load.
    Q_INVOKABLE void retryAssignableUsers();
    Q_INVOKABLE void addLabel();
    Q_INVOKABLE void removeLabel(const QString &label);
    Q_INVOKABLE void setVersionSelected(const QString &id, bool selected);
    Q_INVOKABLE void setDueDate();
    Q_INVOKABLE void clearDueDate();
    Q_INVOKABLE void copyIssueUrl();
    Q_INVOKABLE void openInBrowser();
    Q_INVOKABLE void dismissBrowserError();
    Q_INVOKABLE void confirmDelete();
    Q_INVOKABLE void confirmArchive();
    Q_INVOKABLE void upload();
    // Answers the comment: its quote replaces whatever the composer held.
    Q_INVOKABLE void startReply(const QString &commentId);
    // Leaves reply mode and empties the composer.
    Q_INVOKABLE void cancelReply();
    Q_INVOKABLE void submit();
    Q_INVOKABLE void openAttachment(const QString &attachmentId);
    QString browseAddress() const;
    // Opens a non-image attachment: downloads it with the user's token into
    // the private folder and hands the copy to the default application.
    QCoro::Task<void> openFile(JiraAttachment attachment);

signals:
    void viewModelChanged();
    void issueKeyChanged();
    void siteUrlChanged();
    void apiClientChanged();
    void lightboxPresenterChanged();
    void popoversChanged();
    void showCopiedTooltipChanged();
    void composerChanged();
    void openErrorChanged();
    void browserErrorChanged();

private:
    void load();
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
    // The composer's draft goes to the session's drafts as it changes, so
    // that the end of a session loses none of it; a draft kept there for
    // the issue shown comes back into an empty composer.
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
    void setShowCopiedTooltip(bool show);
    void setFlag(bool &flag, bool value);
    void setOpenError(const QString &message);
    void setBrowserError(const QString &message);
    QCoro::Task<void> openAddress(QUrl url, QString issueKey);
    std::optional<JiraComment> commentById(const QString &id) const;
    std::optional<JiraAttachment> attachmentById(const QString &id) const;

    QPointer<IssueDetailViewModel> m_viewModel;
    QString m_issueKey;
    QString m_siteUrl;
    QPointer<JiraAPIClient> m_apiClient;
    QPointer<LightboxPresenter> m_lightboxes;
    Downloader m_downloader;
    UrlOpener m_urlOpener;
    FileOpener m_fileOpener;
    TextWriter m_clipboardWriter;
    int m_copiedDurationMs = 3000;

    bool m_showIssueTypePopover = false;
    bool m_showPriorityPopover = false;
    bool m_showStatusPopover = false;
    bool m_showAssigneePopover = false;
    bool m_showDeleteConfirmation = false;
    bool m_showArchiveConfirmation = false;
    bool m_showPlainTextEditConfirmation = false;
    bool m_showCopiedTooltip = false;

    // The shown issue's composer.
    ADFDocumentBinding *m_commentContent = nullptr;
    QMetaObject::Connection m_draftsRestored;
    std::optional<JiraComment> m_replyingTo;
    bool m_isSubmittingComment = false;
    QString m_commentError;
    QString m_commentNotice;
    // The composers of the issues not shown, by key; only those holding something.
    QHash<QString, Composer> m_asideComposers;
    QString m_openError;
    QString m_browserError;
};
