#include "detail/IssueDetailViewModel.h"

#include "services/SessionDrafts.h"

#include "richtext/ADFDocumentBinding.h"

#include "core/AnalyticsClient.h"
#include "detail/DetailLogging.h"
#include "detail/IssueFieldValues.h"
#include "services/SprintField.h"
#include "services/StoryPointsField.h"

#include <QPointer>

// The state and editing start of the detail panel; the loads of the issue,
// its comments and the option lists are in IssueDetailViewModelLoading.cpp;
// saves, status changes, removal, uploads and the user search in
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

// The records as the views read them.
template<class Out, class In>
QList<Out> detailList(const QList<In> &values)
{
    QList<Out> out;
    out.reserve(values.size());
    for (const In &value : values)
        out.append(Out::from(value));
    return out;
}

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
      m_attachmentService(attachmentService),
      m_analytics(analytics),
      m_clock([] { return QDateTime::currentDateTime(); })
{
    m_draftDueDate = m_clock().date();
    m_descriptionDraft = new ADFDocumentBinding(this);
    // The editor writes its edits into the binding; the draft follows.
    connect(m_descriptionDraft, &ADFDocumentBinding::documentChanged, this,
            [this] { setDraftDescription(m_descriptionDraft->document()); });
    m_noIssuePending = new PendingAttachmentListModel(this);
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
    m_issueData = issue ? DetailIssue::from(*issue, storyPoints(), sprint()) : DetailIssue();
    emit issueChanged();
    // The pickers offer the options of the shown issue's project; between
    // issues those of the last project stay for the next of the same.
    if (const std::optional<QString> project = projectKey())
        m_options->setProjectKey(project);
}

