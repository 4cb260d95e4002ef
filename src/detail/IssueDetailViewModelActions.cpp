#include "detail/IssueDetailViewModel.h"

#include "api/APIError.h"
#include "core/AnalyticsClient.h"
#include "detail/DetailLogging.h"
#include "detail/IssueFieldValues.h"
#include "model/JsonCodec.h"
#include "services/AbstractAttachmentService.h"
#include "services/AttachmentError.h"
#include "services/AbstractIssueService.h"
#include "services/Attempt.h"
#include "services/UnconfirmedUploads.h"

#include <QPointer>

// Saves, status and type changes, delete and archive, uploads and the user
// search of IssueDetailViewModel.

namespace {

// An issue read as the site shows an archived one: with the date it was archived.
bool readAsArchived(const JiraIssue &issue)
{
    const AdditionalFieldMap &fields = issue.fields().additionalFields;
    return fields.contains(QStringLiteral("archiveddate")) && !fields.value(QStringLiteral("archiveddate")).isNull();
}

} // namespace

// --- Saves ------------------------------------------------------------------------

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
    removalStarted(key, archive);
    m_fieldEdits->setSaveError(std::nullopt);
    m_fieldEdits->setSaveNotice(std::nullopt);
    auto removing = attempt<void>(
        [service, key, archive] { return archive ? service->archiveIssue(key) : service->deleteIssue(key); });
    const Attempt<void> removed = co_await removing;
    if (!self)
        co_return removed.succeeded();
    if (!removed.succeeded() && !archive) {
        auto settling = settleFailedDelete(key, removed.failure, removed.error);
        co_return co_await settling;
    }
    if (!removed.succeeded() && APIError::isNotFound(removed.error)) {
        auto settling = settleArchiveOfMissing(key, removed.failure);
        co_return co_await settling;
    }
    if (!removed.succeeded() && APIError::isOutcomeUnknown(removed.error)) {
        auto settling = settleUnconfirmedRemoval(key, true, removed.failure);
        co_return co_await settling;
    }
    if (!removed.succeeded()) {
        qCCritical(lcIssueDetailViewModel, "Failed to archive issue %s: %s", qUtf8Printable(key),
                   qUtf8Printable(removed.failure));
        m_fieldEdits->reportSaveError(key, tr("Failed to archive issue: %1").arg(removed.failure));
        removalEnded(key);
        co_return false;
    }
    if (archive) {
        qCInfo(lcIssueDetailViewModel, "Archived issue %s", qUtf8Printable(key));
        sendEvent(AnalyticsEvent::IssueArchived);
    } else {
        qCInfo(lcIssueDetailViewModel, "Deleted issue %s", qUtf8Printable(key));
        sendEvent(AnalyticsEvent::IssueDeleted);
    }
    // Done as asked: nothing to say, and an older notice is no longer news.
    emit removalNotice(QString());
    if (!self)
        co_return true;
    if (m_onIssueRemoved)
        m_onIssueRemoved(key);
    if (!self)
        co_return true;
    removalEnded(key);
    co_return true;
}

QCoro::Task<bool> IssueDetailViewModel::settleFailedDelete(QString key, QString failure, std::exception_ptr error)
{
    QPointer<IssueDetailViewModel> self(this);
    if (APIError::isNotFound(error)) {
        // Someone else deleted it first: nothing failed, and the card goes.
        qCInfo(lcIssueDetailViewModel, "Issue %s was already deleted", qUtf8Printable(key));
        emit removalNotice(tr("%1 was already deleted.").arg(key));
        if (!self)
            co_return true;
        if (m_onIssueRemoved)
            m_onIssueRemoved(key);
        if (self)
            removalEnded(key);
        co_return true;
    }
    if (!APIError::isOutcomeUnknown(error)) {
        qCCritical(lcIssueDetailViewModel, "Failed to delete issue %s: %s", qUtf8Printable(key),
                   qUtf8Printable(failure));
        m_fieldEdits->reportSaveError(key, tr("Failed to delete issue: %1").arg(failure));
        removalEnded(key);
        co_return false;
    }

    auto settling = settleUnconfirmedRemoval(key, false, failure);
    co_return co_await settling;
}

