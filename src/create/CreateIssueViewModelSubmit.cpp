// Validation and submission of CreateIssueViewModel: the create request,
// the uploads of the chosen files and the read-back of the new issue.

#include "create/CreateIssueViewModel.h"

#include "api/APIError.h"
#include "core/AnalyticsClient.h"
#include "core/ChangeRule.h"
#include "create/AbstractIssueCreator.h"
#include "create/CreateIssueRequestBuilder.h"
#include "create/CreateLogging.h"
#include "create/UnconfirmedCreate.h"
#include "services/PendingAttachmentListModel.h"
#include "model/JiraIssueFields.h"
#include "model/UserFacingError.h"
#include "services/AbstractAttachmentService.h"
#include "services/AbstractIssueService.h"
#include "services/AttachmentError.h"
#include "services/SignedInService.h"
#include "services/UnconfirmedChangeNote.h"
#include "services/UnconfirmedUploads.h"

#include <QElapsedTimer>
#include <QSet>

#include <exception>

bool CreateIssueViewModel::validateForm()
{
    return m_fields->validate();
}

QCoro::Task<std::optional<JiraIssue>> CreateIssueViewModel::submit()
{
    // One submission at a time: a second press while the first runs would
    // create the issue twice.
    if (m_isSubmitting)
        co_return std::nullopt;
    if (!validateForm()) {
        setError(CreateIssueRequestBuilder::validationMessage(validationErrors()));
        m_errorSource = ErrorSource::Validation;
        qCCritical(lcCreateIssueViewModel, "Form validation failed: %s",
                   qUtf8Printable(CreateIssueRequestBuilder::sortedMessages(validationErrors()).join(QStringLiteral(", "))));
        co_return std::nullopt;
    }
    if (!m_selectedIssueType) {
        setError(tr("Please select an issue type"));
        co_return std::nullopt;
    }

    QPointer<CreateIssueViewModel> self(this);
    setIsSubmitting(true);
    setError(std::nullopt);
    m_fields->forgetRefusal();
    const QMap<QString, AnyCodableValue> fields = m_fields->requestFields(m_selectedIssueType->id);

    const QString sentSummary = summary();
    const QString sentIssueTypeId = m_selectedIssueType->id;
    const QString projectKey = m_projectKey;
    AbstractIssueCreator *creator = m_services.creator;
    AbstractIssueService *issues = m_services.issues;
    m_createdNotice.clear();
    QElapsedTimer sending;
    sending.start();
    // The issue a create whose reply was lost may have made is searched
    // for, never asked for a second time.
    auto creating = settleChange<QList<JiraIssue>, CreateIssueResponse>(
        [creator, fields] { return signedInService(creator).createIssue(CreateIssueRequest{fields}); },
        [issues, projectKey, sentSummary, sending] {
            return signedInService(issues).searchIssues(UnconfirmedCreate::query(projectKey, sentSummary, sending.elapsed()),
                                                 UnconfirmedCreate::maxCandidates);
        },
        [sentSummary, sentIssueTypeId](const QList<JiraIssue> &candidates) {
            return UnconfirmedCreate::made(candidates, sentSummary, sentIssueTypeId);
        },
        this);
    const SettledChange<QList<JiraIssue>, CreateIssueResponse> settled = co_await creating;
    if (!self)
        co_return std::nullopt;
    if (!settled.confirmed())
        qCCritical(lcCreateIssueViewModel, "Failed to create issue: %s", qUtf8Printable(settled.failure));
    if (settled.refused()) {
        // The server refused what the form held (a summary too long, say):
        // its message stays until the form changes, and what it said of
        // a field stays beside that field until the field changes.
        QString said = settled.failure;
        bool refusedForm = false;
        try {
            if (settled.error)
                std::rethrow_exception(settled.error);
        } catch (const APIError &refusal) {
            if (refusal.kind() == APIError::Kind::HttpError && refusal.statusCode() == 400) {
                refusedForm = true;
                said = m_fields->keepRefusal(refusal, fields);
            }
        } catch (...) {
        }
        setError(tr("Failed to create issue: %1").arg(said));
        if (refusedForm)
            m_errorSource = ErrorSource::RefusedForm;
        setIsSubmitting(false);
        co_return std::nullopt;
    }
    CreateIssueResponse created;
    if (settled.confirmed()) {
        created = *settled.reply;
    } else {
        const std::optional<CreateIssueResponse> found =
            settleUnconfirmedCreate(settled, sentSummary, sentIssueTypeId);
        if (!found) {
            // The form stays as it is, and the board is read again so the
            // user can see it before creating the issue a second time.
            setIsSubmitting(false);
            if (m_onCreateUnconfirmed)
                m_onCreateUnconfirmed();
            co_return std::nullopt;
        }
        // Found: it goes on as a confirmed create, the chosen files included.
        created = *found;
    }
    qCInfo(lcCreateIssueViewModel, "Created issue: %s", qUtf8Printable(created.key));

    const QList<PendingAttachment> attachments = m_pendingAttachments->attachments();
    if (m_services.analytics) {
        m_services.analytics->capture(AnalyticsEvent::IssueCreated,
                                      {{QStringLiteral("attachments"), int(attachments.size())}});
    }
    if (!attachments.isEmpty())
        qCDebug(lcCreateIssueViewModel, "Uploading %lld attachments", qlonglong(attachments.size()));
    m_failedUploads.clear();
    m_failedUploadMessage.clear();
    // Uploads whose reply was lost are settled by the issue read back below.
    QSet<QString> uploadedIds;
    QList<PendingAttachment> unconfirmed;
    int number = 0;
    for (const PendingAttachment &attachment : attachments) {
        m_uploadStatus->begin(created.key, attachment.filename, attachment.byteSize(), ++number,
                              int(attachments.size()));
        auto uploading = sendChange<JiraIssue, JiraAttachment>(
            [attachments = m_services.attachments, key = created.key, attachment,
             progress = m_uploadStatus->progress()] {
                return signedInService(attachments)
                    .uploadAttachment(key, attachment.filename, attachment.source(), attachment.mimeType, progress);
            });
        const SettledChange<JiraIssue, JiraAttachment> sent = co_await uploading;
        if (!self)
            co_return std::nullopt;
        if (sent.confirmed()) {
            uploadedIds.insert(sent.reply->id);
            continue;
        }
        qCCritical(lcCreateIssueViewModel, "Failed to upload attachment '%s': %s", qUtf8Printable(attachment.filename),
                   qUtf8Printable(sent.failure));
        if (sent.unconfirmed()) {
            unconfirmed.append(attachment);
        } else {
            // The file is kept for the new issue, where Upload can be pressed again.
            m_failedUploads.append(attachment);
            m_failedUploadMessage = AttachmentError::sentenceFor(attachment.filename, sent.error);
        }
    }
    m_uploadStatus->end();

    std::optional<JiraIssue> issue;
    bool readBack = true;
    try {
        auto reading = signedInService(m_services.issues).fetchIssue(created.key);
        issue = co_await reading;
    } catch (const std::exception &e) {
        if (!self)
            co_return std::nullopt;
        readBack = false;
        // The issue exists on the server: report it as created with what the
        // create reply said, so pressing Create again cannot make a second one.
        qCWarning(lcCreateIssueViewModel, "Created issue %s but could not read it back: %s",
                  qUtf8Printable(created.key), qUtf8Printable(UserFacingError::describe(e)));
        JiraIssueFields readBackFields;
        readBackFields.summary = summary();
        issue = JiraIssue(created.id, created.key, created.self_, readBackFields);
    }
    if (!self)
        co_return std::nullopt;
    if (!unconfirmed.isEmpty()) {
        // A file the new issue shows went up; one it does not show waits in
        // its panel with a note, never sent again on a guess.
        const QList<PendingAttachment> unsettled =
            readBack ? UnconfirmedUploads::notOnSite(
                           unconfirmed, issue->fields().attachment.value_or(QList<JiraAttachment>()), uploadedIds)
                     : unconfirmed;
        qCInfo(lcCreateIssueViewModel, "Read back %s after unconfirmed uploads: %lld of %lld found",
               qUtf8Printable(created.key), static_cast<long long>(unconfirmed.size() - unsettled.size()),
               static_cast<long long>(unconfirmed.size()));
        if (!unsettled.isEmpty()) {
            m_failedUploads.append(unsettled);
            m_failedUploadMessage = UnconfirmedUploads::note(unsettled, readBack);
        }
        // Those found are said in the window's notice, with the create's own.
        const QList<PendingAttachment> found = UnconfirmedUploads::without(unconfirmed, unsettled);
        if (!found.isEmpty()) {
            const QString foundNote = UnconfirmedUploads::foundNote(found, created.key);
            m_createdNotice = m_createdNotice.isEmpty() ? foundNote : m_createdNotice + u' ' + foundNote;
        }
    }
    if (m_onIssueCreated)
        m_onIssueCreated(*issue);
    if (!self)
        co_return std::nullopt;
    setIsSubmitting(false);
    co_return std::optional<JiraIssue>(*issue);
}