void IssueDetailViewModel::setComments(const QList<JiraComment> &comments)
{
    if (m_comments == comments)
        return;
    m_comments = comments;
    m_commentsData = detailList<DetailComment>(m_comments);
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

void IssueDetailViewModel::setCommentsFailed(bool value)
{
    assign(this, m_commentsFailed, value, &IssueDetailViewModel::commentsFailedToLoadChanged);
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

void IssueDetailViewModel::saveStarted()
{
    ++m_runningSaves;
    assign(this, m_isSaving, true, &IssueDetailViewModel::isSavingChanged);
}

void IssueDetailViewModel::saveEnded()
{
    if (m_runningSaves > 0)
        --m_runningSaves;
    assign(this, m_isSaving, m_runningSaves > 0, &IssueDetailViewModel::isSavingChanged);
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

void IssueDetailViewModel::setUserSearchQuery(const QString &query)
{
    assign(this, m_userSearchQuery, query, &IssueDetailViewModel::userSearchQueryChanged);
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

void IssueDetailViewModel::setAvailableIssueTypes(const QList<JiraIssueType> &types)
{
    assign(this, m_availableIssueTypes, types, &IssueDetailViewModel::availableIssueTypesChanged);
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

QList<DetailAttachment> IssueDetailViewModel::attachmentsData() const
{
    return detailList<DetailAttachment>(attachments());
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

QList<DetailUser> IssueDetailViewModel::assignableUsersData() const
{
    return detailList<DetailUser>(assignableUsers());
}

QList<DetailUser> IssueDetailViewModel::userSearchResultsData() const
{
    return detailList<DetailUser>(userSearchResults());
}

QList<DetailVersion> IssueDetailViewModel::availableVersionsData() const
{
    return detailList<DetailVersion>(availableVersions());
}

QList<DetailPriority> IssueDetailViewModel::availablePrioritiesData() const
{
    return detailList<DetailPriority>(availablePriorities());
}

QList<DetailIssueType> IssueDetailViewModel::availableIssueTypesData() const
{
    return detailList<DetailIssueType>(m_availableIssueTypes);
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
    if (!m_issue)
        return;
    // The draft of the field being left stays with this issue.
    keepEditedDraft();
    setEditingField(field);
    setSaveError(std::nullopt);
    if (hasDraft(field)) {
        std::optional<FieldDraft> kept;
        if (m_issueKey) {
            auto drafts = m_keptDrafts.find(*m_issueKey);
            if (drafts != m_keptDrafts.end() && drafts->contains(field)) {
                kept = drafts->take(field);
                emit keptDraftsChanged();
            }
        }
        applyDraft(field, kept ? *kept : draftFromIssue(field));
    }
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

// --- Drafts kept per issue and field -------------------------------------------------

bool IssueDetailViewModel::hasDraft(EditingField field)
{
    switch (field) {
    case EditingField::Summary:
    case EditingField::Description:
    case EditingField::Labels:
    case EditingField::FixVersions:
    case EditingField::StoryPoints:
    case EditingField::DueDate:
        return true;
    default:
        return false;
    }
}

IssueDetailViewModel::FieldDraft IssueDetailViewModel::draftFromIssue(EditingField field) const
{
    FieldDraft draft;
    if (!m_issue)
        return draft;
    const JiraIssueFields &fields = m_issue->fields();
    switch (field) {
    case EditingField::Summary:
        draft.summary = fields.summary;
        break;
    case EditingField::Description:
        draft.description = fields.description;
        // A description that cannot be read starts from the text found in it
        // (the panel asks first).
        if (!fields.description && fields.unreadableDescription && !fields.unreadableDescription->isEmpty())
            draft.description = ADFDocument::fromPlainText(*fields.unreadableDescription);
        break;
    case EditingField::Labels:
        draft.labels = fields.labels.value_or(QList<QString>());
        break;
    case EditingField::FixVersions:
        for (const JiraFixVersion &version : fields.fixVersions.value_or(QList<JiraFixVersion>()))
            draft.versionIds.append(version.id);
        break;
    case EditingField::StoryPoints:
        draft.storyPoints = IssueFieldValues::storyPointsDraft(storyPoints());
        break;
    case EditingField::DueDate: {
        const std::optional<QDate> date =
            fields.duedate ? IssueFieldValues::parseDueDate(*fields.duedate) : std::nullopt;
        draft.dueDate = date.value_or(m_clock().date());
        draft.hasDueDate = fields.duedate.has_value();
        break;
    }
    default:
        break;
    }
    return draft;
}

IssueDetailViewModel::FieldDraft IssueDetailViewModel::currentDraft(EditingField field) const
{
    FieldDraft draft;
    switch (field) {
    case EditingField::Summary:
        draft.summary = m_draftSummary;
        break;
    case EditingField::Description:
        draft.description = m_draftDescription;
        break;
    case EditingField::Labels:
        draft.labels = m_draftLabels;
        draft.labelInput = m_draftLabelInput;
        break;
    case EditingField::FixVersions:
        draft.versionIds = m_selectedVersionIds;
        break;
    case EditingField::StoryPoints:
        draft.storyPoints = m_draftStoryPoints;
        break;
    case EditingField::DueDate:
        draft.dueDate = m_draftDueDate;
        draft.hasDueDate = m_draftHasDueDate;
        break;
    default:
        break;
    }
    return draft;
}

void IssueDetailViewModel::applyDraft(EditingField field, const FieldDraft &draft)
{
    switch (field) {
    case EditingField::Summary:
        setDraftSummary(draft.summary);
        break;
    case EditingField::Description:
        setDraftDescription(draft.description);
        break;
    case EditingField::Labels:
        setDraftLabels(draft.labels);
        setDraftLabelInput(draft.labelInput);
        break;
    case EditingField::FixVersions:
        setSelectedVersionIds(draft.versionIds);
        break;
    case EditingField::StoryPoints:
        setDraftStoryPoints(draft.storyPoints);
        break;
    case EditingField::DueDate:
        setDraftDueDate(draft.dueDate);
        setDraftHasDueDate(draft.hasDueDate);
        break;
    default:
        break;
    }
}

void IssueDetailViewModel::keepEditedDraft()
{
    if (!m_issueKey || !m_issue || !m_editingField || !hasDraft(*m_editingField))
        return;
    const EditingField field = *m_editingField;
    const FieldDraft draft = currentDraft(field);
    QMap<EditingField, FieldDraft> &drafts = m_keptDrafts[*m_issueKey];
    if (draft != draftFromIssue(field))
        drafts.insert(field, draft);
    else
        drafts.remove(field);
    if (drafts.isEmpty())
        m_keptDrafts.remove(*m_issueKey);
    emit keptDraftsChanged();
}

void IssueDetailViewModel::keepOpenIssueWork()
{
    if (!m_issueKey)
        return;
    const QString key = *m_issueKey;
    keepEditedDraft();
    const bool draftKept = m_editingField && m_keptDrafts.value(key).contains(*m_editingField);
    // Left before a resumed edit was taken up (the issue was still loading):
    // the resume stays.
    if (m_editingField && hasDraft(*m_editingField) && (draftKept || m_saveError))
        m_resumeField.insert(key, *m_editingField);
    else if (m_issue)
        m_resumeField.remove(key);
    if (m_saveError)
        m_keptSaveErrors.insert(key, *m_saveError);
    else
        m_keptSaveErrors.remove(key);
}

void IssueDetailViewModel::restoreKeptWork(const QString &key)
{
    const QString error = m_keptSaveErrors.take(key);
    setSaveError(error.isEmpty() ? std::nullopt : std::optional<QString>(error));
    showPendingListOf(key);
    emit keptDraftsChanged();
}

void IssueDetailViewModel::resumeEditing(const QString &key)
{
    if (!isOpen(key) || !m_issue || m_editingField || !m_resumeField.contains(key))
        return;
    const EditingField field = m_resumeField.take(key);
    setEditingField(field);
    auto drafts = m_keptDrafts.find(key);
    if (drafts != m_keptDrafts.end() && drafts->contains(field)) {
        applyDraft(field, drafts->take(field));
        emit keptDraftsChanged();
    } else {
        applyDraft(field, draftFromIssue(field));
    }
    if (field == EditingField::FixVersions && availableVersions().isEmpty())
        loadVersions();
}

void IssueDetailViewModel::reportSaveError(const QString &key, const QString &message)
{
    if (isOpen(key))
        setSaveError(message);
    else
        m_keptSaveErrors.insert(key, message);
}

namespace {
const QString fieldDraftsSlot = QStringLiteral("detail.fields");
} // namespace

bool IssueDetailViewModel::hasUnsavedWork() const
{
    if (!m_keptDrafts.isEmpty())
        return true;
    return m_issue && m_editingField && hasDraft(*m_editingField)
           && currentDraft(*m_editingField) != draftFromIssue(*m_editingField);
}

void IssueDetailViewModel::keepWorkForNextSession()
{
    if (!m_sessionDrafts)
        return;
    keepOpenIssueWork();
    SessionWork work{m_issueKey.value_or(QString()), m_keptDrafts, m_resumeField};
    // Only what differs from the issue is work; a resume without a draft
    // (a save error) has nothing to bring back.
    for (auto it = work.resumeFields.begin(); it != work.resumeFields.end();) {
        if (work.drafts.value(it.key()).contains(it.value()))
            ++it;
        else
            it = work.resumeFields.erase(it);
    }
    if (work.drafts.isEmpty()) {
        m_sessionDrafts->setValue(fieldDraftsSlot, QVariant());
        return;
    }
    qCInfo(lcIssueDetailViewModel, "Keeping unsaved field drafts of %lld issue(s) for the next session",
           qlonglong(work.drafts.size()));
    m_sessionDrafts->setValue(fieldDraftsSlot, QVariant::fromValue(work));
}

QString IssueDetailViewModel::takeUpWorkOfEarlierSession()
{
    if (!m_sessionDrafts)
        return QString();
    const QVariant value = m_sessionDrafts->value(fieldDraftsSlot);
    if (value.metaType() != QMetaType::fromType<SessionWork>())
        return QString();
    m_sessionDrafts->setValue(fieldDraftsSlot, QVariant());
    const SessionWork work = value.value<SessionWork>();
    for (auto it = work.drafts.cbegin(); it != work.drafts.cend(); ++it) {
        QMap<EditingField, FieldDraft> &drafts = m_keptDrafts[it.key()];
        for (auto field = it->cbegin(); field != it->cend(); ++field) {
            if (!drafts.contains(field.key()))
                drafts.insert(field.key(), field.value());
        }
    }
    for (auto it = work.resumeFields.cbegin(); it != work.resumeFields.cend(); ++it) {
        if (!m_resumeField.contains(it.key()))
            m_resumeField.insert(it.key(), it.value());
    }
    emit keptDraftsChanged();
    // The issue on screen already: its edit opens again at once.
    if (m_issueKey && m_issue)
        resumeEditing(*m_issueKey);
    return work.openIssueKey;
}

QStringList IssueDetailViewModel::keptDraftFields() const
{
    QStringList names;
    if (!m_issueKey)
        return names;
    const QMap<EditingField, FieldDraft> drafts = m_keptDrafts.value(*m_issueKey);
    for (auto it = drafts.cbegin(); it != drafts.cend(); ++it)
        names.append(editingFieldName(it.key()));
    return names;
}

void IssueDetailViewModel::keepFailedUploads(const QString &key, const QList<PendingAttachment> &files,
                                             const QString &message)
{
    if (files.isEmpty())
        return;
    PendingAttachmentListModel *list = pendingListOf(key);
    list->setAttachments(list->attachments() + files);
    reportSaveError(key, message);
}
