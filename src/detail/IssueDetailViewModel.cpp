#include "detail/IssueDetailViewModel.h"

#include "services/SessionDrafts.h"

#include "core/AnalyticsClient.h"
#include "core/ChangeRule.h"
#include "detail/CommentComposer.h"
#include "detail/DetailList.h"
#include "detail/DetailLogging.h"
#include "detail/IssueFieldValues.h"
#include "services/SprintField.h"
#include "services/StoryPointsField.h"

#include <QPointer>

// The state and editing start of the detail panel; the loads of the issue
// (which IssueDetailLoader does) and the option lists are in
// IssueDetailViewModelLoading.cpp; removal, uploads and the user search in
// IssueDetailViewModelActions.cpp.

IssueDetailViewModel::IssueDetailViewModel(AbstractIssueService *issueService,
                                           AbstractCommentService *commentService,
                                           AbstractUserService *userService,
                                           AbstractAttachmentService *attachmentService,
                                           AbstractProjectService *projectService, AnalyticsClient *analytics,
                                           QObject *parent)
    : QObject(parent),
      m_issueService(issueService),
      m_attachmentService(attachmentService),
      m_analytics(analytics),
      m_clock([] { return QDateTime::currentDateTime(); })
{
    m_fieldEdits = new IssueFieldEdits(this, issueService, this);
    // The pending fields are those of the open issue.
    connect(this, &IssueDetailViewModel::issueKeyChanged, m_fieldEdits, &IssueFieldEdits::pendingFieldsChanged);
    m_commentThread = new IssueCommentThread(
        commentService, [this] { return m_issueKey; }, [this] { return m_issue.has_value(); }, this);
    // What a post on the open issue came to is the panel's message.
    m_commentThread->setMessageSink([this](const std::optional<QString> &message) { setError(message); });
    m_commentThread->setEventSink([this](AnalyticsEvent event) { sendEvent(event); });
    m_commentThread->setGoneSink([this](const QString &key) { markGone(key); });
    m_loader = new IssueDetailLoader(this, issueService, m_commentThread, this);
    connect(m_loader, &IssueDetailLoader::isLoadingIssueChanged, this, &IssueDetailViewModel::isLoadingIssueChanged);
    connect(m_loader, &IssueDetailLoader::goneChanged, this, [this](const QString &key) {
        if (isOpen(key))
            emit issueGoneChanged();
    });
    m_noIssuePending = new PendingAttachmentListModel(this);
    m_uploadStatus = new UploadStatus(this);
    m_pendingModel = m_noIssuePending;
    m_options = new ProjectOptions(projectService, userService, lcIssueDetailViewModel, this);
    connect(m_options, &ProjectOptions::assignableUsersChanged, this, &IssueDetailViewModel::assignableUsersChanged);
    connect(m_options, &ProjectOptions::isLoadingAssignableUsersChanged, this,
            &IssueDetailViewModel::isLoadingAssignableUsersChanged);
    connect(m_options, &ProjectOptions::assignableUsersFailedChanged, this,
            &IssueDetailViewModel::assignableUsersFailedChanged);
    connect(m_options, &ProjectOptions::userSearchResultsChanged, this, &IssueDetailViewModel::userSearchResultsChanged);
    connect(m_options, &ProjectOptions::userSearchFailedChanged, this, &IssueDetailViewModel::userSearchFailedChanged);
    connect(m_options, &ProjectOptions::versionsChanged, this, &IssueDetailViewModel::availableVersionsChanged);
    connect(m_options, &ProjectOptions::isLoadingVersionsChanged, this, &IssueDetailViewModel::isLoadingVersionsChanged);
    connect(m_options, &ProjectOptions::prioritiesChanged, this, &IssueDetailViewModel::availablePrioritiesChanged);
    connect(m_options, &ProjectOptions::isLoadingPrioritiesChanged, this,
            &IssueDetailViewModel::isLoadingPrioritiesChanged);
    // The types offered are of one project: another one's go with it.
    connect(m_options, &ProjectOptions::projectKeyChanged, this, [this] {
        m_issueTypesFor.reset();
        setAvailableIssueTypes({});
    });
    connect(m_options, &ProjectOptions::isLoadingIssueTypesChanged, this,
            &IssueDetailViewModel::isLoadingIssueTypesChanged);
}

IssueDetailViewModel::~IssueDetailViewModel() = default;

void IssueDetailViewModel::setSessionDrafts(SessionDrafts *drafts)
{
    m_sessionDrafts = drafts;
    m_commentThread->composer()->setSessionDrafts(drafts);
}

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

std::optional<QString> IssueDetailViewModel::siteFieldName(const QString &fieldKey) const
{
    if (!m_fieldDefinitionsSource)
        return std::nullopt;
    for (const JiraField &field : m_fieldDefinitionsSource()) {
        if (field.id == fieldKey && !field.name.isEmpty())
            return field.name;
    }
    return std::nullopt;
}

