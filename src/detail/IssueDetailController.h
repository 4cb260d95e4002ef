#pragma once

#include <QtQml/qqmlregistration.h>

#include "detail/IssueFieldEdits.h"
#include "detail/LightboxPresenter.h"
#include "model/JiraAttachment.h"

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

// What the detail panel's controls do: the popovers and dialogs they open,
// the view-model operation each choice starts (as a task nobody awaits), the
// browse address, and opening attachments. Holds the panel's presentation
// state only; issue data stays in the view model, and the comment composer
// is the comment thread's (the issue shown goes to it from here).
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

    const QString &openError() const { return m_openError; }
    const QString &browserError() const { return m_browserError; }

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
    Q_INVOKABLE void openAttachment(const QString &attachmentId);
    QString browseAddress() const;
    // Opens a non-image attachment: downloads it with the user's token into
    // the private folder and hands the copy to the default application.
    QCoro::Task<void> openFile(JiraAttachment attachment);
    // Whether the open issue may be changed (the site still has it).
    bool offersEdits() const;

signals:
    void viewModelChanged();
    void issueKeyChanged();
    void siteUrlChanged();
    void apiClientChanged();
    void lightboxPresenterChanged();
    void popoversChanged();
    void showCopiedTooltipChanged();
    void openErrorChanged();
    void browserErrorChanged();

private:
    void load();
    // Tells the view model's comment composer which issue is shown.
    void showComposer();
    void setShowCopiedTooltip(bool show);
    void setOpenError(const QString &message);
    void setBrowserError(const QString &message);
    QCoro::Task<void> openAddress(QUrl url, QString issueKey);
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

    QString m_openError;
    QString m_browserError;
};
