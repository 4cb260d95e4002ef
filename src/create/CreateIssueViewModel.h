#pragma once

#include <QtQml/qqmlregistration.h>

#include "create/CreateFieldInfo.h"
#include "create/CreateFieldMessages.h"
#include "create/CreateFieldListModel.h"
#include "create/CreateFormFields.h"
#include "create/CreateFormState.h"
#include "create/CreateIssueResponse.h"
#include "create/CreateSheetLoader.h"
#include "create/UnconfirmedCreate.h"
#include "services/PendingAttachmentListModel.h"
#include "services/UploadStatus.h"
#include "model/JiraIssue.h"
#include "richtext/ADFDocumentBinding.h"
#include "model/JiraIssueType.h"
#include "model/JiraUser.h"
#include "model/UserFacingError.h"
#include "services/ChangeSettling.h"
#include "services/CreateMetaResponse.h"
#include "services/OptionValue.h"
#include "services/UserValue.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class APIError;
class AbstractAttachmentService;
class AbstractFieldService;
class AbstractIssueCreator;
class AbstractIssueService;
class AbstractProjectService;
class AbstractUserService;
class AnalyticsClient;
class SessionDrafts;

// The state of the create-issue form for one project and everything it
// loads: the project's issue types, the create metadata of the chosen type
// with its defaults, the signed-in user as default reporter, assignable
// users, user searches and parent candidates; then validation, the create
// request, the uploads of the chosen files and the read-back of the new
// issue. One instance serves one opening of the create sheet. What the
// form holds, its checks and the site's refusals are in CreateFormFields;
// the view model forwards them to the sheet.
//
// Setters compare first; writing the selected issue type always starts a
// metadata load (also for the same type). Loads are not cancelled, but a
// metadata reply or user search result that a later one has superseded is
// dropped, so the form always describes the chosen type and the last query.
class CreateIssueViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the main window for each opening of the create sheet")

    Q_PROPERTY(QString projectKey READ projectKey CONSTANT)
    Q_PROPERTY(QList<OptionValue> issueTypes READ issueTypeOptions NOTIFY issueTypesChanged)
    Q_PROPERTY(QString selectedIssueTypeId READ selectedIssueTypeId WRITE setSelectedIssueTypeId NOTIFY selectedIssueTypeChanged)
    Q_PROPERTY(bool hasMetadata READ hasMetadata NOTIFY createMetaChanged)
    Q_PROPERTY(bool showsDescription READ showsDescription NOTIFY createMetaChanged)
    Q_PROPERTY(bool showsAssignee READ showsAssignee NOTIFY createMetaChanged)
    Q_PROPERTY(bool showsLabels READ showsLabels NOTIFY createMetaChanged)
    Q_PROPERTY(bool showsDueDate READ showsDueDate NOTIFY createMetaChanged)
    Q_PROPERTY(QList<OptionValue> priorityOptions READ priorityOptions NOTIFY createMetaChanged)
    Q_PROPERTY(bool priorityRequired READ priorityRequired NOTIFY createMetaChanged)
    Q_PROPERTY(QList<OptionValue> componentOptions READ componentOptions NOTIFY createMetaChanged)
    Q_PROPERTY(QList<OptionValue> fixVersionOptions READ fixVersionOptions NOTIFY createMetaChanged)
    Q_PROPERTY(CreateFieldListModel *fieldsModel READ fieldsModel CONSTANT)
    Q_PROPERTY(PendingAttachmentListModel *pendingAttachmentsModel READ pendingAttachmentsModel CONSTANT)
    // The chosen files going up to the new issue: which one, how much has gone.
    Q_PROPERTY(UploadStatus *uploadStatus READ uploadStatus CONSTANT)

    Q_PROPERTY(QString summary READ summary WRITE setSummary NOTIFY summaryChanged)
    Q_PROPERTY(QString descriptionText READ descriptionText WRITE setDescriptionText NOTIFY descriptionChanged)
    // The description as the rich-text editor edits it (kept equal to `description`).
    Q_PROPERTY(ADFDocumentBinding *descriptionContent READ descriptionContent CONSTANT)
    Q_PROPERTY(QString selectedPriorityId READ selectedPriorityId WRITE setSelectedPriorityId NOTIFY selectedPriorityChanged)
    // The empty user for none.
    Q_PROPERTY(UserValue selectedAssignee READ selectedAssigneeValue NOTIFY selectedAssigneeChanged)
    Q_PROPERTY(QStringList labels READ labels WRITE setLabels NOTIFY labelsChanged)
    Q_PROPERTY(QStringList selectedComponentIds READ selectedComponentIds WRITE setSelectedComponentIds NOTIFY selectedComponentsChanged)
    Q_PROPERTY(QStringList selectedFixVersionIds READ selectedFixVersionIds WRITE setSelectedFixVersionIds NOTIFY selectedFixVersionsChanged)
    Q_PROPERTY(QString dueDate READ dueDateText WRITE setDueDateText NOTIFY dueDateChanged)
    // The parent's key and summary (as id and name); the empty option for none.
    Q_PROPERTY(OptionValue selectedParent READ selectedParentOption NOTIFY selectedParentChanged)

    Q_PROPERTY(QList<UserValue> assignableUsers READ assignableUserValues NOTIFY assignableUsersChanged)
    Q_PROPERTY(bool isLoadingAssignableUsers READ isLoadingAssignableUsers NOTIFY isLoadingAssignableUsersChanged)
    // The last load of the assignable users failed (the picker says so and offers Retry).
    Q_PROPERTY(bool assignableUsersFailed READ assignableUsersFailed NOTIFY assignableUsersFailedChanged)
    Q_PROPERTY(QString userSearchQuery READ userSearchQuery WRITE setUserSearchQuery NOTIFY userSearchQueryChanged)
    Q_PROPERTY(QList<UserValue> userSearchResults READ userSearchResultValues NOTIFY userSearchResultsChanged)
    // The latest user search failed (the picker says so and offers Retry).
    Q_PROPERTY(bool userSearchFailed READ userSearchFailed NOTIFY userSearchFailedChanged)
    // Each with its key and summary as id and name.
    Q_PROPERTY(QList<OptionValue> parentCandidates READ parentCandidateOptions NOTIFY parentCandidatesChanged)
    Q_PROPERTY(bool isLoadingParents READ isLoadingParents NOTIFY isLoadingParentsChanged)

    Q_PROPERTY(bool isLoadingIssueTypes READ isLoadingIssueTypes NOTIFY isLoadingIssueTypesChanged)
    Q_PROPERTY(bool isLoadingMeta READ isLoadingMeta NOTIFY isLoadingMetaChanged)
    Q_PROPERTY(bool isSubmitting READ isSubmitting NOTIFY isSubmittingChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
    // `error` says that the issue types or the field metadata did not load:
    // retryLoad() loads them again.
    Q_PROPERTY(bool canRetryLoad READ canRetryLoad NOTIFY errorChanged)
    Q_PROPERTY(CreateFieldMessages validationErrors READ validationMessages NOTIFY validationErrorsChanged)
    Q_PROPERTY(bool showsLoading READ showsLoading NOTIFY showsLoadingChanged)
    Q_PROPERTY(bool canCreate READ canCreate NOTIFY canCreateChanged)

public:
    struct Services
    {
        AbstractProjectService *projects = nullptr;
        AbstractFieldService *fields = nullptr;
        AbstractIssueService *issues = nullptr;
        AbstractAttachmentService *attachments = nullptr;
        AbstractUserService *users = nullptr;
        AbstractIssueCreator *creator = nullptr;
        AnalyticsClient *analytics = nullptr;
    };

    CreateIssueViewModel(QString projectKey, Services services, QObject *parent = nullptr);
    ~CreateIssueViewModel() override;

    const QString &projectKey() const { return m_projectKey; }
    const CreateFormState &form() const { return m_fields->state(); }

    // --- Issue types and metadata -----------------------------------------
    const QList<JiraIssueType> &issueTypes() const { return m_loader->issueTypes(); }
    const std::optional<JiraIssueType> &selectedIssueType() const { return m_selectedIssueType; }
    // Starts a metadata load for every present type, the same one included.
    void setSelectedIssueType(const std::optional<JiraIssueType> &type);
    const std::optional<CreateMetaResponse> &createMeta() const { return m_fields->createMeta(); }
    QList<CreateFieldInfo> additionalFields() const { return m_fields->additionalFields(); }
    std::optional<QString> epicLinkFieldId() const;
    bool hasValue(const QString &fieldId) const { return m_fields->hasValue(fieldId); }

    // --- Fixed rows --------------------------------------------------------
    void setSummary(const QString &summary) { m_fields->setSummary(summary); }
    void setDescription(const std::optional<ADFDocument> &description) { m_fields->setDescription(description); }
    void setSelectedPriority(const std::optional<AllowedValue> &priority) { m_fields->setSelectedPriority(priority); }
    void setSelectedAssignee(const std::optional<JiraUser> &user) { m_fields->setSelectedAssignee(user); }
    void setLabels(const QStringList &labels) { m_fields->setLabels(labels); }
    void setSelectedFixVersions(const QList<AllowedValue> &versions) { m_fields->setSelectedFixVersions(versions); }
    void setSelectedComponents(const QList<AllowedValue> &components) { m_fields->setSelectedComponents(components); }
    void setDueDate(const std::optional<QDate> &date) { m_fields->setDueDate(date); }
    void setSelectedParent(const std::optional<JiraIssue> &parent) { m_fields->setSelectedParent(parent); }

    // --- Extra rows (typed accessors; each edit refreshes only its row) ----
    void setTextValue(const QString &text, const QString &fieldId) { m_fields->setTextValue(text, fieldId); }
    void setDocumentText(const QString &text, const QString &fieldId) { m_fields->setDocumentText(text, fieldId); }
    void setNumberValue(std::optional<double> number, const QString &fieldId) { m_fields->setNumberValue(number, fieldId); }
    void setDateValue(std::optional<QDate> date, const QString &fieldId) { m_fields->setDateValue(date, fieldId); }
    void setSelectedOption(const std::optional<AllowedValue> &option, const QString &fieldId)
    {
        m_fields->setSelectedOption(option, fieldId);
    }
    void setSelectedOptions(const QList<AllowedValue> &options, const QString &fieldId)
    {
        m_fields->setSelectedOptions(options, fieldId);
    }
    void setLabelValues(const QStringList &labels, const QString &fieldId) { m_fields->setLabelValues(labels, fieldId); }
    void setUserValue(const std::optional<JiraUser> &user, const QString &fieldId) { m_fields->setUserValue(user, fieldId); }

    // --- Lists loaded on demand --------------------------------------------
    const QList<JiraUser> &assignableUsers() const { return m_loader->assignableUsers(); }
    const QList<JiraUser> &userSearchResults() const { return m_loader->userSearchResults(); }
    bool userSearchFailed() const { return m_loader->userSearchFailed(); }
    bool assignableUsersFailed() const { return m_loader->assignableUsersFailed(); }
    bool canRetryLoad() const { return m_loader->failedLoad() != CreateSheetLoader::FailedLoad::None; }
    const QList<JiraIssue> &parentCandidates() const { return m_loader->parentCandidates(); }
    const std::optional<JiraUser> &currentUser() const { return m_loader->currentUser(); }
    QStringList parentIssueTypeNames() const;

    // --- Attachments -------------------------------------------------------
    PendingAttachmentListModel *pendingAttachmentsModel() const { return m_pendingAttachments; }
    UploadStatus *uploadStatus() const { return m_uploadStatus; }

    // --- Status ------------------------------------------------------------
    bool isLoadingIssueTypes() const { return m_loader->isLoadingIssueTypes(); }
    bool isLoadingMeta() const { return m_loader->isLoadingMeta(); }
    bool isSubmitting() const { return m_isSubmitting; }
    std::optional<QString> error() const { return m_error; }
    const QMap<QString, QString> &validationErrors() const { return m_fields->validationErrors(); }
    // See CreateFormFields::fieldMessages.
    QMap<QString, QString> fieldMessages() const { return m_fields->fieldMessages(); }
    bool showsLoading() const;
    bool canCreate() const;

    void setOnIssueCreated(std::function<void(const JiraIssue &)> handler) { m_onIssueCreated = std::move(handler); }

    // --- Work that outlives the session ------------------------------------
    // The session ends with the sheet open: a form holding typed work goes
    // to the session's drafts.
    void keepFormForNextSession(SessionDrafts *drafts) const;
    // The form holds something the user typed or chose.
    Q_INVOKABLE bool hasTypedForm() const { return m_fields->hasTypedForm(); }
    // A form an earlier session kept for this project comes back: its issue
    // type is chosen once the types load, and its values go over that
    // type's defaults. Called before the sheet starts loading.
    void takeUpFormOfEarlierSession(SessionDrafts *drafts);
    static const QString formDraftSlot;
    // Called when the create request was sent but not confirmed: the issue
    // may exist, so whoever shows the board reads it again.
    void setOnCreateUnconfirmed(std::function<void()> handler) { m_onCreateUnconfirmed = std::move(handler); }
    // The chosen files that could not be uploaded to the created issue, and
    // the sentence that tells the user; read by the issue-created handler,
    // which hands them on to where the issue is shown.
    const QList<PendingAttachment> &failedUploads() const { return m_failedUploads; }
    const QString &failedUploadMessage() const { return m_failedUploadMessage; }
    // What to say about the created issue once the sheet has closed (empty
    // for a plain create): the issue found after an unconfirmed create.
    const QString &createdNotice() const { return m_createdNotice; }

    // --- Operations (never throw) ------------------------------------------
    QCoro::Task<void> loadIssueTypes();
    QCoro::Task<void> loadCreateMeta(QString issueTypeId);
    QCoro::Task<void> loadAssignableUsers();
    QCoro::Task<void> searchUsers(QString query);
    QCoro::Task<void> loadParentCandidates();
    bool validateForm();
    // The created issue as read back, or nothing when a step failed (the
    // message is in `error`). Sends the create request at most once per call
    // and never while another submission runs.
    QCoro::Task<std::optional<JiraIssue>> submit();

    // --- QML entry points ---------------------------------------------------
    Q_INVOKABLE void startLoadIssueTypes();
    Q_INVOKABLE void startLoadAssignableUsers();
    // Loads again what failed to load (the issue types or the metadata of
    // the chosen type); nothing when no load failed.
    Q_INVOKABLE void retryLoad();
    Q_INVOKABLE void startSearchUsers(const QString &query);
    Q_INVOKABLE void startLoadParentCandidates();
    // Emits submitFinished(created).
    Q_INVOKABLE void startSubmit();
    Q_INVOKABLE void chooseAssignee(const QString &accountId);
    Q_INVOKABLE void clearAssignee() { setSelectedAssignee(std::nullopt); }
    Q_INVOKABLE void chooseParent(const QString &key);
    Q_INVOKABLE void clearParent() { setSelectedParent(std::nullopt); }
    // The text of a text or paragraph field (stored as the field takes it).
    Q_INVOKABLE void setFieldText(const QString &fieldId, const QString &text) { m_fields->setFieldText(fieldId, text); }
    // A number, or null/undefined for none.
    Q_INVOKABLE void setFieldNumber(const QString &fieldId, const QVariant &number)
    {
        m_fields->setFieldNumber(fieldId, number);
    }
    // "yyyy-MM-dd", or "" for none.
    Q_INVOKABLE void setFieldDate(const QString &fieldId, const QString &date) { m_fields->setFieldDate(fieldId, date); }
    // "" for none.
    Q_INVOKABLE void setFieldOption(const QString &fieldId, const QString &optionId)
    {
        m_fields->setFieldOption(fieldId, optionId);
    }
    Q_INVOKABLE void setFieldOptions(const QString &fieldId, const QStringList &optionIds)
    {
        m_fields->setFieldOptions(fieldId, optionIds);
    }
    Q_INVOKABLE void setFieldLabels(const QString &fieldId, const QStringList &labels)
    {
        m_fields->setLabelValues(labels, fieldId);
    }
    // "" clears the field's user.
    Q_INVOKABLE void setFieldUser(const QString &fieldId, const QString &accountId);

    // QML forms of the properties.
    QList<OptionValue> issueTypeOptions() const;
    QString selectedIssueTypeId() const { return m_selectedIssueType ? m_selectedIssueType->id : QString(); }
    void setSelectedIssueTypeId(const QString &id);
    bool hasMetadata() const { return m_fields->createMeta().has_value(); }
    bool showsDescription() const;
    bool showsAssignee() const;
    bool showsLabels() const;
    bool showsDueDate() const;
    QList<OptionValue> priorityOptions() const;
    bool priorityRequired() const;
    QList<OptionValue> componentOptions() const;
    QList<OptionValue> fixVersionOptions() const;
    CreateFieldListModel *fieldsModel() const { return m_fieldsModel; }
    ADFDocumentBinding *descriptionContent() const { return m_descriptionContent; }
    const QString &summary() const { return m_fields->summary(); }
    QString descriptionText() const { return m_fields->descriptionText(); }
    void setDescriptionText(const QString &text) { m_fields->setDescriptionText(text); }
    QString selectedPriorityId() const { return m_fields->selectedPriorityId(); }
    void setSelectedPriorityId(const QString &id) { m_fields->setSelectedPriorityId(id); }
    UserValue selectedAssigneeValue() const { return UserValue::from(form().selectedAssignee); }
    const QStringList &labels() const { return m_fields->labels(); }
    QStringList selectedComponentIds() const { return m_fields->selectedComponentIds(); }
    void setSelectedComponentIds(const QStringList &ids) { m_fields->setSelectedComponentIds(ids); }
    QStringList selectedFixVersionIds() const { return m_fields->selectedFixVersionIds(); }
    void setSelectedFixVersionIds(const QStringList &ids) { m_fields->setSelectedFixVersionIds(ids); }
    QString dueDateText() const { return m_fields->dueDateText(); }
    void setDueDateText(const QString &text) { m_fields->setDueDateText(text); }
    OptionValue selectedParentOption() const { return m_fields->selectedParentOption(); }
    QList<UserValue> assignableUserValues() const { return UserValue::listFrom(m_loader->assignableUsers()); }
    bool isLoadingAssignableUsers() const { return m_loader->isLoadingAssignableUsers(); }
    const QString &userSearchQuery() const { return m_userSearchQuery; }
    void setUserSearchQuery(const QString &query);
    QList<UserValue> userSearchResultValues() const { return UserValue::listFrom(m_loader->userSearchResults()); }
    QList<OptionValue> parentCandidateOptions() const;
    bool isLoadingParents() const { return m_loader->isLoadingParents(); }
    QString errorText() const { return m_error.value_or(QString()); }
    CreateFieldMessages validationMessages() const { return {fieldMessages()}; }

signals:
    void issueTypesChanged();
    void selectedIssueTypeChanged();
    void createMetaChanged();
    void summaryChanged();
    void descriptionChanged();
    void selectedPriorityChanged();
    void selectedAssigneeChanged();
    void labelsChanged();
    void selectedComponentsChanged();
    void selectedFixVersionsChanged();
    void dueDateChanged();
    void selectedParentChanged();
    void additionalFieldValuesChanged();
    void assignableUsersChanged();
    void isLoadingAssignableUsersChanged();
    void assignableUsersFailedChanged();
    void userSearchQueryChanged();
    void userSearchResultsChanged();
    void userSearchFailedChanged();
    void parentCandidatesChanged();
    void isLoadingParentsChanged();
    void isLoadingIssueTypesChanged();
    void isLoadingMetaChanged();
    void isSubmittingChanged();
    void errorChanged();
    void validationErrorsChanged();
    void showsLoadingChanged();
    void canCreateChanged();
    // After startSubmit(): whether an issue was created (the sheet closes).
    void submitFinished(bool created);

private:
    // The form as a session keeps it.
    struct KeptForm
    {
        QString projectKey;
        QString issueTypeId;
        CreateFormState form;
    };
    void applyKeptForm();

    // The project's issue types are in: a form without a type takes the
    // kept form's type, else the first that is not a sub-task.
    void chooseLoadedIssueType();
    void setCreateMeta(const CreateMetaResponse &meta);
    // The metadata of the chosen type is in: it goes into the form with its
    // defaults, the reporter's included.
    QCoro::Task<void> applyCreateMeta(CreateMetaResponse meta);
    QCoro::Task<void> applyReporterDefault();
    void setIsSubmitting(bool submitting);
    void setError(const std::optional<QString> &error);
    // Shows `message` as the error of the failed load the loader names.
    void showLoadFailure(const QString &message);
    void updateDerived();
    // After an edit of the form: the messages of the fields are checked
    // again (a required value given clears its message), and the message at
    // the foot follows them; the server's refusal of the form goes once the
    // form changed.
    void revalidateEditedFields();
    void rememberUsers(const QList<JiraUser> &users);
    std::optional<JiraUser> knownUser(const QString &accountId) const;
    QCoro::Task<void> runSubmit();
    // After a create whose reply was lost, with the site searched for the
    // issue (or not): the issue it made, or nothing, with the form's
    // message set.
    std::optional<CreateIssueResponse>
    settleUnconfirmedCreate(const SettledChange<QList<JiraIssue>, CreateIssueResponse> &settled,
                            const QString &summary, const QString &issueTypeId);

    const QString m_projectKey;
    const Services m_services;
    std::optional<JiraIssueType> m_selectedIssueType;
    QString m_userSearchQuery;
    std::optional<KeptForm> m_keptForm;
    QHash<QString, JiraUser> m_knownUsers;
    bool m_isSubmitting = false;
    std::optional<QString> m_error;
    // What `m_error` reports: the form's own check, the server's refusal of
    // what the form held (a 400 reply), or anything else.
    enum class ErrorSource { Other, Validation, RefusedForm };
    ErrorSource m_errorSource = ErrorSource::Other;
    bool m_showsLoading = false;
    bool m_canCreate = false;
    std::function<void(const JiraIssue &)> m_onIssueCreated;
    std::function<void()> m_onCreateUnconfirmed;
    QList<PendingAttachment> m_failedUploads;
    QString m_failedUploadMessage;
    QString m_createdNotice;
    // What the form holds, its checks and the site's refusals of it.
    CreateFormFields *m_fields;
    CreateFieldListModel *m_fieldsModel;
    PendingAttachmentListModel *m_pendingAttachments;
    UploadStatus *m_uploadStatus;
    ADFDocumentBinding *m_descriptionContent;
    // Loads what the sheet offers: issue types, metadata, users, parents.
    CreateSheetLoader *m_loader;
};