std::optional<double> IssueDetailViewModel::storyPoints() const
{
    if (!m_issue)
        return std::nullopt;
    return StoryPointsField::storyPoints(m_issue->fields(), storyPointsKey());
}

void IssueDetailViewModel::setBoardIssueSource(BoardIssueSource source)
{
    m_boardIssueSource = std::move(source);
    storyPointsSourcesChanged();
}

std::optional<JiraSprint> IssueDetailViewModel::sprint() const
{
    if (!m_issue)
        return std::nullopt;
    const std::optional<QString> key =
        m_fieldDefinitionsSource ? SprintField::resolveKey(m_fieldDefinitionsSource()) : std::nullopt;
    if (m_issue->fields().sprint || key)
        return SprintField::openSprint(m_issue->fields(), key);
    if (!m_boardIssueSource)
        return std::nullopt;
    const std::optional<JiraIssue> onBoard = m_boardIssueSource(m_issue->key());
    return onBoard ? SprintField::openSprint(onBoard->fields(), std::nullopt) : std::nullopt;
}

void IssueDetailViewModel::storyPointsSourcesChanged()
{
    if (!m_issue)
        return;
    DetailIssue data = DetailIssue::from(*m_issue, storyPoints(), sprint());
    assignChanged(this, m_issueData, data, &IssueDetailViewModel::issueChanged);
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
    m_issueData = issue ? DetailIssue::from(*issue, storyPoints(), sprint()) : DetailIssue();
    emit issueChanged();
    // The pickers offer the options of the shown issue's project; between
    // issues those of the last project stay for the next of the same.
    if (const std::optional<QString> project = projectKey())
        m_options->setProjectKey(project);
}

void IssueDetailViewModel::setError(const std::optional<QString> &value)
{
    assignChanged(this, m_error, value, &IssueDetailViewModel::errorChanged);
}

void IssueDetailViewModel::setIssueKey(const std::optional<QString> &value)
{
    const bool removing = isPerformingDestructiveAction();
    const bool archiving = isArchiving();
    const bool wasGone = issueGone();
    if (!assignChanged(this, m_issueKey, value, &IssueDetailViewModel::issueKeyChanged))
        return;
    if (removing != isPerformingDestructiveAction() || archiving != isArchiving())
        emit isPerformingDestructiveActionChanged();
    emit uploadErrorChanged();
    if (wasGone != issueGone())
        emit issueGoneChanged();
}

void IssueDetailViewModel::setUploadError(const QString &key, const QString &message)
{
    if (m_uploadErrors.value(key) == message)
        return;
    if (message.isEmpty())
        m_uploadErrors.remove(key);
    else
        m_uploadErrors.insert(key, message);
    if (isOpen(key))
        emit uploadErrorChanged();
}

QString IssueDetailViewModel::goneText() const
{
    if (!issueGone())
        return QString();
    return IssueDetailLoader::goneText(*m_issueKey);
}

void IssueDetailViewModel::markGone(const QString &key)
{
    m_loader->markGone(key);
}

void IssueDetailViewModel::setUserSearchQuery(const QString &query)
{
    assignChanged(this, m_userSearchQuery, query, &IssueDetailViewModel::userSearchQueryChanged);
}

void IssueDetailViewModel::setAvailableIssueTypes(const QList<JiraIssueType> &types)
{
    assignChanged(this, m_availableIssueTypes, types, &IssueDetailViewModel::availableIssueTypesChanged);
}

void IssueDetailViewModel::setAvailableTransitions(const QList<JiraTransition> &transitions)
{
    assignChanged(this, m_availableTransitions, transitions, &IssueDetailViewModel::availableTransitionsChanged);
}

void IssueDetailViewModel::setIsLoadingTransitions(bool value)
{
    assignChanged(this, m_isLoadingTransitions, value, &IssueDetailViewModel::isLoadingTransitionsChanged);
}

void IssueDetailViewModel::setPendingAttachments(const QList<PendingAttachment> &files)
{
    m_pendingModel->setAttachments(files);
}

PendingAttachmentListModel *IssueDetailViewModel::pendingListOf(const QString &key)
{
    PendingAttachmentListModel *&list = m_pendingLists[key];
    if (!list) {
        list = new PendingAttachmentListModel(this);
        PendingAttachmentListModel *made = list;
        connect(made, &PendingAttachmentListModel::attachmentsChanged, this, [this, made] {
            if (made == m_pendingModel)
                emit pendingAttachmentsChanged();
        });
    }
    return list;
}

