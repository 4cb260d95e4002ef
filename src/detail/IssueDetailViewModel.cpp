#include "detail/IssueDetailViewModel.h"

#include "richtext/ADFDocumentBinding.h"

#include "core/AnalyticsClient.h"
#include "detail/DetailLogging.h"
#include "detail/IssueDetailVariants.h"
#include "detail/IssueFieldValues.h"
#include "services/AbstractCommentService.h"
#include "services/AbstractIssueService.h"
#include "services/AbstractProjectService.h"
#include "services/AbstractUserService.h"
#include "services/ServiceSupport.h"
#include "services/StoryPointsField.h"

#include <QPointer>

// The state, loading and editing start of the detail panel; saves, status
// changes, removal, uploads and the user search are in
// IssueDetailViewModelActions.cpp.

namespace {

template<class T, class Signal>
bool assign(IssueDetailViewModel *self, T &member, const T &value, Signal signal)
{
    if (member == value)
        return false;
    member = value;
    emit(self->*signal)();
    return true;
}

QString describe(const std::exception &error)
{
    return ServiceSupport::describe(error);
}

const QString unknownError = QStringLiteral("Unknown error");

} // namespace

IssueDetailViewModel::IssueDetailViewModel(AbstractIssueService *issueService,
                                           AbstractCommentService *commentService,
                                           AbstractUserService *userService,
                                           AbstractAttachmentService *attachmentService,
                                           AbstractProjectService *projectService, AnalyticsClient *analytics,
                                           QObject *parent)
    : QObject(parent),
      m_issueService(issueService),
      m_commentService(commentService),
      m_userService(userService),
      m_attachmentService(attachmentService),
      m_projectService(projectService),
      m_analytics(analytics),
      m_clock([] { return QDateTime::currentDateTime(); })
{
    m_draftDueDate = m_clock().date();
    m_descriptionDraft = new ADFDocumentBinding(this);
    // The editor writes its edits into the binding; the draft follows.
    connect(m_descriptionDraft, &ADFDocumentBinding::documentChanged, this,
            [this] { setDraftDescription(m_descriptionDraft->document()); });
}

IssueDetailViewModel::~IssueDetailViewModel() = default;

void IssueDetailViewModel::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

void IssueDetailViewModel::setStoryPointsSources(BoardConfigurationSource board, FieldDefinitionsSource fields)
{
    m_boardConfigurationSource = std::move(board);
    m_fieldDefinitionsSource = std::move(fields);
    storyPointsSourcesChanged();
}

std::optional<QString> IssueDetailViewModel::storyPointsKey() const
{
    if (!m_fieldDefinitionsSource)
        return std::nullopt;
    const std::optional<AgileBoardConfiguration> board =
        m_boardConfigurationSource ? m_boardConfigurationSource() : std::nullopt;
    return StoryPointsField::resolveKey(board, m_fieldDefinitionsSource());
}

std::optional<double> IssueDetailViewModel::storyPoints() const
{
    if (!m_issue)
        return std::nullopt;
    return StoryPointsField::storyPoints(m_issue->fields(), storyPointsKey());
}

void IssueDetailViewModel::storyPointsSourcesChanged()
{
    if (!m_issue)
        return;
    QVariantMap data = IssueDetailVariants::issue(*m_issue, storyPoints());
    if (data == m_issueData)
        return;
    m_issueData = data;
    emit issueChanged();
}

void IssueDetailViewModel::setOnIssueUpdated(std::function<void(const JiraIssue &)> callback)
{
    m_onIssueUpdated = std::move(callback);
}

void IssueDetailViewModel::setOnIssueRemoved(std::function<void(const QString &)> callback)
{
    m_onIssueRemoved = std::move(callback);
}

// --- Setters (the change rule) ------------------------------------------------

void IssueDetailViewModel::setIssue(const std::optional<JiraIssue> &issue)
{
    if (m_issue == issue)
        return;
    m_issue = issue;
    m_issueData = issue ? IssueDetailVariants::issue(*issue, storyPoints()) : QVariantMap();
    emit issueChanged();
}

