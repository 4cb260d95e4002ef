#pragma once

#include <QtQml/qqmlregistration.h>

#include "core/AnalyticsEvent.h"
#include "detail/DetailAttachment.h"
#include "detail/DetailIssue.h"
#include "detail/IssueCommentThread.h"
#include "detail/IssueDetailLoader.h"
#include "detail/IssueFieldEdits.h"
#include "services/OptionValue.h"
#include "detail/DetailTransition.h"
#include "services/UserValue.h"
#include "detail/DetailVersion.h"
#include "model/ADFDocument.h"
#include "model/AgileBoardConfiguration.h"
#include "model/JiraField.h"
#include "model/AnyCodableValue.h"
#include "model/JiraFixVersion.h"
#include "model/JiraIssue.h"
#include "model/JiraIssueType.h"
#include "model/JiraPriority.h"
#include "model/JiraTransition.h"
#include "model/JiraUser.h"
#include "services/PendingAttachment.h"
#include "services/PendingAttachmentListModel.h"
#include "services/UploadStatus.h"
#include "services/ChangeSettling.h"
#include "services/ProjectOptions.h"
#include "services/SessionDrafts.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>

class AbstractAttachmentService;
class AbstractCommentService;
class AbstractIssueService;
class AbstractProjectService;
class AbstractUserService;
class AnalyticsClient;

