#include "detail/IssueDetailViewModel.h"

#include "core/AnalyticsClient.h"
#include "detail/DetailLogging.h"
#include "detail/IssueFieldValues.h"
#include "model/JsonCodec.h"
#include "services/AbstractAttachmentService.h"
#include "services/AbstractIssueService.h"
#include "services/AbstractUserService.h"
#include "services/ServiceSupport.h"

#include <QPointer>

// Saves, status and type changes, delete and archive, uploads and the user
// search of IssueDetailViewModel.

namespace {

QString describe(const std::exception &error)
{
    return ServiceSupport::describe(error);
}

const QString unknownError = QStringLiteral("Unknown error");

AnyCodableValue idObject(const QString &id)
{
    return AnyCodableValue::object({{QStringLiteral("id"), AnyCodableValue(id)}});
}

} // namespace

// --- Saves ------------------------------------------------------------------------

QCoro::Task<void> IssueDetailViewModel::saveField(QString fieldKey, AnyCodableValue value)
{
    if (!m_issueKey)
        co_return;
    auto task = saveFieldOn(*m_issueKey, fieldKey, value);
    co_await task;
}

QCoro::Task<void> IssueDetailViewModel::saveFieldOn(QString key, QString fieldKey, AnyCodableValue value)
{
    QPointer<IssueDetailViewModel> self(this);
    AbstractIssueService *service = m_issueService;
    setIsSaving(true);
    setSaveError(std::nullopt);

    std::optional<QString> failure;
    try {
        auto task = service->updateIssue(key, QMap<QString, AnyCodableValue>{{fieldKey, value}});
        co_await task;
    } catch (const std::exception &e) {
        failure = describe(e);
    } catch (...) {
        failure = unknownError;
    }
    if (!self)
        co_return;

    if (failure) {
        qCCritical(lcIssueDetailViewModel, "Failed to save field %s on %s: %s", qUtf8Printable(fieldKey),
                   qUtf8Printable(key), qUtf8Printable(*failure));
        setSaveError(QStringLiteral("Failed to save: ") + *failure);
        setIsSaving(false);
        co_return;
    }

    sendEvent(AnalyticsEvent::FieldEdited, {{QStringLiteral("field"), fieldKey}});
    if (isOpen(key))
        setEditingField(std::nullopt);
    auto refetch = refreshIssue(key);
    const std::optional<JiraIssue> fetched = co_await refetch;
    if (!self)
        co_return;
    // The owner hears of the saved issue: as fetched again, or as shown when
    // that fetch failed and it is still the open one.
    std::optional<JiraIssue> updated = fetched;
    if (!updated && isOpen(key))
        updated = m_issue;
    if (updated && m_onIssueUpdated)
        m_onIssueUpdated(*updated);
    setIsSaving(false);
}

QCoro::Task<void> IssueDetailViewModel::saveSummary()
{
    if (m_draftSummary.trimmed().isEmpty()) {
        setSaveError(tr("Summary cannot be empty"));
        co_return;
    }
    auto task = saveField(QStringLiteral("summary"), AnyCodableValue(m_draftSummary));
    co_await task;
}

QCoro::Task<void> IssueDetailViewModel::saveDescription()
{
    if (!m_draftDescription) {
        auto task = saveField(QStringLiteral("description"), AnyCodableValue(nullptr));
        co_await task;
        co_return;
    }
    std::optional<AnyCodableValue> value;
    try {
        value = AnyCodableValue::fromJsonValue(
            JsonDocumentIO::parse(encodeJson(*m_draftDescription)));
    } catch (const std::exception &) {
    }
    if (!value) {
        setSaveError(tr("Failed to encode description"));
        co_return;
    }
    auto task = saveField(QStringLiteral("description"), *value);
    co_await task;
}

QCoro::Task<void> IssueDetailViewModel::saveLabels()
{
    QList<AnyCodableValue> labels;
    for (const QString &label : std::as_const(m_draftLabels))
        labels.append(AnyCodableValue(label));
    auto task = saveField(QStringLiteral("labels"), AnyCodableValue(labels));
    co_await task;
}