void IssueDetailViewModel::setComments(const QList<JiraComment> &comments)
{
    if (m_comments == comments)
        return;
    m_comments = comments;
    m_commentsData = IssueDetailVariants::list(m_comments, &IssueDetailVariants::comment);
    emit commentsChanged();
}

void IssueDetailViewModel::setIsLoadingIssue(bool value)
{
    assign(this, m_isLoadingIssue, value, &IssueDetailViewModel::isLoadingIssueChanged);
}

void IssueDetailViewModel::setIsLoadingComments(bool value)
{
    assign(this, m_isLoadingComments, value, &IssueDetailViewModel::isLoadingCommentsChanged);
}

void IssueDetailViewModel::setError(const std::optional<QString> &value)
{
    assign(this, m_error, value, &IssueDetailViewModel::errorChanged);
}

void IssueDetailViewModel::setIssueKey(const std::optional<QString> &value)
{
    assign(this, m_issueKey, value, &IssueDetailViewModel::issueKeyChanged);
}

void IssueDetailViewModel::setEditingField(const std::optional<EditingField> &field)
{
    assign(this, m_editingField, field, &IssueDetailViewModel::editingFieldChanged);
}

void IssueDetailViewModel::setIsSaving(bool value)
{
    assign(this, m_isSaving, value, &IssueDetailViewModel::isSavingChanged);
}

void IssueDetailViewModel::setSaveError(const std::optional<QString> &message)
{
    assign(this, m_saveError, message, &IssueDetailViewModel::saveErrorChanged);
}

void IssueDetailViewModel::setSaveErrorText(const QString &text)
{
    setSaveError(text.isEmpty() ? std::nullopt : std::optional<QString>(text));
}

void IssueDetailViewModel::setDraftSummary(const QString &text)
{
    assign(this, m_draftSummary, text, &IssueDetailViewModel::draftSummaryChanged);
}

void IssueDetailViewModel::setDraftDescription(const std::optional<ADFDocument> &document)
{
    assign(this, m_draftDescription, document, &IssueDetailViewModel::draftDescriptionChanged);
    m_descriptionDraft->setDocument(m_draftDescription);
}

QString IssueDetailViewModel::draftDescriptionText() const
{
    return m_draftDescription ? m_draftDescription->plainText() : QString();
}

void IssueDetailViewModel::setDraftDescriptionText(const QString &plainText)
{
    if (plainText == draftDescriptionText())
        return;
    setDraftDescription(plainText.isEmpty() ? std::nullopt
                                            : std::optional<ADFDocument>(ADFDocument::fromPlainText(plainText)));
}

void IssueDetailViewModel::setDraftLabels(const QStringList &labels)
{
    assign(this, m_draftLabels, labels, &IssueDetailViewModel::draftLabelsChanged);
}

void IssueDetailViewModel::setDraftLabelInput(const QString &text)
{
    assign(this, m_draftLabelInput, text, &IssueDetailViewModel::draftLabelInputChanged);
}

void IssueDetailViewModel::setDraftStoryPoints(const QString &text)
{
    assign(this, m_draftStoryPoints, text, &IssueDetailViewModel::draftStoryPointsChanged);
}

void IssueDetailViewModel::setDraftDueDate(const QDate &date)
{
    assign(this, m_draftDueDate, date, &IssueDetailViewModel::draftDueDateChanged);
}

QString IssueDetailViewModel::draftDueDateText() const
{
    return IssueFieldValues::formatDueDate(m_draftDueDate);
}

void IssueDetailViewModel::setDraftDueDateText(const QString &text)
{
    if (const std::optional<QDate> date = IssueFieldValues::parseDueDate(text))
        setDraftDueDate(*date);
}

void IssueDetailViewModel::setDraftHasDueDate(bool value)
{
    assign(this, m_draftHasDueDate, value, &IssueDetailViewModel::draftHasDueDateChanged);
}

void IssueDetailViewModel::setAssignableUsers(const QList<JiraUser> &users)
{
    assign(this, m_assignableUsers, users, &IssueDetailViewModel::assignableUsersChanged);
}

