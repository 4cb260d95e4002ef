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
#include "services/ChangeSettling.h"
#include "services/UnconfirmedChangeNote.h"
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

// The issue as read back, nothing when the site no longer hands it out.
QCoro::Task<std::optional<JiraIssue>> issueUnlessGone(AbstractIssueService *service, QString key)
{
    auto reading = readUnlessGone<JiraIssue>([service, key] { return service->fetchIssue(key); });
    co_return co_await reading;
}

// Deleted or archived, the site no longer hands the issue out; an archived
// issue that it does show carries the date it was archived.
ReadBackRule<std::optional<JiraIssue>> removedBy(bool archive)
{
    return [archive](const std::optional<JiraIssue> &issue) -> std::optional<bool> {
        return !issue || (archive && readAsArchived(*issue));
    };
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
    auto removing = settleChange<std::optional<JiraIssue>>(
        [service, key, archive] { return archive ? service->archiveIssue(key) : service->deleteIssue(key); },
        [service, key] { return issueUnlessGone(service, key); }, removedBy(archive), this);
    const SettledChange<std::optional<JiraIssue>> removed = co_await removing;
    if (!self)
        co_return removed.made();
    if (removed.unconfirmed())
        co_return showUnconfirmedRemoval(key, archive, removed);
    if (removed.refused() && !archive)
        co_return settleFailedDelete(key, removed.failure, removed.error);
    if (removed.refused() && APIError::isNotFound(removed.error)) {
        auto settling = settleArchiveOfMissing(key, removed.failure);
        co_return co_await settling;
    }
    if (removed.refused()) {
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

bool IssueDetailViewModel::settleFailedDelete(const QString &key, const QString &failure,
                                              const std::exception_ptr &error)
{
    QPointer<IssueDetailViewModel> self(this);
    if (APIError::isNotFound(error)) {
        // Someone else deleted it first: nothing failed, and the card goes.
        qCInfo(lcIssueDetailViewModel, "Issue %s was already deleted", qUtf8Printable(key));
        emit removalNotice(tr("%1 was already deleted.").arg(key));
        if (!self)
            return true;
        if (m_onIssueRemoved)
            m_onIssueRemoved(key);
        if (self)
            removalEnded(key);
        return true;
    }
    qCCritical(lcIssueDetailViewModel, "Failed to delete issue %s: %s", qUtf8Printable(key), qUtf8Printable(failure));
    m_fieldEdits->reportSaveError(key, tr("Failed to delete issue: %1").arg(failure));
    removalEnded(key);
    return false;
}

QCoro::Task<bool> IssueDetailViewModel::settleArchiveOfMissing(QString key, QString failure)
{
    // The site found no such issue to archive: the issue read again tells
    // one archived already (by someone else, or in another window) from a
    // refusal to say as it is.
    QPointer<IssueDetailViewModel> self(this);
    AbstractIssueService *service = m_issueService;
    auto reading = attempt<std::optional<JiraIssue>>([service, key] { return issueUnlessGone(service, key); });
    const Attempt<std::optional<JiraIssue>> read = co_await reading;
    const bool removed = read.succeeded() && removedBy(true)(*read.value);
    if (!self)
        co_return removed;
    if (removed) {
        // An archived issue the site no longer hands out, or one deleted.
        const bool archived = read.value->has_value();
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

bool IssueDetailViewModel::showUnconfirmedRemoval(const QString &key, bool archive,
                                                  const SettledChange<std::optional<JiraIssue>> &removed)
{
    // The change may have gone through: the site decided, never a second request.
    QPointer<IssueDetailViewModel> self(this);
    const char *change = archive ? "archive" : "delete";
    qCWarning(lcIssueDetailViewModel, "The %s of %s was not confirmed (%s); read the issue again", change,
              qUtf8Printable(key), qUtf8Printable(removed.failure));
    const QString named = archive ? tr("the archive of %1").arg(key) : tr("the delete of %1").arg(key);
    if (removed.made()) {
        if (archive) {
            qCInfo(lcIssueDetailViewModel, "Archived issue %s (the site no longer shows it)", qUtf8Printable(key));
            sendEvent(AnalyticsEvent::IssueArchived);
        } else {
            qCInfo(lcIssueDetailViewModel, "Deleted issue %s (the site no longer has it)", qUtf8Printable(key));
            sendEvent(AnalyticsEvent::IssueDeleted);
        }
        // Said as every change whose reply was lost says what the site holds.
        const bool readArchived = removed.seen->has_value();
        const QString finding = !archive     ? tr("it is deleted")
                                : readArchived ? tr("it is archived")
                                               : tr("it is archived or deleted");
        emit removalNotice(UnconfirmedChangeNote::reread(named, tr("the issue")).shows(finding));
        if (!self)
            return true;
        if (m_onIssueRemoved)
            m_onIssueRemoved(key);
        if (self)
            removalEnded(key);
        return true;
    }
    if (removed.seen) {
        qCCritical(lcIssueDetailViewModel, "The %s of %s was not confirmed and the issue is still there", change,
                   qUtf8Printable(key));
        const QString headline = archive ? tr("The archive of %1 may not have gone through").arg(key)
                                         : tr("The delete of %1 may not have gone through").arg(key);
        m_fieldEdits->reportSaveError(key, UnconfirmedChangeNote::notMade(headline, tr("the issue is still there")));
    } else {
        qCCritical(lcIssueDetailViewModel, "Could not re-read %s after an unconfirmed %s: %s", qUtf8Printable(key),
                   change, qUtf8Printable(removed.readFailure));
        const QString advice = archive ? tr("refresh the board before you archive it again")
                                       : tr("refresh the board before you delete it again");
        m_fieldEdits->reportSaveError(key, UnconfirmedChangeNote::reread(named, tr("it")).unchecked(advice));
    }
    removalEnded(key);
    return false;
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
        auto uploading = sendChange<JiraIssue, JiraAttachment>(
            [service, key, file, progress = m_uploadStatus->progress()] {
                return service->uploadAttachment(key, file.filename, file.source(), file.mimeType, progress);
            });
        const SettledChange<JiraIssue, JiraAttachment> sent = co_await uploading;
        if (!self)
            co_return;
        if (sent.confirmed()) {
            ++uploaded;
            knownIds.insert(sent.reply->id);
        } else if (sent.unconfirmed()) {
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
