#include "detail/IssueDetailViewModel.h"

#include "api/APIError.h"
#include "core/AnalyticsClient.h"
#include "detail/DetailLogging.h"
#include "detail/IssueFieldValues.h"
#include "model/JsonCodec.h"
#include "services/AbstractAttachmentService.h"
#include "services/AbstractIssueService.h"
#include "services/Attempt.h"
#include "services/UnconfirmedUploads.h"

#include <QPointer>

// Saves, status and type changes, delete and archive, uploads and the user
// search of IssueDetailViewModel.

namespace {

AnyCodableValue objectWithId(const QString &id)
{
    return AnyCodableValue::object({{QStringLiteral("id"), AnyCodableValue(id)}});
}

// Did the site answer 404 (the issue is not there)?
bool answeredNotFound(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const APIError &apiError) {
        return apiError.kind() == APIError::Kind::NotFound;
    } catch (...) {
    }
    return false;
}

// An issue read as the site shows an archived one: with the date it was archived.
bool readAsArchived(const JiraIssue &issue)
{
    const AdditionalFieldMap &fields = issue.fields().additionalFields;
    return fields.contains(QStringLiteral("archiveddate")) && !fields.value(QStringLiteral("archiveddate")).isNull();
}

} // namespace

// --- Saves ------------------------------------------------------------------------

QCoro::Task<void> IssueDetailViewModel::saveField(QString fieldKey, AnyCodableValue value)
{
    if (!m_issueKey)
        co_return;
    auto task = saveFieldOn(*m_issueKey, fieldKey, value, fieldOfKey(fieldKey, storyPointsKey()));
    co_await task;
}

std::optional<IssueDetailViewModel::EditingField>
IssueDetailViewModel::fieldOfKey(const QString &fieldKey, const std::optional<QString> &storyPointsKey)
{
    static const QHash<QString, EditingField> fields{
        {QStringLiteral("summary"), EditingField::Summary},
        {QStringLiteral("description"), EditingField::Description},
        {QStringLiteral("assignee"), EditingField::Assignee},
        {QStringLiteral("labels"), EditingField::Labels},
        {QStringLiteral("fixVersions"), EditingField::FixVersions},
        {QStringLiteral("duedate"), EditingField::DueDate},
        {QStringLiteral("priority"), EditingField::Priority},
        {QStringLiteral("issuetype"), EditingField::IssueType},
    };
    if (const auto it = fields.constFind(fieldKey); it != fields.cend())
        return *it;
    if (storyPointsKey && *storyPointsKey == fieldKey)
        return EditingField::StoryPoints;
    return std::nullopt;
}

QCoro::Task<void> IssueDetailViewModel::saveFieldOn(QString key, QString fieldKey, AnyCodableValue value,
                                                    std::optional<EditingField> field)
{
    QPointer<IssueDetailViewModel> self(this);
    AbstractIssueService *service = m_issueService;
    saveStarted();
    setSaveError(std::nullopt);

    auto saving = attempt<void>([service, key, fieldKey, value] {
        return service->updateIssue(key, QMap<QString, AnyCodableValue>{{fieldKey, value}});
    });
    const Attempt<void> saved = co_await saving;
    if (!self)
        co_return;

    if (!saved.succeeded()) {
        qCCritical(lcIssueDetailViewModel, "Failed to save field %s on %s: %s", qUtf8Printable(fieldKey),
                   qUtf8Printable(key), qUtf8Printable(saved.failure));
        reportSaveError(key, tr("Failed to save: %1").arg(saved.failure));
        saveEnded();
        co_return;
    }

    sendEvent(AnalyticsEvent::FieldEdited, {{QStringLiteral("field"), fieldKey}});
    auto finishing = finishSave(key, field);
    co_await finishing;
}