void IssueDetailViewModel::setIsLoadingAssignableUsers(bool value)
{
    assign(this, m_isLoadingAssignableUsers, value, &IssueDetailViewModel::isLoadingAssignableUsersChanged);
}

void IssueDetailViewModel::setUserSearchResults(const QList<JiraUser> &users)
{
    assign(this, m_userSearchResults, users, &IssueDetailViewModel::userSearchResultsChanged);
}

void IssueDetailViewModel::setUserSearchQuery(const QString &query)
{
    assign(this, m_userSearchQuery, query, &IssueDetailViewModel::userSearchQueryChanged);
}

void IssueDetailViewModel::setAvailableVersions(const QList<JiraFixVersion> &versions)
{
    assign(this, m_availableVersions, versions, &IssueDetailViewModel::availableVersionsChanged);
}

void IssueDetailViewModel::setIsLoadingVersions(bool value)
{
    assign(this, m_isLoadingVersions, value, &IssueDetailViewModel::isLoadingVersionsChanged);
}

void IssueDetailViewModel::setSelectedVersionIds(const QStringList &ids)
{
    QStringList unique;
    unique.reserve(ids.size());
    for (const QString &id : ids) {
        if (!unique.contains(id))
            unique.append(id);
    }
    assign(this, m_selectedVersionIds, unique, &IssueDetailViewModel::selectedVersionIdsChanged);
}

void IssueDetailViewModel::setAvailablePriorities(const QList<JiraPriority> &priorities)
{
    assign(this, m_availablePriorities, priorities, &IssueDetailViewModel::availablePrioritiesChanged);
}

void IssueDetailViewModel::setIsLoadingPriorities(bool value)
{
    assign(this, m_isLoadingPriorities, value, &IssueDetailViewModel::isLoadingPrioritiesChanged);
}

void IssueDetailViewModel::setAvailableIssueTypes(const QList<JiraIssueType> &types)
{
    assign(this, m_availableIssueTypes, types, &IssueDetailViewModel::availableIssueTypesChanged);
}

void IssueDetailViewModel::setIsLoadingIssueTypes(bool value)
{
    assign(this, m_isLoadingIssueTypes, value, &IssueDetailViewModel::isLoadingIssueTypesChanged);
}

void IssueDetailViewModel::setAvailableTransitions(const QList<JiraTransition> &transitions)
{
    assign(this, m_availableTransitions, transitions, &IssueDetailViewModel::availableTransitionsChanged);
}

void IssueDetailViewModel::setIsLoadingTransitions(bool value)
{
    assign(this, m_isLoadingTransitions, value, &IssueDetailViewModel::isLoadingTransitionsChanged);
}

void IssueDetailViewModel::setPendingAttachments(const QList<PendingAttachment> &files)
{
    m_pendingAttachments = files;
    emit pendingAttachmentsChanged();
}

void IssueDetailViewModel::setIsUploadingAttachments(bool value)
{
    assign(this, m_isUploadingAttachments, value, &IssueDetailViewModel::isUploadingAttachmentsChanged);
}

void IssueDetailViewModel::setIsPerformingDestructiveAction(bool value)
{
    assign(this, m_isPerformingDestructiveAction, value,
           &IssueDetailViewModel::isPerformingDestructiveActionChanged);
}

// --- QML forms ------------------------------------------------------------------

QList<JiraAttachment> IssueDetailViewModel::attachments() const
{
    if (!m_issue)
        return {};
    return m_issue->fields().attachment.value_or(QList<JiraAttachment>());
}

QVariantList IssueDetailViewModel::attachmentsData() const
{
    return IssueDetailVariants::list(attachments(), &IssueDetailVariants::attachment);
}

QString IssueDetailViewModel::editingFieldName() const
{
    return m_editingField ? editingFieldName(*m_editingField) : QString();
}