void IssueDetailViewModel::showPendingListOf(const std::optional<QString> &key)
{
    PendingAttachmentListModel *next = key ? pendingListOf(*key) : m_noIssuePending;
    PendingAttachmentListModel *previous = m_pendingModel;
    if (next == previous)
        return;
    m_pendingModel = next;
    emit pendingAttachmentsModelChanged();
    emit pendingAttachmentsChanged();
    // An empty list left behind goes, unless files are still being read
    // into it: they stay with the issue they were chosen for.
    if (previous != m_noIssuePending && previous->count() == 0 && !previous->isReading()) {
        for (auto it = m_pendingLists.begin(); it != m_pendingLists.end(); ++it) {
            if (it.value() == previous) {
                m_pendingLists.erase(it);
                break;
            }
        }
        previous->deleteLater();
    }
}

void IssueDetailViewModel::setIsUploadingAttachments(bool value)
{
    assignChanged(this, m_isUploadingAttachments, value, &IssueDetailViewModel::isUploadingAttachmentsChanged);
}

void IssueDetailViewModel::removalStarted(const QString &key, bool archive)
{
    m_removals.insert(key, archive);
    emit cardChangeStarted(key);
    if (isOpen(key))
        emit isPerformingDestructiveActionChanged();
}

void IssueDetailViewModel::removalEnded(const QString &key)
{
    if (!m_removals.remove(key))
        return;
    emit cardChangeEnded(key);
    if (isOpen(key))
        emit isPerformingDestructiveActionChanged();
}

// --- QML forms ------------------------------------------------------------------

QList<JiraAttachment> IssueDetailViewModel::attachments() const
{
    if (!m_issue)
        return {};
    return m_issue->fields().attachment.value_or(QList<JiraAttachment>());
}

QList<DetailAttachment> IssueDetailViewModel::attachmentsData() const
{
    return detailList<DetailAttachment>(attachments());
}

QList<UserValue> IssueDetailViewModel::assignableUsersData() const
{
    return detailList<UserValue>(assignableUsers());
}

QList<UserValue> IssueDetailViewModel::userSearchResultsData() const
{
    return detailList<UserValue>(userSearchResults());
}

QList<DetailVersion> IssueDetailViewModel::availableVersionsData() const
{
    return detailList<DetailVersion>(availableVersions());
}

QList<OptionValue> IssueDetailViewModel::availablePrioritiesData() const
{
    return detailList<OptionValue>(availablePriorities());
}

QList<OptionValue> IssueDetailViewModel::availableIssueTypesData() const
{
    return detailList<OptionValue>(m_availableIssueTypes);
}

QList<DetailTransition> IssueDetailViewModel::availableTransitionsData() const
{
    return detailList<DetailTransition>(m_availableTransitions);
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

std::optional<std::pair<QString, bool>> IssueDetailViewModel::issueTypeKind() const
{
    const std::optional<QString> project = projectKey();
    if (!project)
        return std::nullopt;
    const bool subtask = m_issue->fields().issuetype && m_issue->fields().issuetype->subtask;
    return std::pair<QString, bool>(*project, subtask);
}

// --- Editing start ---------------------------------------------------------------

void IssueDetailViewModel::startEditing(EditingField field)
{
    // An issue the site no longer has offers nothing to change.
    if (!m_issue || issueGone())
        return;
    m_fieldEdits->startEditing(field);
    // The field's editor offers the options of the issue's project.
    switch (field) {
    case EditingField::Assignee:
        if (assignableUsers().isEmpty())
            loadAssignableUsers();
        break;
    case EditingField::FixVersions:
        if (availableVersions().isEmpty())
            loadVersions();
        break;
    case EditingField::Priority:
        if (availablePriorities().isEmpty())
            loadPriorities();
        break;
    case EditingField::IssueType:
        // A sub-task changes only to the project's sub-task types, any other issue only to
        // its project's standard types: the list follows the open issue's project and kind.
        if (m_issueTypesFor != issueTypeKind()) {
            m_issueTypesFor.reset();
            setAvailableIssueTypes({});
        }
        if (m_availableIssueTypes.isEmpty())
            loadIssueTypes();
        break;
    case EditingField::Status:
        setAvailableTransitions({});
        setIsLoadingTransitions(true);
        loadTransitions();
        break;
    default:
        break;
    }
}

void IssueDetailViewModel::versionsWanted()
{
    if (availableVersions().isEmpty())
        loadVersions();
}

void IssueDetailViewModel::announceChangedIssue(const JiraIssue &issue)
{
    if (m_onIssueUpdated)
        m_onIssueUpdated(issue);
}

QCoro::Task<std::optional<JiraIssue>> IssueDetailViewModel::fetchIssueAgain(QString key)
{
    return refreshIssue(std::move(key));
}

void IssueDetailViewModel::keepFailedUploads(const QString &key, const QList<PendingAttachment> &files,
                                             const QString &message)
{
    if (files.isEmpty())
        return;
    PendingAttachmentListModel *list = pendingListOf(key);
    list->setAttachments(list->attachments() + files);
    setUploadError(key, message);
}