QCoro::Task<void> IssueDetailViewModel::saveStoryPoints()
{
    std::optional<double> number;
    const bool blank = m_draftStoryPoints.trimmed().isEmpty();
    if (!blank) {
        number = IssueFieldValues::parseStoryPoints(m_draftStoryPoints);
        if (!number) {
            setSaveError(tr("Invalid number"));
            co_return;
        }
    }
    if (!m_issueKey)
        co_return;
    const std::optional<QString> fieldKey = storyPointsKey();
    if (!fieldKey) {
        qCCritical(lcIssueDetailViewModel, "No story points field is known for this site");
        setSaveError(tr("Failed to save: this site has no story points field."));
        co_return;
    }
    auto task = saveField(*fieldKey, number ? AnyCodableValue(*number) : AnyCodableValue(nullptr));
    co_await task;
}

QCoro::Task<void> IssueDetailViewModel::saveDueDate()
{
    const AnyCodableValue value = m_draftHasDueDate
        ? AnyCodableValue(IssueFieldValues::formatDueDate(m_draftDueDate))
        : AnyCodableValue(nullptr);
    auto task = saveField(QStringLiteral("duedate"), value);
    co_await task;
}

QCoro::Task<void> IssueDetailViewModel::saveFixVersions()
{
    auto task = saveField(QStringLiteral("fixVersions"), IssueFieldValues::fixVersionsPayload(m_selectedVersionIds));
    co_await task;
}

// --- Status and type ------------------------------------------------------------------

QCoro::Task<void> IssueDetailViewModel::loadTransitions()
{
    if (!m_issueKey) {
        setIsLoadingTransitions(false);
        co_return;
    }
    QPointer<IssueDetailViewModel> self(this);
    AbstractIssueService *service = m_issueService;
    const QString key = *m_issueKey;
    setIsLoadingTransitions(true);
    std::optional<QList<JiraTransition>> fetched;
    QString failure;
    try {
        auto task = service->fetchTransitions(key);
        fetched = co_await task;
    } catch (const std::exception &e) {
        failure = describe(e);
    } catch (...) {
        failure = unknownError;
    }
    if (!self || !isOpen(key))
        co_return;
    if (fetched) {
        setAvailableTransitions(*fetched);
    } else {
        setAvailableTransitions({});
        qCCritical(lcIssueDetailViewModel, "Failed to load transitions for %s: %s", qUtf8Printable(key),
                   qUtf8Printable(failure));
    }
    setIsLoadingTransitions(false);
}

QCoro::Task<void> IssueDetailViewModel::changeStatus(JiraTransition transition)
{
    if (!m_issueKey)
        co_return;
    QPointer<IssueDetailViewModel> self(this);
    AbstractIssueService *service = m_issueService;
    const QString key = *m_issueKey;
    setIsSaving(true);
    setSaveError(std::nullopt);
    std::optional<QString> failure;
    try {
        auto task = service->performTransition(key, transition.id);
        co_await task;
    } catch (const std::exception &e) {
        failure = describe(e);
    } catch (...) {
        failure = unknownError;
    }
    if (!self)
        co_return;
    if (failure) {
        qCCritical(lcIssueDetailViewModel, "Failed to change status of %s: %s", qUtf8Printable(key),
                   qUtf8Printable(*failure));
        setSaveError(QStringLiteral("Failed to change status: ") + *failure);
        setIsSaving(false);
        co_return;
    }
    qCInfo(lcIssueDetailViewModel, "Changed status of %s to '%s'", qUtf8Printable(key),
           qUtf8Printable(transition.to.name));
    sendEvent(AnalyticsEvent::StatusChanged, {{QStringLiteral("source"), QStringLiteral("detail_panel")}});
    if (isOpen(key))
        setEditingField(std::nullopt);
    auto refetch = refreshIssue(key);
    const std::optional<JiraIssue> fetched = co_await refetch;
    if (!self)
        co_return;
    std::optional<JiraIssue> updated = fetched;
    if (!updated && isOpen(key))
        updated = m_issue;
    if (updated && m_onIssueUpdated)
        m_onIssueUpdated(*updated);
    setIsSaving(false);
}

QCoro::Task<void> IssueDetailViewModel::changeIssueType(JiraIssueType issueType)
{
    if (m_issue && m_issue->fields().issuetype && m_issue->fields().issuetype->id == issueType.id) {
        setEditingField(std::nullopt);
        co_return;
    }
    auto task = saveField(QStringLiteral("issuetype"), idObject(issueType.id));
    co_await task;
}

// --- Delete and archive -------------------------------------------------------------------

QCoro::Task<bool> IssueDetailViewModel::deleteIssue()
{
    auto task = runRemoval(false);
    co_return co_await task;
}