QString IssueDetailViewModel::editingFieldName(EditingField field)
{
    switch (field) {
    case EditingField::Summary: return QStringLiteral("summary");
    case EditingField::Description: return QStringLiteral("description");
    case EditingField::Assignee: return QStringLiteral("assignee");
    case EditingField::Labels: return QStringLiteral("labels");
    case EditingField::FixVersions: return QStringLiteral("fixVersions");
    case EditingField::StoryPoints: return QStringLiteral("storyPoints");
    case EditingField::DueDate: return QStringLiteral("dueDate");
    case EditingField::Priority: return QStringLiteral("priority");
    case EditingField::IssueType: return QStringLiteral("issueType");
    case EditingField::Status: return QStringLiteral("status");
    }
    return QString();
}

std::optional<IssueDetailViewModel::EditingField> IssueDetailViewModel::editingFieldFromName(const QString &name)
{
    for (int i = int(EditingField::Summary); i <= int(EditingField::Status); ++i) {
        if (editingFieldName(EditingField(i)) == name)
            return EditingField(i);
    }
    return std::nullopt;
}

QVariantList IssueDetailViewModel::assignableUsersData() const
{
    return IssueDetailVariants::list(m_assignableUsers, &IssueDetailVariants::user);
}

QVariantList IssueDetailViewModel::userSearchResultsData() const
{
    return IssueDetailVariants::list(m_userSearchResults, &IssueDetailVariants::user);
}

QVariantList IssueDetailViewModel::availableVersionsData() const
{
    return IssueDetailVariants::list(m_availableVersions, &IssueDetailVariants::version);
}

QVariantList IssueDetailViewModel::availablePrioritiesData() const
{
    return IssueDetailVariants::list(m_availablePriorities, &IssueDetailVariants::priority);
}

QVariantList IssueDetailViewModel::availableIssueTypesData() const
{
    return IssueDetailVariants::list(m_availableIssueTypes, &IssueDetailVariants::issueType);
}

QVariantList IssueDetailViewModel::availableTransitionsData() const
{
    return IssueDetailVariants::list(m_availableTransitions, &IssueDetailVariants::transition);
}

QVariantList IssueDetailViewModel::pendingAttachmentsData() const
{
    return IssueDetailVariants::list(m_pendingAttachments, &IssueDetailVariants::pending);
}

void IssueDetailViewModel::sendEvent(AnalyticsEvent event, const QVariantMap &properties)
{
    if (m_analytics)
        m_analytics->capture(event, properties);
}

std::optional<QString> IssueDetailViewModel::projectKey() const
{
    if (!m_issue || !m_issue->fields().project)
        return std::nullopt;
    return m_issue->fields().project->key;
}

// --- Loading --------------------------------------------------------------------

QCoro::Task<void> IssueDetailViewModel::loadIssue(QString key)
{
    if (m_issueKey == key && m_issue) {
        qCDebug(lcIssueDetailViewModel, "Issue %s already loaded", qUtf8Printable(key));
        co_return;
    }
    setIssueKey(key);
    setIssue(std::nullopt);
    setComments({});
    setIsLoadingIssue(true);
    setError(std::nullopt);
    setEditingField(std::nullopt);
    setAvailableTransitions({});
    sendEvent(AnalyticsEvent::IssueOpened);
    auto both = fetchIssueAndComments(key);
    co_await both;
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
    std::optional<JiraIssue> fetched;
    std::optional<QString> failure;
    try {
        auto task = service->fetchIssue(key);
        fetched = co_await task;
    } catch (const std::exception &e) {
        failure = describe(e);
    } catch (...) {
        failure = unknownError;
    }
    if (!self)
        co_return fetched;
    if (!isOpen(key)) {
        qCDebug(lcIssueDetailViewModel, "Dropped the reply for %s: another issue is open", qUtf8Printable(key));
        co_return fetched;
    }
    if (fetched) {
        setIssue(fetched);
        qCInfo(lcIssueDetailViewModel, "Loaded issue: %s", qUtf8Printable(key));
    } else {
        setError(failure);
        qCCritical(lcIssueDetailViewModel, "Failed to load issue %s: %s", qUtf8Printable(key),
                   qUtf8Printable(failure.value_or(unknownError)));
    }
    setIsLoadingIssue(false);
    co_return fetched;
}