// The state of the issue detail panel: the one issue shown, the option lists
// its editors offer (kept while the issues opened are of the same project),
// its transitions, the files waiting for upload, removal, and the flags and
// messages the panel displays. One instance serves every issue the user
// opens. Two parts have objects of their own, which it owns and tells when
// another issue opens: the comments (`commentThread`) and the field in edit
// mode with its drafts and saves (`fieldEdits`), to which it is the panel.
// The reads of the issue itself are a third (IssueDetailLoader), which
// shows what it reads through it, and knows which issues are gone.
//
// Files waiting for upload belong to their issue: each issue has a list of
// its own, kept when the user opens another.
//
// Operations never throw: outcomes land in the properties (`error` for the
// issue fetch and comment posts, the edits' `saveError` for changes).
// Replies that arrive after another issue was opened are dropped instead of
// landing in the new one. Every property follows the change rule: an equal
// assignment notifies nothing.
class IssueDetailViewModel : public QObject, private IssueFieldEdits::Panel, private IssueDetailLoader::Panel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the main view model")

    Q_PROPERTY(bool hasIssue READ hasIssue NOTIFY issueChanged)
    Q_PROPERTY(DetailIssue issue READ issueData NOTIFY issueChanged)
    Q_PROPERTY(QList<DetailAttachment> attachments READ attachmentsData NOTIFY issueChanged)
    // The open issue's comments.
    Q_PROPERTY(IssueCommentThread *commentThread READ commentThread CONSTANT)
    Q_PROPERTY(bool isLoadingIssue READ isLoadingIssue NOTIFY isLoadingIssueChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
    Q_PROPERTY(QString issueKey READ issueKeyText NOTIFY issueKeyChanged)
    // The field in edit mode, its drafts and the saves.
    Q_PROPERTY(IssueFieldEdits *fieldEdits READ fieldEdits CONSTANT)
    Q_PROPERTY(QList<UserValue> assignableUsers READ assignableUsersData NOTIFY assignableUsersChanged)
    Q_PROPERTY(bool isLoadingAssignableUsers READ isLoadingAssignableUsers NOTIFY isLoadingAssignableUsersChanged)
    // The last load of the assignable users failed (the picker says so and offers Retry).
    Q_PROPERTY(bool assignableUsersFailed READ assignableUsersFailed NOTIFY assignableUsersFailedChanged)
    Q_PROPERTY(QList<UserValue> userSearchResults READ userSearchResultsData NOTIFY userSearchResultsChanged)
    Q_PROPERTY(QString userSearchQuery READ userSearchQuery WRITE setUserSearchQuery NOTIFY userSearchQueryChanged)
    // The newest user search failed (the picker says so and offers Retry).
    Q_PROPERTY(bool userSearchFailed READ userSearchFailed NOTIFY userSearchFailedChanged)
    Q_PROPERTY(QList<DetailVersion> availableVersions READ availableVersionsData NOTIFY availableVersionsChanged)
    Q_PROPERTY(bool isLoadingVersions READ isLoadingVersions NOTIFY isLoadingVersionsChanged)
    Q_PROPERTY(QList<OptionValue> availablePriorities READ availablePrioritiesData NOTIFY availablePrioritiesChanged)
    Q_PROPERTY(bool isLoadingPriorities READ isLoadingPriorities NOTIFY isLoadingPrioritiesChanged)
    Q_PROPERTY(QList<OptionValue> availableIssueTypes READ availableIssueTypesData NOTIFY availableIssueTypesChanged)
    Q_PROPERTY(bool isLoadingIssueTypes READ isLoadingIssueTypes NOTIFY isLoadingIssueTypesChanged)
    Q_PROPERTY(QList<DetailTransition> availableTransitions READ availableTransitionsData NOTIFY availableTransitionsChanged)
    Q_PROPERTY(bool isLoadingTransitions READ isLoadingTransitions NOTIFY isLoadingTransitionsChanged)
    // The open issue's files waiting for upload, as the attachment picker
    // edits them; each issue has a list of its own.
    Q_PROPERTY(PendingAttachmentListModel *pendingAttachmentsModel READ pendingAttachmentsModel NOTIFY pendingAttachmentsModelChanged)
    Q_PROPERTY(int pendingAttachmentCount READ pendingAttachmentCount NOTIFY pendingAttachmentsChanged)
    Q_PROPERTY(bool isUploadingAttachments READ isUploadingAttachments NOTIFY isUploadingAttachmentsChanged)
    // The upload under way: which file, how much has gone.
    Q_PROPERTY(UploadStatus *uploadStatus READ uploadStatus CONSTANT)
    // A delete or an archive of the open issue awaits the site's reply (or
    // the read of the issue after a lost one); `isArchiving` tells which.
    Q_PROPERTY(bool isPerformingDestructiveAction READ isPerformingDestructiveAction NOTIFY isPerformingDestructiveActionChanged)
    Q_PROPERTY(bool isArchiving READ isArchiving NOTIFY isPerformingDestructiveActionChanged)
    // What the open issue's last upload came to when some file did not go
    // up: said beside the Upload button, where the user pressed it.
    Q_PROPERTY(QString uploadError READ uploadError NOTIFY uploadErrorChanged)
    // The open issue is no longer on the site (deleted, or out of the user's
    // sight): the panel says so in `goneText` and offers no edits.
    Q_PROPERTY(bool issueGone READ issueGone NOTIFY issueGoneChanged)
    Q_PROPERTY(QString goneText READ goneText NOTIFY issueGoneChanged)

public:
    using EditingField = IssueFieldEdits::EditingField;

    using Clock = std::function<QDateTime()>;
    // What the story-points key is found from: the loaded board's
    // configuration and the site's field definitions, as the owner knows them.
    using BoardConfigurationSource = std::function<std::optional<AgileBoardConfiguration>()>;
    using FieldDefinitionsSource = std::function<QList<JiraField>()>;
    // The board's copy of an issue, by key: the agile API's copy carries the
    // sprint, which the site's sprint field gives only where its key is known.
    using BoardIssueSource = std::function<std::optional<JiraIssue>(const QString &)>;

    IssueDetailViewModel(AbstractIssueService *issueService, AbstractCommentService *commentService,
                         AbstractUserService *userService, AbstractAttachmentService *attachmentService,
                         AbstractProjectService *projectService, AnalyticsClient *analytics = nullptr,
                         QObject *parent = nullptr);
    ~IssueDetailViewModel() override;

    void setClock(Clock clock);
    void setStoryPointsSources(BoardConfigurationSource board, FieldDefinitionsSource fields);
    // The key under which this site keeps story points (StoryPointsField);
    // nothing when the site has no such field or its fields are not known yet.
    std::optional<QString> storyPointsKey() const;
    // The field definitions, the board or its issues changed: read story
    // points and the sprint again.
    Q_INVOKABLE void storyPointsSourcesChanged();
    // The shown issue's story points, wherever the site keeps them.
    std::optional<double> storyPoints() const;
    void setBoardIssueSource(BoardIssueSource source);
    // The shown issue's open sprint: from the issue (its agile "sprint" member
    // or the site's sprint field), else, while the sprint field is not known,
    // from the board's copy of the issue.
    std::optional<JiraSprint> sprint() const;
    void setOnIssueUpdated(std::function<void(const JiraIssue &)> callback);
    void setOnIssueRemoved(std::function<void(const QString &)> callback);

    // --- Observable state ---------------------------------------------------
    const std::optional<JiraIssue> &issue() const { return m_issue; }
    IssueCommentThread *commentThread() const { return m_commentThread; }
    QList<JiraAttachment> attachments() const;
    bool isLoadingIssue() const { return m_loader->isLoadingIssue(); }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &issueKey() const { return m_issueKey; }
    IssueFieldEdits *fieldEdits() const { return m_fieldEdits; }

    const QList<JiraUser> &assignableUsers() const { return m_options->assignableUsers(); }
    bool isLoadingAssignableUsers() const { return m_options->isLoadingAssignableUsers(); }
    bool assignableUsersFailed() const { return m_options->assignableUsersFailed(); }
    const QList<JiraUser> &userSearchResults() const { return m_options->userSearchResults(); }
    const QString &userSearchQuery() const { return m_userSearchQuery; }
    void setUserSearchQuery(const QString &query);
    bool userSearchFailed() const { return m_options->userSearchFailed(); }
    const QList<JiraFixVersion> &availableVersions() const { return m_options->versions(); }
    bool isLoadingVersions() const { return m_options->isLoadingVersions(); }
    const QList<JiraPriority> &availablePriorities() const { return m_options->priorities(); }
    bool isLoadingPriorities() const { return m_options->isLoadingPriorities(); }
    const QList<JiraIssueType> &availableIssueTypes() const { return m_availableIssueTypes; }
    bool isLoadingIssueTypes() const { return m_options->isLoadingIssueTypes(); }
    const QList<JiraTransition> &availableTransitions() const { return m_availableTransitions; }
    bool isLoadingTransitions() const { return m_isLoadingTransitions; }
    const QList<PendingAttachment> &pendingAttachments() const { return m_pendingModel->attachments(); }
    void setPendingAttachments(const QList<PendingAttachment> &files);
    PendingAttachmentListModel *pendingAttachmentsModel() const { return m_pendingModel; }
    // Files that could not be uploaded to the issue with this key (by the
    // create sheet, say) join that issue's pending list, with the message
    // for its banner, so that Upload can be pressed again there.
    void keepFailedUploads(const QString &key, const QList<PendingAttachment> &files, const QString &message);

    // --- Work that outlives the session ------------------------------------------
    // Where the panel's unsent work is kept when the session ends (none: it
    // goes with this object): the field drafts (fieldEdits) and the comment
    // composer's drafts (commentThread).
    void setSessionDrafts(SessionDrafts *drafts);
    SessionDrafts *sessionDrafts() const { return m_sessionDrafts; }
    bool isUploadingAttachments() const { return m_isUploadingAttachments; }
    UploadStatus *uploadStatus() const { return m_uploadStatus; }
    bool isPerformingDestructiveAction() const { return m_issueKey && m_removals.contains(*m_issueKey); }
    bool isArchiving() const { return m_issueKey && m_removals.value(*m_issueKey, false); }

    QString uploadError() const { return m_issueKey ? m_uploadErrors.value(*m_issueKey) : QString(); }
    bool issueGone() const { return m_issueKey && m_loader->isGone(*m_issueKey); }
    QString goneText() const;
    // The issue with this key answered "not found": it is marked gone (the
    // panel turns read-only while it shows it).
    void markGone(const QString &key);

    // --- Loading -------------------------------------------------------------
    // Opens an issue: resets the per-issue state, sends "issue_opened" and
    // fetches the issue and its comments at the same time. Reopening the key
    // already shown costs nothing.
    QCoro::Task<void> loadIssue(QString key);
    QCoro::Task<void> reload();
    // The board was read again: the open issue and its comments follow the
    // site (a comment being written, and a draft, stay as they are).
    QCoro::Task<void> followSite();
    // Fetches the issue; stores it only while the key is still the open one.
    // Returns what was fetched (nothing on failure).
    QCoro::Task<std::optional<JiraIssue>> refreshIssue(QString key);

    // --- Editing and option lists -----------------------------------------------
    // Puts a field in edit mode (fieldEdits) and loads the options its
    // editor offers.
    void startEditing(EditingField field);
    QCoro::Task<void> loadAssignableUsers();
    QCoro::Task<void> loadVersions();
    QCoro::Task<void> refreshVersions();
    QCoro::Task<void> loadPriorities();
    QCoro::Task<void> loadIssueTypes();

    // --- Transitions, removal, uploads, user search ---------------------------------
    QCoro::Task<void> loadTransitions();
    QCoro::Task<bool> deleteIssue();
    QCoro::Task<bool> archiveIssue();
    QCoro::Task<void> uploadPendingAttachments();
    QCoro::Task<void> searchUsers(QString query);

    // --- QML forms ----------------------------------------------------------------
    bool hasIssue() const { return m_issue.has_value(); }
    DetailIssue issueData() const { return m_issueData; }
    QList<DetailAttachment> attachmentsData() const;
    QString errorText() const { return m_error.value_or(QString()); }
    QString issueKeyText() const { return m_issueKey.value_or(QString()); }
    QList<UserValue> assignableUsersData() const;
    QList<UserValue> userSearchResultsData() const;
    QList<DetailVersion> availableVersionsData() const;
    QList<OptionValue> availablePrioritiesData() const;
    QList<OptionValue> availableIssueTypesData() const;
    QList<DetailTransition> availableTransitionsData() const;
    int pendingAttachmentCount() const { return m_pendingModel->count(); }

signals:
    void issueChanged();
    void isLoadingIssueChanged();
    void errorChanged();
    void issueKeyChanged();
    void assignableUsersChanged();
    void isLoadingAssignableUsersChanged();
    void assignableUsersFailedChanged();
    void userSearchResultsChanged();
    void userSearchQueryChanged();
    void userSearchFailedChanged();
    void availableVersionsChanged();
    void isLoadingVersionsChanged();
    void availablePrioritiesChanged();
    void isLoadingPrioritiesChanged();
    void availableIssueTypesChanged();
    void isLoadingIssueTypesChanged();
    void availableTransitionsChanged();
    void isLoadingTransitionsChanged();
    void pendingAttachmentsChanged();
    void pendingAttachmentsModelChanged();
    void isUploadingAttachmentsChanged();
    void isPerformingDestructiveActionChanged();
    void uploadErrorChanged();
    void issueGoneChanged();
    // A delete or an archive has removed the issue, or found it gone: what
    // it came to, for the owner to show once the panel has closed ("" when
    // it needs no word: it still replaces an older notice). Said when the
    // issue was gone before the user's change reached it, or when the
    // change's reply was lost and the issue read again is gone.
    void removalNotice(const QString &message);
    // A change of the issue `key` that its card shows (its status, a delete,
    // an archive) has been sent, or has ended with its outcome settled: the
    // owner marks the card as pending meanwhile. Each start is ended once.
    void cardChangeStarted(const QString &key);
    void cardChangeEnded(const QString &key);

private:
    // --- What the field edits see of the panel --------------------------------------
    const std::optional<QString> &openIssueKey() const override { return m_issueKey; }
    const std::optional<JiraIssue> &shownIssue() const override { return m_issue; }
    QDate today() const override { return m_clock().date(); }
    std::optional<QString> storyPointsFieldKey() const override { return storyPointsKey(); }
    std::optional<double> shownStoryPoints() const override { return storyPoints(); }
    std::optional<QString> siteFieldName(const QString &fieldKey) const override;
    void versionsWanted() override;
    SessionDrafts *draftsOfSession() const override { return m_sessionDrafts; }
    void sendEditEvent(AnalyticsEvent event, const QVariantMap &properties) override { sendEvent(event, properties); }
    void showChangedIssue(const JiraIssue &issue) override { setIssue(issue); }
    void announceChangedIssue(const JiraIssue &issue) override;
    void issueFoundGone(const QString &key) override { markGone(key); }
    QCoro::Task<std::optional<JiraIssue>> fetchIssueAgain(QString key) override;
    void cardChangeOfIssueStarted(const QString &key) override { emit cardChangeStarted(key); }
    void cardChangeOfIssueEnded(const QString &key) override { emit cardChangeEnded(key); }

    // --- What the loader sees of the panel ------------------------------------------
    void switchToIssue(const QString &key) override;
    void takeUpIssue(const QString &key) override;
    void resumeWorkOn(const QString &key) override { m_fieldEdits->resumeEditing(key); }
    void showLoadedIssue(const JiraIssue &issue) override { setIssue(issue); }
    void sayLoadFailure(const QString &message) override { setError(message); }

    // The list of files waiting for upload to the issue with this key, made
    // when first asked for.
    PendingAttachmentListModel *pendingListOf(const QString &key);
    // Shows the pending list of the issue with this key (none: an empty one).
    void showPendingListOf(const std::optional<QString> &key);
    void setIssue(const std::optional<JiraIssue> &issue);
    void setError(const std::optional<QString> &value);
    void setIssueKey(const std::optional<QString> &value);
    void setAvailableIssueTypes(const QList<JiraIssueType> &types);
    void setAvailableTransitions(const QList<JiraTransition> &transitions);
    void setIsLoadingTransitions(bool value);
    void setIsUploadingAttachments(bool value);
    // A delete (or an archive) of `key` is sent, or has ended.
    void removalStarted(const QString &key, bool archive);
    void removalEnded(const QString &key);
    // Says (or, empty, clears) what the uploads to the issue with this key came to.
    void setUploadError(const QString &key, const QString &message);

    bool isOpen(const QString &key) const { return m_issueKey && *m_issueKey == key; }
    std::optional<QString> projectKey() const;
    // The project and kind (sub-task or not) whose types the open issue may change to.
    std::optional<std::pair<QString, bool>> issueTypeKind() const;
    void sendEvent(AnalyticsEvent event, const QVariantMap &properties = {});
    QCoro::Task<bool> runRemoval(bool archive);
    // A delete of `key` that failed with `error`: an issue the site no longer
    // has was deleted (already, or by the delete whose reply was lost), and
    // goes from the board; otherwise the panel says what is known.
    bool settleFailedDelete(const QString &key, const QString &failure, const std::exception_ptr &error);
    // After a delete or an archive whose reply was lost, with the issue read
    // again (or not): goes by what the site shows, and says it.
    bool showUnconfirmedRemoval(const QString &key, bool archive,
                                const SettledChange<std::optional<JiraIssue>> &removed);
    // An archive the site refused for not finding the issue: one archived
    // already (or gone) leaves the board with a notice, as a delete of an
    // issue already deleted does; otherwise the archive failed.
    QCoro::Task<bool> settleArchiveOfMissing(QString key, QString failure);

    AbstractIssueService *m_issueService;
    AbstractAttachmentService *m_attachmentService;
    AnalyticsClient *m_analytics;
    Clock m_clock;
    BoardConfigurationSource m_boardConfigurationSource;
    FieldDefinitionsSource m_fieldDefinitionsSource;
    BoardIssueSource m_boardIssueSource;
    std::function<void(const JiraIssue &)> m_onIssueUpdated;
    std::function<void(const QString &)> m_onIssueRemoved;

    std::optional<JiraIssue> m_issue;
    DetailIssue m_issueData;
    IssueCommentThread *m_commentThread = nullptr;
    // Reads the open issue; knows which issues the site no longer has.
    IssueDetailLoader *m_loader = nullptr;
    std::optional<QString> m_error;
    std::optional<QString> m_issueKey;
    IssueFieldEdits *m_fieldEdits = nullptr;
    // The option lists of the open issue's project.
    ProjectOptions *m_options = nullptr;
    QString m_userSearchQuery;
    QList<JiraIssueType> m_availableIssueTypes;
    // Whose types m_availableIssueTypes holds: a project key and the sub-task kind.
    std::optional<std::pair<QString, bool>> m_issueTypesFor;
    QList<JiraTransition> m_availableTransitions;
    bool m_isLoadingTransitions = false;
    // The list the picker shows: the open issue's, or m_noIssuePending.
    PendingAttachmentListModel *m_pendingModel = nullptr;
    PendingAttachmentListModel *m_noIssuePending = nullptr;
    bool m_isUploadingAttachments = false;
    UploadStatus *m_uploadStatus = nullptr;
    // Per issue key: a delete (false) or an archive (true) under way.
    QHash<QString, bool> m_removals;

    // Per issue key: what its last uploads came to, when a file did not go up.
    QHash<QString, QString> m_uploadErrors;
    // Per issue key: the files waiting for upload.
    QHash<QString, PendingAttachmentListModel *> m_pendingLists;

    QPointer<SessionDrafts> m_sessionDrafts;
};
