#pragma once

#include <QtQml/qqmlregistration.h>

#include "core/AnalyticsEvent.h"
#include "detail/DetailAttachment.h"
#include "detail/DetailComment.h"
#include "detail/DetailIssue.h"
#include "detail/DetailIssueType.h"
#include "detail/DetailPriority.h"
#include "detail/DetailTransition.h"
#include "detail/DetailUser.h"
#include "detail/DetailVersion.h"
#include "model/ADFDocument.h"
#include "model/AgileBoardConfiguration.h"
#include "model/JiraField.h"
#include "model/AnyCodableValue.h"
#include "model/JiraComment.h"
#include "model/JiraFixVersion.h"
#include "model/JiraIssue.h"
#include "model/JiraIssueType.h"
#include "model/JiraPriority.h"
#include "model/JiraTransition.h"
#include "model/JiraUser.h"
#include "services/PendingAttachment.h"
#include "services/PendingAttachmentListModel.h"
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

class ADFDocumentBinding;
Q_MOC_INCLUDE("richtext/ADFDocumentBinding.h")
class AbstractAttachmentService;
class AbstractCommentService;
class AbstractIssueService;
class AbstractProjectService;
class AbstractUserService;
class AnalyticsClient;

// The state of the issue detail panel: the one issue shown, its comments, the
// field in edit mode with its drafts, the option lists the editors offer
// (kept while the issues opened are of the same project), the files waiting for upload, and the
// flags and messages the panel displays. One instance serves every issue the
// user opens.
//
// Work in progress belongs to its issue: a changed draft that the user leaves
// without saving or cancelling (by editing another field or opening another
// issue) is kept for that issue and field and comes back when they edit it
// again; the field being edited when the user left an issue with a kept
// draft or a save error opens again when they come back. Save errors and
// files waiting for upload are likewise kept with their issue.
//
// Operations never throw: outcomes land in the properties (`error` for the
// issue fetch and comment posts, `saveError` for edits). Replies that arrive
// after another issue was opened are dropped instead of landing in the new
// one. Every property follows the change rule: an equal assignment notifies
// nothing.
class IssueDetailViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the main view model")

    Q_PROPERTY(bool hasIssue READ hasIssue NOTIFY issueChanged)
    Q_PROPERTY(DetailIssue issue READ issueData NOTIFY issueChanged)
    Q_PROPERTY(QList<DetailAttachment> attachments READ attachmentsData NOTIFY issueChanged)
    Q_PROPERTY(QList<DetailComment> comments READ commentsData NOTIFY commentsChanged)
    Q_PROPERTY(int commentCount READ commentCount NOTIFY commentsChanged)
    Q_PROPERTY(bool isLoadingIssue READ isLoadingIssue NOTIFY isLoadingIssueChanged)
    Q_PROPERTY(bool isLoadingComments READ isLoadingComments NOTIFY isLoadingCommentsChanged)
    // The last read of the open issue's comments failed: what the list shows
    // is not what the site holds.
    Q_PROPERTY(bool commentsFailedToLoad READ commentsFailedToLoad NOTIFY commentsFailedToLoadChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
    Q_PROPERTY(QString issueKey READ issueKeyText NOTIFY issueKeyChanged)
    Q_PROPERTY(QString editingField READ editingFieldName NOTIFY editingFieldChanged)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY isSavingChanged)
    Q_PROPERTY(QString saveError READ saveErrorText WRITE setSaveErrorText NOTIFY saveErrorChanged)
    Q_PROPERTY(QString draftSummary READ draftSummary WRITE setDraftSummary NOTIFY draftSummaryChanged)
    Q_PROPERTY(QString draftDescriptionText READ draftDescriptionText WRITE setDraftDescriptionText NOTIFY draftDescriptionChanged)
    // The description draft as the rich-text editor edits it: the whole
    // document, so saving keeps its formatting.
    Q_PROPERTY(ADFDocumentBinding *descriptionDraft READ descriptionDraft CONSTANT)
    Q_PROPERTY(QStringList draftLabels READ draftLabels WRITE setDraftLabels NOTIFY draftLabelsChanged)
    Q_PROPERTY(QString draftLabelInput READ draftLabelInput WRITE setDraftLabelInput NOTIFY draftLabelInputChanged)
    Q_PROPERTY(QString draftStoryPoints READ draftStoryPoints WRITE setDraftStoryPoints NOTIFY draftStoryPointsChanged)
    Q_PROPERTY(QDate draftDueDate READ draftDueDate WRITE setDraftDueDate NOTIFY draftDueDateChanged)
    Q_PROPERTY(QString draftDueDateText READ draftDueDateText WRITE setDraftDueDateText NOTIFY draftDueDateChanged)
    Q_PROPERTY(bool draftHasDueDate READ draftHasDueDate WRITE setDraftHasDueDate NOTIFY draftHasDueDateChanged)
    Q_PROPERTY(QList<DetailUser> assignableUsers READ assignableUsersData NOTIFY assignableUsersChanged)
    Q_PROPERTY(bool isLoadingAssignableUsers READ isLoadingAssignableUsers NOTIFY isLoadingAssignableUsersChanged)
    // The last load of the assignable users failed (the picker says so and offers Retry).
    Q_PROPERTY(bool assignableUsersFailed READ assignableUsersFailed NOTIFY assignableUsersFailedChanged)
    Q_PROPERTY(QList<DetailUser> userSearchResults READ userSearchResultsData NOTIFY userSearchResultsChanged)
    Q_PROPERTY(QString userSearchQuery READ userSearchQuery WRITE setUserSearchQuery NOTIFY userSearchQueryChanged)
    // The newest user search failed (the picker says so and offers Retry).
    Q_PROPERTY(bool userSearchFailed READ userSearchFailed NOTIFY userSearchFailedChanged)
    Q_PROPERTY(QList<DetailVersion> availableVersions READ availableVersionsData NOTIFY availableVersionsChanged)
    Q_PROPERTY(bool isLoadingVersions READ isLoadingVersions NOTIFY isLoadingVersionsChanged)
    Q_PROPERTY(QStringList selectedVersionIds READ selectedVersionIds WRITE setSelectedVersionIds NOTIFY selectedVersionIdsChanged)
    Q_PROPERTY(QList<DetailPriority> availablePriorities READ availablePrioritiesData NOTIFY availablePrioritiesChanged)
    Q_PROPERTY(bool isLoadingPriorities READ isLoadingPriorities NOTIFY isLoadingPrioritiesChanged)
    Q_PROPERTY(QList<DetailIssueType> availableIssueTypes READ availableIssueTypesData NOTIFY availableIssueTypesChanged)
    Q_PROPERTY(bool isLoadingIssueTypes READ isLoadingIssueTypes NOTIFY isLoadingIssueTypesChanged)
    Q_PROPERTY(QList<DetailTransition> availableTransitions READ availableTransitionsData NOTIFY availableTransitionsChanged)
    Q_PROPERTY(bool isLoadingTransitions READ isLoadingTransitions NOTIFY isLoadingTransitionsChanged)
    // The open issue's files waiting for upload, as the attachment picker
    // edits them; each issue has a list of its own.
    Q_PROPERTY(PendingAttachmentListModel *pendingAttachmentsModel READ pendingAttachmentsModel NOTIFY pendingAttachmentsModelChanged)
    Q_PROPERTY(int pendingAttachmentCount READ pendingAttachmentCount NOTIFY pendingAttachmentsChanged)
    Q_PROPERTY(bool isUploadingAttachments READ isUploadingAttachments NOTIFY isUploadingAttachmentsChanged)
    Q_PROPERTY(QStringList keptDraftFields READ keptDraftFields NOTIFY keptDraftsChanged)
    Q_PROPERTY(bool isPerformingDestructiveAction READ isPerformingDestructiveAction NOTIFY isPerformingDestructiveActionChanged)