QCoro::Task<void> IssueDetailViewModel::loadComments(QString key)
{
    QPointer<IssueDetailViewModel> self(this);
    AbstractCommentService *service = m_commentService;
    if (!service)
        co_return;
    const quint64 generation = ++m_commentsGeneration;
    setIsLoadingComments(true);
    std::optional<QList<JiraComment>> fetched;
    QString failure;
    try {
        auto task = service->fetchComments(key);
        fetched = co_await task;
    } catch (const std::exception &e) {
        failure = describe(e);
    } catch (...) {
        failure = unknownError;
    }
    if (!self)
        co_return;
    // A later comment load owns the flag; a reply for another issue is dropped.
    const bool latest = generation == m_commentsGeneration;
    if (isOpen(key)) {
        if (fetched) {
            setComments(*fetched);
            qCInfo(lcIssueDetailViewModel, "Loaded %lld comments for %s", qint64(fetched->size()),
                   qUtf8Printable(key));
        } else {
            qCCritical(lcIssueDetailViewModel, "Failed to load comments for %s: %s", qUtf8Printable(key),
                       qUtf8Printable(failure));
        }
    }
    if (latest)
        setIsLoadingComments(false);
}

QCoro::Task<bool> IssueDetailViewModel::addComment(ADFDocument document)
{
    if (!m_issueKey) {
        qCCritical(lcIssueDetailViewModel, "Cannot add comment: no issue loaded");
        co_return false;
    }
    QPointer<IssueDetailViewModel> self(this);
    AbstractCommentService *service = m_commentService;
    const QString key = *m_issueKey;
    setError(std::nullopt);
    std::optional<JiraComment> added;
    QString failure;
    try {
        auto task = service->addComment(key, document);
        added = co_await task;
    } catch (const std::exception &e) {
        failure = describe(e);
    } catch (...) {
        failure = unknownError;
    }
    if (!self)
        co_return added.has_value();
    if (added) {
        qCInfo(lcIssueDetailViewModel, "Added comment %s to %s", qUtf8Printable(added->id), qUtf8Printable(key));
        sendEvent(AnalyticsEvent::CommentAdded);
        // The comment belongs to the issue it was posted on; another open
        // issue's list does not get it.
        if (isOpen(key)) {
            QList<JiraComment> comments = m_comments;
            comments.append(*added);
            setComments(comments);
        }
        co_return true;
    }
    qCCritical(lcIssueDetailViewModel, "Failed to add comment to %s: %s", qUtf8Printable(key),
               qUtf8Printable(failure));
    if (isOpen(key))
        setError(QStringLiteral("Failed to add comment: ") + failure);
    co_return false;
}

// --- Editing start and option lists -------------------------------------------

void IssueDetailViewModel::startEditing(EditingField field)
{
    if (!m_issue)
        return;
    setEditingField(field);
    setSaveError(std::nullopt);
    const JiraIssueFields &fields = m_issue->fields();
    switch (field) {
    case EditingField::Summary:
        setDraftSummary(fields.summary);
        break;
    case EditingField::Description:
        setDraftDescription(fields.description);
        break;
    case EditingField::Assignee:
        if (m_assignableUsers.isEmpty())
            loadAssignableUsers();
        break;
    case EditingField::Labels:
        setDraftLabels(fields.labels.value_or(QList<QString>()));
        setDraftLabelInput(QString());
        break;
    case EditingField::FixVersions: {
        QStringList ids;
        for (const JiraFixVersion &version : fields.fixVersions.value_or(QList<JiraFixVersion>()))
            ids.append(version.id);
        setSelectedVersionIds(ids);
        if (m_availableVersions.isEmpty())
            loadVersions();
        break;
    }
    case EditingField::StoryPoints:
        setDraftStoryPoints(IssueFieldValues::storyPointsDraft(storyPoints()));
        break;
    case EditingField::DueDate:
        if (fields.duedate) {
            const std::optional<QDate> date = IssueFieldValues::parseDueDate(*fields.duedate);
            setDraftDueDate(date.value_or(m_clock().date()));
            setDraftHasDueDate(true);
        } else {
            setDraftDueDate(m_clock().date());
            setDraftHasDueDate(false);
        }
        break;
    case EditingField::Priority:
        if (m_availablePriorities.isEmpty())
            loadPriorities();
        break;
    case EditingField::IssueType:
        if (m_availableIssueTypes.isEmpty())
            loadIssueTypes();
        break;
    case EditingField::Status:
        setAvailableTransitions({});
        setIsLoadingTransitions(true);
        loadTransitions();
        break;
    }
}