std::optional<CreateIssueResponse>
CreateIssueViewModel::settleUnconfirmedCreate(const SettledChange<QList<JiraIssue>, CreateIssueResponse> &settled,
                                              const QString &summary, const QString &issueTypeId)
{
    const UnconfirmedChangeNote note = UnconfirmedChangeNote::searched(tr("the new issue"));
    if (!settled.seen) {
        qCCritical(lcCreateIssueViewModel, "Could not search for the unconfirmed new issue: %s",
                   qUtf8Printable(settled.readFailure));
        setError(note.unchecked(tr("check the board for it before you create it again")));
        return std::nullopt;
    }
    if (settled.made()) {
        const std::optional<CreateIssueResponse> found = UnconfirmedCreate::pick(*settled.seen, summary, issueTypeId);
        qCInfo(lcCreateIssueViewModel, "The unconfirmed create made %s", qUtf8Printable(found->key));
        m_createdNotice = note.found(found->key);
        return found;
    }
    const bool notMade = settled.outcome == ChangeOutcome::NotMade;
    qCWarning(lcCreateIssueViewModel, "The unconfirmed create is %s among %lld issue(s) found",
              notMade ? "not" : "not told apart", static_cast<long long>(settled.seen->size()));
    if (notMade)
        setError(UnconfirmedChangeNote::notMade(tr("The issue was not created"),
                                                tr("Tavolin did not find it on the site"),
                                                tr("press Create to try again")));
    else
        setError(note.unsettled(tr("Tavolin found more than one like it"),
                                tr("check the board for it before you create it again")));
    return std::nullopt;
}

void CreateIssueViewModel::revalidateEditedFields()
{
    if (m_selectedIssueType)
        m_fields->dropAnsweredRefusals(m_selectedIssueType->id);
    if (m_errorSource == ErrorSource::RefusedForm) {
        setError(std::nullopt);
        return;
    }
    if (!m_fields->recheckValidation())
        return;
    if (m_errorSource == ErrorSource::Validation) {
        const QMap<QString, QString> &kept = validationErrors();
        setError(kept.isEmpty() ? std::nullopt
                                : std::optional(CreateIssueRequestBuilder::validationMessage(kept)));
        if (!kept.isEmpty())
            m_errorSource = ErrorSource::Validation;
    }
}

void CreateIssueViewModel::startSubmit()
{
    runSubmit();
}

QCoro::Task<void> CreateIssueViewModel::runSubmit()
{
    QPointer<CreateIssueViewModel> self(this);
    auto submitting = submit();
    const std::optional<JiraIssue> issue = co_await submitting;
    if (self)
        emit submitFinished(issue.has_value());
}