public:
    enum class EditingField {
        Summary,
        Description,
        Assignee,
        Labels,
        FixVersions,
        StoryPoints,
        DueDate,
        Priority,
        IssueType,
        Status,
    };
    Q_ENUM(EditingField)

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
    const QList<JiraComment> &comments() const { return m_comments; }
    QList<JiraAttachment> attachments() const;
    bool isLoadingIssue() const { return m_isLoadingIssue; }
    bool isLoadingComments() const { return m_isLoadingComments; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &issueKey() const { return m_issueKey; }
    const std::optional<EditingField> &editingField() const { return m_editingField; }
    void setEditingField(const std::optional<EditingField> &field);
    bool isSaving() const { return m_isSaving; }
    const std::optional<QString> &saveError() const { return m_saveError; }
    void setSaveError(const std::optional<QString> &message);

    const QString &draftSummary() const { return m_draftSummary; }
    void setDraftSummary(const QString &text);
    const std::optional<ADFDocument> &draftDescription() const { return m_draftDescription; }
    void setDraftDescription(const std::optional<ADFDocument> &document);
    ADFDocumentBinding *descriptionDraft() const { return m_descriptionDraft; }
    const QStringList &draftLabels() const { return m_draftLabels; }
    void setDraftLabels(const QStringList &labels);
    const QString &draftLabelInput() const { return m_draftLabelInput; }
    void setDraftLabelInput(const QString &text);
    const QString &draftStoryPoints() const { return m_draftStoryPoints; }
    void setDraftStoryPoints(const QString &text);
    QDate draftDueDate() const { return m_draftDueDate; }
    void setDraftDueDate(const QDate &date);
    // The draft due date as "yyyy-MM-dd" (what the date picker edits).
    QString draftDueDateText() const;
    void setDraftDueDateText(const QString &text);
    bool draftHasDueDate() const { return m_draftHasDueDate; }
    void setDraftHasDueDate(bool value);

    const QList<JiraUser> &assignableUsers() const { return m_options->assignableUsers(); }
    bool isLoadingAssignableUsers() const { return m_options->isLoadingAssignableUsers(); }
    bool assignableUsersFailed() const { return m_options->assignableUsersFailed(); }
    const QList<JiraUser> &userSearchResults() const { return m_options->userSearchResults(); }
    const QString &userSearchQuery() const { return m_userSearchQuery; }
    void setUserSearchQuery(const QString &query);
    bool userSearchFailed() const { return m_options->userSearchFailed(); }
    const QList<JiraFixVersion> &availableVersions() const { return m_options->versions(); }
    bool isLoadingVersions() const { return m_options->isLoadingVersions(); }
    // The chosen fix versions in the order the user chose them (the issue's
    // own order for those it already had); no id twice.
    const QStringList &selectedVersionIds() const { return m_selectedVersionIds; }
    void setSelectedVersionIds(const QStringList &ids);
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
    // Fields of the open issue (by editingField name) holding a draft kept
    // from an earlier edit.
    QStringList keptDraftFields() const;

    // --- Work that outlives the session ------------------------------------------
    // Where the panel's unsent work is kept when the session ends (none: it
    // goes with this object). The comment composer keeps its draft there too.
    void setSessionDrafts(SessionDrafts *drafts) { m_sessionDrafts = drafts; }
    SessionDrafts *sessionDrafts() const { return m_sessionDrafts; }
    // The session ends: the unsaved field drafts of every issue, the edit in
    // progress included, and the open issue go to the session's drafts.
    void keepWorkForNextSession();
    // Field drafts not saved: the edit in progress when it differs from the
    // issue, and the drafts kept for any issue.
    bool hasUnsavedWork() const;
    // Takes up the field drafts an earlier session left; they come back as
    // their issues are opened. Gives the issue that was open ("" for none).
    QString takeUpWorkOfEarlierSession();
    bool isUploadingAttachments() const { return m_isUploadingAttachments; }
    bool isPerformingDestructiveAction() const { return m_isPerformingDestructiveAction; }

    // --- Loading -------------------------------------------------------------
    // Opens an issue: resets the per-issue state, sends "issue_opened" and
    // fetches the issue and its comments at the same time. Reopening the key
    // already shown costs nothing.
    QCoro::Task<void> loadIssue(QString key);
    QCoro::Task<void> reload();
    // Fetches the issue; stores it only while the key is still the open one.
    // Returns what was fetched (nothing on failure).
    QCoro::Task<std::optional<JiraIssue>> refreshIssue(QString key);
    QCoro::Task<void> loadComments(QString key);
    // The open issue's comments failed to load (or to be read again after
    // an unconfirmed post): they count as not loaded, and this reads them
    // again. Does nothing otherwise.
    QCoro::Task<void> reloadFailedComments();
    bool commentsFailedToLoad() const { return m_commentsFailed; }
    // How a comment post ended: whether the comment is on the site, and
    // what to tell the user about it (empty when there is nothing to say).
    struct CommentPost
    {
        bool added = false;
        QString message;
    };
    // Posts a comment on the issue with this key, whichever issue is open
    // by the time it ends. When the server does not confirm the post, the
    // comments are read again: added when the comment is among them. The
    // open issue's `error` and comments follow only while `key` is open.
    QCoro::Task<CommentPost> postComment(QString key, ADFDocument document);
    // Posts a comment on the open issue; true when it was added; `error`
    // says what happened.
    QCoro::Task<bool> addComment(ADFDocument document);

    // --- Editing and option lists -----------------------------------------------
    void startEditing(EditingField field);
    QCoro::Task<void> loadAssignableUsers();
    QCoro::Task<void> loadVersions();
    QCoro::Task<void> refreshVersions();
    QCoro::Task<void> loadPriorities();
    QCoro::Task<void> loadIssueTypes();

    // --- Saves ----------------------------------------------------------------
    QCoro::Task<void> saveField(QString fieldKey, AnyCodableValue value);
    QCoro::Task<void> saveSummary();
    QCoro::Task<void> saveDescription();
    QCoro::Task<void> saveLabels();
    QCoro::Task<void> saveStoryPoints();
    QCoro::Task<void> saveDueDate();
    QCoro::Task<void> saveFixVersions();

    // --- Status, type, removal, uploads, user search ------------------------------
    QCoro::Task<void> loadTransitions();
    QCoro::Task<void> changeStatus(JiraTransition transition);
    QCoro::Task<void> changeIssueType(JiraIssueType issueType);
    QCoro::Task<bool> deleteIssue();
    QCoro::Task<bool> archiveIssue();
    QCoro::Task<void> uploadPendingAttachments();
    QCoro::Task<void> searchUsers(QString query);

    // --- QML forms ----------------------------------------------------------------
    bool hasIssue() const { return m_issue.has_value(); }
    DetailIssue issueData() const { return m_issueData; }
    QList<DetailAttachment> attachmentsData() const;
    QList<DetailComment> commentsData() const { return m_commentsData; }
    int commentCount() const { return int(m_comments.size()); }
    QString errorText() const { return m_error.value_or(QString()); }
    QString issueKeyText() const { return m_issueKey.value_or(QString()); }
    QString editingFieldName() const;
    QString saveErrorText() const { return m_saveError.value_or(QString()); }
    void setSaveErrorText(const QString &text);
    QString draftDescriptionText() const;
    void setDraftDescriptionText(const QString &plainText);
    QList<DetailUser> assignableUsersData() const;
    QList<DetailUser> userSearchResultsData() const;
    QList<DetailVersion> availableVersionsData() const;
    QList<DetailPriority> availablePrioritiesData() const;
    QList<DetailIssueType> availableIssueTypesData() const;
    QList<DetailTransition> availableTransitionsData() const;
    int pendingAttachmentCount() const { return m_pendingModel->count(); }

    static QString editingFieldName(EditingField field);
    static std::optional<EditingField> editingFieldFromName(const QString &name);

signals:
    void issueChanged();
    void commentsChanged();
    void isLoadingIssueChanged();
    void isLoadingCommentsChanged();
    void commentsFailedToLoadChanged();
    void errorChanged();
    void issueKeyChanged();
    void editingFieldChanged();
    void isSavingChanged();
    void saveErrorChanged();
    void draftSummaryChanged();
    void draftDescriptionChanged();
    void draftLabelsChanged();
    void draftLabelInputChanged();
    void draftStoryPointsChanged();
    void draftDueDateChanged();
    void draftHasDueDateChanged();
    void assignableUsersChanged();
    void isLoadingAssignableUsersChanged();
    void assignableUsersFailedChanged();
    void userSearchResultsChanged();
    void userSearchQueryChanged();
    void userSearchFailedChanged();
    void availableVersionsChanged();
    void isLoadingVersionsChanged();
    void selectedVersionIdsChanged();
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
    void keptDraftsChanged();
    // The issue with this key was gone from the site before the user's
    // delete reached it; `message` says so, for the owner to show once the
    // panel has closed.
    void removalNotice(const QString &message);

private:
    // After a post whose outcome is unknown: reads the comments again and
    // says whether one not in `knownIds` carries the posted text.
    QCoro::Task<CommentPost> findUnconfirmedComment(QString key, ADFDocument document, QSet<QString> knownIds);

    // The values one field's editor works on; only the members of that
    // field are filled.
    struct FieldDraft
    {
        QString summary;
        std::optional<ADFDocument> description;
        QStringList labels;
        QString labelInput;
        QStringList versionIds;
        QString storyPoints;
        QDate dueDate;
        bool hasDueDate = false;
        friend bool operator==(const FieldDraft &, const FieldDraft &) = default;
    };
    // The field drafts a session leaves behind.
    struct SessionWork
    {
        QString openIssueKey;
        QHash<QString, QMap<EditingField, FieldDraft>> drafts;
        QHash<QString, EditingField> resumeFields;
    };
    static bool hasDraft(EditingField field);
    FieldDraft draftFromIssue(EditingField field) const;
    FieldDraft currentDraft(EditingField field) const;
    void applyDraft(EditingField field, const FieldDraft &draft);
    // Keeps the draft of the field in edit mode when it differs from the
    // issue (forgets a kept one that does not).
    void keepEditedDraft();
    // The list of files waiting for upload to the issue with this key, made
    // when first asked for.
    PendingAttachmentListModel *pendingListOf(const QString &key);
    // Shows the pending list of the issue with this key (none: an empty one).
    void showPendingListOf(const std::optional<QString> &key);
    // Leaves the open issue: keeps its edit and error (its pending files
    // stay in its own list).
    void keepOpenIssueWork();
    // Takes up what was kept for the issue just opened.
    void restoreKeptWork(const QString &key);
    // Enters edit mode again for the field left with a kept draft or error.
    void resumeEditing(const QString &key);
    // A failure on the issue with this key: the banner when it is open,
    // otherwise kept until it is.
    void reportSaveError(const QString &key, const QString &message);
    static std::optional<EditingField> fieldOfKey(const QString &fieldKey, const std::optional<QString> &storyPointsKey);

    void setIssue(const std::optional<JiraIssue> &issue);
    void setComments(const QList<JiraComment> &comments);
    void setIsLoadingIssue(bool value);
    void setIsLoadingComments(bool value);
    void setCommentsFailed(bool value);
    void setError(const std::optional<QString> &value);
    void setIssueKey(const std::optional<QString> &value);
    // isSaving holds while any save or status change runs: the editors stay
    // read-only until the last one has ended, whichever ends first.
    void saveStarted();
    void saveEnded();
    void setAvailableIssueTypes(const QList<JiraIssueType> &types);
    void setAvailableTransitions(const QList<JiraTransition> &transitions);
    void setIsLoadingTransitions(bool value);
    void setIsUploadingAttachments(bool value);
    void setIsPerformingDestructiveAction(bool value);

    bool isOpen(const QString &key) const { return m_issueKey && *m_issueKey == key; }
    std::optional<QString> projectKey() const;
    // The project and kind (sub-task or not) whose types the open issue may change to.
    std::optional<std::pair<QString, bool>> issueTypeKind() const;
    void sendEvent(AnalyticsEvent event, const QVariantMap &properties = {});
    QCoro::Task<void> fetchIssueAndComments(QString key);
    // The one-field update of the issue with this key.
    // `field` is the editor the value came from, when known.
    QCoro::Task<void> saveFieldOn(QString key, QString fieldKey, AnyCodableValue value,
                                  std::optional<EditingField> field);
    // After a save or status change on `key`: ends the editing of `field`
    // (of any field when not known) and forgets its kept draft, fetches the
    // issue again, tells the owner of the saved issue and clears isSaving.
    QCoro::Task<void> finishSave(QString key, std::optional<EditingField> field);
    QCoro::Task<bool> runRemoval(bool archive);
    // A delete of `key` that failed with `error`: an issue the site no longer
    // has was deleted (already, or by the delete whose reply was lost), and
    // goes from the board; otherwise the panel says what is known.
    QCoro::Task<bool> settleFailedDelete(QString key, QString failure, std::exception_ptr error);
    // After a delete or an archive whose reply was lost: reads the issue
    // again and goes by what the site shows; never sends the change again.
    QCoro::Task<bool> settleUnconfirmedRemoval(QString key, bool archive, QString failure);

    AbstractIssueService *m_issueService;
    AbstractCommentService *m_commentService;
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
    QList<JiraComment> m_comments;
    QList<DetailComment> m_commentsData;
    bool m_isLoadingIssue = false;
    bool m_isLoadingComments = false;
    // The open issue's last comment read failed.
    bool m_commentsFailed = false;
    std::optional<QString> m_error;
    std::optional<QString> m_issueKey;
    std::optional<EditingField> m_editingField;
    bool m_isSaving = false;
    int m_runningSaves = 0;
    std::optional<QString> m_saveError;
    QString m_draftSummary;
    std::optional<ADFDocument> m_draftDescription;
    ADFDocumentBinding *m_descriptionDraft = nullptr;
    QStringList m_draftLabels;
    QString m_draftLabelInput;
    QString m_draftStoryPoints;
    QDate m_draftDueDate;
    bool m_draftHasDueDate = false;
    // The option lists of the open issue's project.
    ProjectOptions *m_options = nullptr;
    QString m_userSearchQuery;
    QStringList m_selectedVersionIds;
    QList<JiraIssueType> m_availableIssueTypes;
    // Whose types m_availableIssueTypes holds: a project key and the sub-task kind.
    std::optional<std::pair<QString, bool>> m_issueTypesFor;
    QList<JiraTransition> m_availableTransitions;
    bool m_isLoadingTransitions = false;
    // The list the picker shows: the open issue's, or m_noIssuePending.
    PendingAttachmentListModel *m_pendingModel = nullptr;
    PendingAttachmentListModel *m_noIssuePending = nullptr;
    bool m_isUploadingAttachments = false;
    bool m_isPerformingDestructiveAction = false;

    // Per issue key: drafts left unsaved, the field to resume editing, the
    // save error and the files waiting for upload.
    QHash<QString, QMap<EditingField, FieldDraft>> m_keptDrafts;
    QHash<QString, EditingField> m_resumeField;
    QHash<QString, QString> m_keptSaveErrors;
    QHash<QString, PendingAttachmentListModel *> m_pendingLists;

    QPointer<SessionDrafts> m_sessionDrafts;

    quint64 m_commentsGeneration = 0;
};