QCoro::Task<void> IssueDetailViewModel::loadAssignableUsers()
{
    const std::optional<QString> project = projectKey();
    if (!project)
        co_return;
    QPointer<IssueDetailViewModel> self(this);
    AbstractUserService *service = m_userService;
    setIsLoadingAssignableUsers(true);
    try {
        auto task = service->fetchAssignableUsers(*project);
        const QList<JiraUser> users = co_await task;
        if (!self)
            co_return;
        setAssignableUsers(users);
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        qCCritical(lcIssueDetailViewModel, "Failed to load assignable users: %s", qUtf8Printable(describe(e)));
    } catch (...) {
        if (!self)
            co_return;
        qCCritical(lcIssueDetailViewModel, "Failed to load assignable users: %s", qUtf8Printable(unknownError));
    }
    setIsLoadingAssignableUsers(false);
}

QCoro::Task<void> IssueDetailViewModel::loadVersions()
{
    const std::optional<QString> project = projectKey();
    if (!project)
        co_return;
    QPointer<IssueDetailViewModel> self(this);
    AbstractProjectService *service = m_projectService;
    setIsLoadingVersions(true);
    try {
        auto task = service->fetchVersions(*project);
        const QList<JiraFixVersion> versions = co_await task;
        if (!self)
            co_return;
        setAvailableVersions(versions);
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        qCCritical(lcIssueDetailViewModel, "Failed to load versions: %s", qUtf8Printable(describe(e)));
    } catch (...) {
        if (!self)
            co_return;
        qCCritical(lcIssueDetailViewModel, "Failed to load versions: %s", qUtf8Printable(unknownError));
    }
    setIsLoadingVersions(false);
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
    QPointer<IssueDetailViewModel> self(this);
    AbstractProjectService *service = m_projectService;
    setIsLoadingPriorities(true);
    try {
        auto task = service->fetchPriorities();
        const QList<JiraPriority> priorities = co_await task;
        if (!self)
            co_return;
        setAvailablePriorities(priorities);
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        qCCritical(lcIssueDetailViewModel, "Failed to load priorities: %s", qUtf8Printable(describe(e)));
    } catch (...) {
        if (!self)
            co_return;
        qCCritical(lcIssueDetailViewModel, "Failed to load priorities: %s", qUtf8Printable(unknownError));
    }
    setIsLoadingPriorities(false);
}

QCoro::Task<void> IssueDetailViewModel::loadIssueTypes()
{
    const std::optional<QString> project = projectKey();
    if (!project)
        co_return;
    QPointer<IssueDetailViewModel> self(this);
    AbstractProjectService *service = m_projectService;
    setIsLoadingIssueTypes(true);
    try {
        auto task = service->fetchProject(*project);
        const JiraProject fetched = co_await task;
        if (!self)
            co_return;
        // Types of the same kind as the issue shown now.
        const bool wantSubtask = m_issue && m_issue->fields().issuetype && m_issue->fields().issuetype->subtask;
        QList<JiraIssueType> kept;
        for (const JiraIssueType &type : fetched.issueTypes.value_or(QList<JiraIssueType>())) {
            if (type.subtask == wantSubtask)
                kept.append(type);
        }
        setAvailableIssueTypes(kept);
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        qCCritical(lcIssueDetailViewModel, "Failed to load issue types: %s", qUtf8Printable(describe(e)));
    } catch (...) {
        if (!self)
            co_return;
        qCCritical(lcIssueDetailViewModel, "Failed to load issue types: %s", qUtf8Printable(unknownError));
    }
    setIsLoadingIssueTypes(false);
}