QCoro::Task<bool> IssueDetailViewModel::archiveIssue()
{
    auto task = runRemoval(true);
    co_return co_await task;
}

QCoro::Task<bool> IssueDetailViewModel::runRemoval(bool archive)
{
    if (!m_issueKey)
        co_return false;
    QPointer<IssueDetailViewModel> self(this);
    AbstractIssueService *service = m_issueService;
    const QString key = *m_issueKey;
    setIsPerformingDestructiveAction(true);
    setSaveError(std::nullopt);
    std::optional<QString> failure;
    try {
        auto task = archive ? service->archiveIssue(key) : service->deleteIssue(key);
        co_await task;
    } catch (const std::exception &e) {
        failure = describe(e);
    } catch (...) {
        failure = unknownError;
    }
    if (!self)
        co_return !failure;
    if (failure) {
        if (archive) {
            qCCritical(lcIssueDetailViewModel, "Failed to archive issue %s: %s", qUtf8Printable(key),
                       qUtf8Printable(*failure));
            setSaveError(QStringLiteral("Failed to archive issue: ") + *failure);
        } else {
            qCCritical(lcIssueDetailViewModel, "Failed to delete issue %s: %s", qUtf8Printable(key),
                       qUtf8Printable(*failure));
            setSaveError(QStringLiteral("Failed to delete issue: ") + *failure);
        }
        setIsPerformingDestructiveAction(false);
        co_return false;
    }
    if (archive) {
        qCInfo(lcIssueDetailViewModel, "Archived issue %s", qUtf8Printable(key));
        sendEvent(AnalyticsEvent::IssueArchived);
    } else {
        qCInfo(lcIssueDetailViewModel, "Deleted issue %s", qUtf8Printable(key));
        sendEvent(AnalyticsEvent::IssueDeleted);
    }
    if (m_onIssueRemoved)
        m_onIssueRemoved(key);
    if (!self)
        co_return true;
    setIsPerformingDestructiveAction(false);
    co_return true;
}

// --- Uploads ------------------------------------------------------------------------------

QCoro::Task<void> IssueDetailViewModel::uploadPendingAttachments()
{
    if (!m_issueKey || m_pendingAttachments.isEmpty())
        co_return;
    QPointer<IssueDetailViewModel> self(this);
    AbstractAttachmentService *service = m_attachmentService;
    const QString key = *m_issueKey;
    setIsUploadingAttachments(true);
    setSaveError(std::nullopt);
    const QList<PendingAttachment> files = m_pendingAttachments;
    setPendingAttachments({});

    int uploaded = 0;
    for (const PendingAttachment &file : files) {
        std::optional<QString> failure;
        try {
            auto task = service->uploadAttachment(key, file.filename, file.data, file.mimeType);
            co_await task;
        } catch (const std::exception &e) {
            failure = describe(e);
        } catch (...) {
            failure = unknownError;
        }
        if (!self)
            co_return;
        if (failure) {
            qCCritical(lcIssueDetailViewModel, "Failed to upload attachment: %s", qUtf8Printable(*failure));
            setSaveError(QStringLiteral("Failed to upload ") + file.filename + QStringLiteral(": ") + *failure);
        } else {
            ++uploaded;
        }
    }
    setIsUploadingAttachments(false);
    if (uploaded > 0)
        sendEvent(AnalyticsEvent::AttachmentsUploaded, {{QStringLiteral("count"), uploaded}});
    auto refetch = refreshIssue(key);
    co_await refetch;
}

// --- User search ----------------------------------------------------------------------------

QCoro::Task<void> IssueDetailViewModel::searchUsers(QString query)
{
    // Only the newest search may fill the results: an older reply that
    // arrives late is dropped.
    const quint64 generation = ++m_userSearchGeneration;
    if (query.trimmed().isEmpty()) {
        setUserSearchResults({});
        co_return;
    }
    QPointer<IssueDetailViewModel> self(this);
    AbstractUserService *service = m_userService;
    std::optional<QList<JiraUser>> found;
    QString failure;
    try {
        auto task = service->searchUsers(query);
        found = co_await task;
    } catch (const std::exception &e) {
        failure = describe(e);
    } catch (...) {
        failure = unknownError;
    }
    if (!self)
        co_return;
    if (!found) {
        qCCritical(lcIssueDetailViewModel, "User search failed: %s", qUtf8Printable(failure));
        co_return;
    }
    if (generation != m_userSearchGeneration)
        co_return;
    setUserSearchResults(*found);
}