QCoro::Task<void> IssueDetailViewModel::finishSave(QString key, std::optional<EditingField> field)
{
    QPointer<IssueDetailViewModel> self(this);
    // The saved value is the issue's now: a draft of it kept meanwhile (the
    // user went on to another field or issue during the save) is done with.
    // Another field the user went on to edit stays in edit mode.
    if (field) {
        auto kept = m_keptDrafts.find(key);
        if (kept != m_keptDrafts.end() && kept->remove(*field) > 0)
            emit keptDraftsChanged();
        if (const auto resume = m_resumeField.constFind(key); resume != m_resumeField.cend() && *resume == *field)
            m_resumeField.erase(resume);
    }
    if (isOpen(key) && (!field || m_editingField == field))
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
    saveEnded();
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
    // Jira's description could not be read here: what the draft started from
    // is only the text found in it, and saving that untouched would replace
    // the description (or erase it) with nothing the user wrote.
    if (m_issue && m_issue->fields().unreadableDescription
        && m_draftDescription == draftFromIssue(EditingField::Description).description) {
        qCInfo(lcIssueDetailViewModel, "Description of %s left as it is on Jira: nothing was changed",
               qUtf8Printable(m_issue->key()));
        if (m_editingField == EditingField::Description)
            setEditingField(std::nullopt);
        co_return;
    }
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
    auto fetching = attempt<QList<JiraTransition>>([service, key] { return service->fetchTransitions(key); });
    const Attempt<QList<JiraTransition>> fetched = co_await fetching;
    if (!self || !isOpen(key))
        co_return;
    if (fetched.succeeded()) {
        setAvailableTransitions(*fetched.value);
    } else {
        setAvailableTransitions({});
        qCCritical(lcIssueDetailViewModel, "Failed to load transitions for %s: %s", qUtf8Printable(key),
                   qUtf8Printable(fetched.failure));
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
    saveStarted();
    setSaveError(std::nullopt);
    auto changing = attempt<void>([service, key, id = transition.id] { return service->performTransition(key, id); });
    const Attempt<void> changed = co_await changing;
    if (!self)
        co_return;
    if (!changed.succeeded()) {
        qCCritical(lcIssueDetailViewModel, "Failed to change status of %s: %s", qUtf8Printable(key),
                   qUtf8Printable(changed.failure));
        reportSaveError(key, tr("Failed to change status: %1").arg(changed.failure));
        saveEnded();
        co_return;
    }
    qCInfo(lcIssueDetailViewModel, "Changed status of %s to '%s'", qUtf8Printable(key),
           qUtf8Printable(transition.to.name));
    sendEvent(AnalyticsEvent::StatusChanged, {{QStringLiteral("source"), QStringLiteral("detail_panel")}});
    auto finishing = finishSave(key, EditingField::Status);
    co_await finishing;
}

QCoro::Task<void> IssueDetailViewModel::changeIssueType(JiraIssueType issueType)
{
    if (m_issue && m_issue->fields().issuetype && m_issue->fields().issuetype->id == issueType.id) {
        setEditingField(std::nullopt);
        co_return;
    }
    auto task = saveField(QStringLiteral("issuetype"), objectWithId(issueType.id));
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
    auto removing = attempt<void>(
        [service, key, archive] { return archive ? service->archiveIssue(key) : service->deleteIssue(key); });
    const Attempt<void> removed = co_await removing;
    if (!self)
        co_return removed.succeeded();
    if (!removed.succeeded() && !archive) {
        auto settling = settleFailedDelete(key, removed.failure, removed.error);
        co_return co_await settling;
    }
    if (!removed.succeeded() && APIError::isOutcomeUnknown(removed.error)) {
        auto settling = settleUnconfirmedRemoval(key, true, removed.failure);
        co_return co_await settling;
    }
    if (!removed.succeeded()) {
        qCCritical(lcIssueDetailViewModel, "Failed to archive issue %s: %s", qUtf8Printable(key),
                   qUtf8Printable(removed.failure));
        reportSaveError(key, tr("Failed to archive issue: %1").arg(removed.failure));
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

QCoro::Task<bool> IssueDetailViewModel::settleFailedDelete(QString key, QString failure, std::exception_ptr error)
{
    QPointer<IssueDetailViewModel> self(this);
    if (answeredNotFound(error)) {
        // Someone else deleted it first: nothing failed, and the card goes.
        qCInfo(lcIssueDetailViewModel, "Issue %s was already deleted", qUtf8Printable(key));
        emit removalNotice(tr("%1 was already deleted.").arg(key));
        if (!self)
            co_return true;
        if (m_onIssueRemoved)
            m_onIssueRemoved(key);
        if (self)
            setIsPerformingDestructiveAction(false);
        co_return true;
    }
    if (!APIError::isOutcomeUnknown(error)) {
        qCCritical(lcIssueDetailViewModel, "Failed to delete issue %s: %s", qUtf8Printable(key),
                   qUtf8Printable(failure));
        reportSaveError(key, tr("Failed to delete issue: %1").arg(failure));
        setIsPerformingDestructiveAction(false);
        co_return false;
    }

    auto settling = settleUnconfirmedRemoval(key, false, failure);
    co_return co_await settling;
}

QCoro::Task<bool> IssueDetailViewModel::settleUnconfirmedRemoval(QString key, bool archive, QString failure)
{
    // The change may have gone through: the site decides, never a second request.
    QPointer<IssueDetailViewModel> self(this);
    const char *change = archive ? "archive" : "delete";
    qCWarning(lcIssueDetailViewModel, "The %s of %s was not confirmed (%s); reading the issue again", change,
              qUtf8Printable(key), qUtf8Printable(failure));
    AbstractIssueService *service = m_issueService;
    auto reading = attempt<JiraIssue>([service, key] { return service->fetchIssue(key); });
    const Attempt<JiraIssue> read = co_await reading;
    // Deleted or archived, the site no longer hands the issue out; an
    // archived issue that it does show carries the date it was archived.
    const bool gone = (!read.succeeded() && answeredNotFound(read.error))
                      || (archive && read.succeeded() && readAsArchived(*read.value));
    if (!self)
        co_return gone;
    if (gone) {
        if (archive) {
            qCInfo(lcIssueDetailViewModel, "Archived issue %s (the site no longer shows it)", qUtf8Printable(key));
            sendEvent(AnalyticsEvent::IssueArchived);
        } else {
            qCInfo(lcIssueDetailViewModel, "Deleted issue %s (the site no longer has it)", qUtf8Printable(key));
            sendEvent(AnalyticsEvent::IssueDeleted);
        }
        if (m_onIssueRemoved)
            m_onIssueRemoved(key);
        if (self)
            setIsPerformingDestructiveAction(false);
        co_return true;
    }
    if (read.succeeded()) {
        qCCritical(lcIssueDetailViewModel, "The %s of %s was not confirmed and the issue is still there", change,
                   qUtf8Printable(key));
        reportSaveError(key, archive ? tr("The archive of %1 may not have gone through: the server did not confirm it "
                                          "and the issue is still there.")
                                           .arg(key)
                                     : tr("The delete of %1 may not have gone through: the server did not confirm it "
                                          "and the issue is still there.")
                                           .arg(key));
    } else {
        qCCritical(lcIssueDetailViewModel, "Could not re-read %s after an unconfirmed %s: %s", qUtf8Printable(key),
                   change, qUtf8Printable(read.failure));
        reportSaveError(key, archive ? tr("The server did not confirm the archive of %1 and Tavolin could not re-read "
                                          "it, so refresh the board before you archive it again.")
                                           .arg(key)
                                     : tr("The server did not confirm the delete of %1 and Tavolin could not re-read "
                                          "it, so refresh the board before you delete it again.")
                                           .arg(key));
    }
    setIsPerformingDestructiveAction(false);
    co_return false;
}

// --- Uploads ------------------------------------------------------------------------------

QCoro::Task<void> IssueDetailViewModel::uploadPendingAttachments()
{
    if (!m_issueKey || pendingAttachments().isEmpty())
        co_return;
    QPointer<IssueDetailViewModel> self(this);
    AbstractAttachmentService *service = m_attachmentService;
    const QString key = *m_issueKey;
    setIsUploadingAttachments(true);
    setSaveError(std::nullopt);
    const QList<PendingAttachment> files = pendingAttachments();
    setPendingAttachments({});
    // The attachments the issue has, and those confirmed below: a file whose
    // upload was not confirmed is looked for among the others.
    QSet<QString> knownIds;
    for (const JiraAttachment &attachment : attachments())
        knownIds.insert(attachment.id);

    int uploaded = 0;
    QList<PendingAttachment> failed;
    QList<PendingAttachment> unconfirmed;
    for (const PendingAttachment &file : files) {
        auto uploading = attempt<JiraAttachment>(
            [service, key, file] { return service->uploadAttachment(key, file.filename, file.data, file.mimeType); });
        const Attempt<JiraAttachment> sent = co_await uploading;
        if (!self)
            co_return;
        if (sent.succeeded()) {
            ++uploaded;
            knownIds.insert(sent.value->id);
        } else if (APIError::isOutcomeUnknown(sent.error)) {
            // It may be on the site: never sent again on a guess.
            qCWarning(lcIssueDetailViewModel, "The upload of %s to %s was not confirmed: %s",
                      qUtf8Printable(file.filename), qUtf8Printable(key), qUtf8Printable(sent.failure));
            unconfirmed.append(file);
        } else {
            qCCritical(lcIssueDetailViewModel, "Failed to upload attachment: %s", qUtf8Printable(sent.failure));
            failed.append(file);
            reportSaveError(key, tr("Failed to upload %1: %2").arg(file.filename, sent.failure));
        }
    }
    // A file that did not go up stays pending (ahead of any chosen since), so
    // that Upload can be pressed again; it stays with the issue it was for.
    if (!failed.isEmpty()) {
        PendingAttachmentListModel *list = pendingListOf(key);
        list->setAttachments(failed + list->attachments());
    }
    if (unconfirmed.isEmpty()) {
        setIsUploadingAttachments(false);
        if (uploaded > 0)
            sendEvent(AnalyticsEvent::AttachmentsUploaded, {{QStringLiteral("count"), uploaded}});
        auto refetch = refreshIssue(key);
        co_await refetch;
        co_return;
    }

    // The issue read again settles the unconfirmed files, while Upload
    // stays off: those found on the site are uploaded, the others go back
    // to the pending list.
    auto refetch = refreshIssue(key);
    const std::optional<JiraIssue> reread = co_await refetch;
    if (!self)
        co_return;
    const QList<PendingAttachment> unsettled =
        reread ? UnconfirmedUploads::notOnSite(unconfirmed, reread->fields().attachment.value_or(QList<JiraAttachment>()),
                                               knownIds)
               : unconfirmed;
    uploaded += int(unconfirmed.size() - unsettled.size());
    qCInfo(lcIssueDetailViewModel, "Re-read %s after unconfirmed uploads: %lld of %lld found", qUtf8Printable(key),
           static_cast<long long>(unconfirmed.size() - unsettled.size()), static_cast<long long>(unconfirmed.size()));
    if (!unsettled.isEmpty()) {
        PendingAttachmentListModel *list = pendingListOf(key);
        list->setAttachments(unsettled + list->attachments());
        reportSaveError(key, UnconfirmedUploads::note(unsettled, reread.has_value()));
    }
    setIsUploadingAttachments(false);
    if (uploaded > 0)
        sendEvent(AnalyticsEvent::AttachmentsUploaded, {{QStringLiteral("count"), uploaded}});
}

// --- User search ----------------------------------------------------------------------------

QCoro::Task<void> IssueDetailViewModel::searchUsers(QString query)
{
    auto searching = m_options->searchUsers(std::move(query));
    co_await searching;
}