QCoro::Task<bool> IssueDetailViewModel::settleArchiveOfMissing(QString key, QString failure)
{
    // The site found no such issue to archive: the issue read again tells
    // one archived already (by someone else, or in another window) from a
    // refusal to say as it is.
    QPointer<IssueDetailViewModel> self(this);
    AbstractIssueService *service = m_issueService;
    auto reading = attempt<JiraIssue>([service, key] { return service->fetchIssue(key); });
    const Attempt<JiraIssue> read = co_await reading;
    const bool archived = read.succeeded() && readAsArchived(*read.value);
    // An archived issue the site no longer hands out, or one deleted.
    const bool gone = !read.succeeded() && APIError::isNotFound(read.error);
    if (!self)
        co_return archived || gone;
    if (archived || gone) {
        qCInfo(lcIssueDetailViewModel, "Issue %s was already %s", qUtf8Printable(key),
               archived ? "archived" : "archived or deleted");
        emit removalNotice(archived ? tr("%1 was already archived.").arg(key)
                                    : tr("%1 was already archived or deleted.").arg(key));
        if (!self)
            co_return true;
        if (m_onIssueRemoved)
            m_onIssueRemoved(key);
        if (self)
            removalEnded(key);
        co_return true;
    }
    qCCritical(lcIssueDetailViewModel, "Failed to archive issue %s: %s", qUtf8Printable(key), qUtf8Printable(failure));
    m_fieldEdits->reportSaveError(key, tr("Failed to archive issue: %1").arg(failure));
    removalEnded(key);
    co_return false;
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
    const bool gone = (!read.succeeded() && APIError::isNotFound(read.error))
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
        // Said as every change whose reply was lost says what the site holds.
        const bool readArchived = read.succeeded();
        emit removalNotice(!archive ? tr("The server did not confirm the delete of %1, so Tavolin re-read the issue: it "
                                         "is deleted.")
                                          .arg(key)
                           : readArchived ? tr("The server did not confirm the archive of %1, so Tavolin re-read the "
                                               "issue: it is archived.")
                                                .arg(key)
                                          : tr("The server did not confirm the archive of %1, so Tavolin re-read the "
                                               "issue: it is archived or deleted.")
                                                .arg(key));
        if (!self)
            co_return true;
        if (m_onIssueRemoved)
            m_onIssueRemoved(key);
        if (self)
            removalEnded(key);
        co_return true;
    }
    if (read.succeeded()) {
        qCCritical(lcIssueDetailViewModel, "The %s of %s was not confirmed and the issue is still there", change,
                   qUtf8Printable(key));
        m_fieldEdits->reportSaveError(key, archive ? tr("The archive of %1 may not have gone through: the server did not confirm it "
                                          "and the issue is still there.")
                                           .arg(key)
                                     : tr("The delete of %1 may not have gone through: the server did not confirm it "
                                          "and the issue is still there.")
                                           .arg(key));
    } else {
        qCCritical(lcIssueDetailViewModel, "Could not re-read %s after an unconfirmed %s: %s", qUtf8Printable(key),
                   change, qUtf8Printable(read.failure));
        m_fieldEdits->reportSaveError(key, archive ? tr("The server did not confirm the archive of %1 and Tavolin could not re-read "
                                          "it, so refresh the board before you archive it again.")
                                           .arg(key)
                                     : tr("The server did not confirm the delete of %1 and Tavolin could not re-read "
                                          "it, so refresh the board before you delete it again.")
                                           .arg(key));
    }
    removalEnded(key);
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
    m_fieldEdits->setSaveError(std::nullopt);
    m_fieldEdits->setSaveNotice(std::nullopt);
    setUploadError(key, QString());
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
    int number = 0;
    for (const PendingAttachment &file : files) {
        m_uploadStatus->begin(key, file.filename, file.byteSize(), ++number, int(files.size()));
        auto uploading = attempt<JiraAttachment>([service, key, file, progress = m_uploadStatus->progress()] {
            return service->uploadAttachment(key, file.filename, file.source(), file.mimeType, progress);
        });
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
            setUploadError(key, AttachmentError::sentenceFor(file.filename, sent.error));
        }
    }
    m_uploadStatus->end();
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
    // What the issue read again shows is said, as after any change whose
    // reply was lost: the files found there, and those not.
    const QList<PendingAttachment> found = UnconfirmedUploads::without(unconfirmed, unsettled);
    if (!found.isEmpty())
        m_fieldEdits->reportSaveNotice(key, UnconfirmedUploads::foundNote(found));
    if (!unsettled.isEmpty()) {
        PendingAttachmentListModel *list = pendingListOf(key);
        list->setAttachments(unsettled + list->attachments());
        setUploadError(key, UnconfirmedUploads::note(unsettled, reread.has_value()));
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
