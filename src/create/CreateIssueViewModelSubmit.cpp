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
#include "services/UnconfirmedUploads.h"

#include <QElapsedTimer>
#include <QSet>

#include <exception>

bool CreateIssueViewModel::validateForm()
{
    setValidationErrors(CreateIssueRequestBuilder::validate(m_form));
    return m_validationErrors.isEmpty();
}

QCoro::Task<std::optional<JiraIssue>> CreateIssueViewModel::submit()
{
    // One submission at a time: a second press while the first runs would
    // create the issue twice.
    if (m_isSubmitting)
        co_return std::nullopt;
    if (!validateForm()) {
        setError(CreateIssueRequestBuilder::validationMessage(m_validationErrors));
        m_errorSource = ErrorSource::Validation;
        qCCritical(lcCreateIssueViewModel, "Form validation failed: %s",
                   qUtf8Printable(CreateIssueRequestBuilder::sortedMessages(m_validationErrors).join(QStringLiteral(", "))));
        co_return std::nullopt;
    }
    if (!m_selectedIssueType) {
        setError(tr("Please select an issue type"));
        co_return std::nullopt;
    }

    QPointer<CreateIssueViewModel> self(this);
    setIsSubmitting(true);
    setError(std::nullopt);
    setRefusedFields({}, {});
    const QMap<QString, AnyCodableValue> fields =
        CreateIssueRequestBuilder::buildFields(m_form, m_projectKey, m_selectedIssueType->id);

    const QString sentSummary = m_form.summary;
    const QString sentIssueTypeId = m_selectedIssueType->id;
    m_createdNotice.clear();
    QElapsedTimer sending;
    sending.start();
    CreateIssueResponse created;
    bool createUnconfirmed = false;
    try {
        auto creating = signedIn(m_services.creator).createIssue(CreateIssueRequest{fields});
        created = co_await creating;
    } catch (const std::exception &e) {
        if (!self)
            co_return std::nullopt;
        const QString description = UserFacingError::describe(e);
        qCCritical(lcCreateIssueViewModel, "Failed to create issue: %s", qUtf8Printable(description));
        if (APIError::isOutcomeUnknown(e)) {
            createUnconfirmed = true;
        } else {
            // The server refused what the form held (a summary too long, say):
            // its message stays until the form changes, and what it said of
            // a field stays beside that field until the field changes.
            const auto *refusal = dynamic_cast<const APIError *>(&e);
            const bool refusedForm =
                refusal && refusal->kind() == APIError::Kind::HttpError && refusal->statusCode() == 400;
            setError(tr("Failed to create issue: %1").arg(refusedForm ? keepRefusedFields(*refusal, fields) : description));
            if (refusedForm)
                m_errorSource = ErrorSource::RefusedForm;
            setIsSubmitting(false);
            co_return std::nullopt;
        }
    }
    if (!self)
        co_return std::nullopt;
    if (createUnconfirmed) {
        // The issue may exist: the site is searched for it, never asked to
        // create it a second time.
        auto looking = findUnconfirmedCreate(sentSummary, sentIssueTypeId, sending.elapsed());
        const UnconfirmedCreate::Finding finding = co_await looking;
        if (!self)
            co_return std::nullopt;
        const std::optional<CreateIssueResponse> &found = finding.issue;
        if (!found) {
            // The form stays as it is, and the board is read again so the
            // user can see it before creating the issue a second time.
            if (finding.outcome == UnconfirmedCreate::Finding::Outcome::NotMade)
                setError(tr("The issue was not created: the server did not confirm it and Tavolin did not find it on "
                            "the site, so press Create to try again."));
            else if (finding.searchFailed)
                setError(tr("The server did not confirm the new issue and Tavolin could not look for it, so check "
                            "the board for it before you create it again."));
            else
                setError(tr("The server did not confirm the new issue and Tavolin found more than one like it, so "
                            "check the board for it before you create it again."));
            setIsSubmitting(false);
            if (m_onCreateUnconfirmed)
                m_onCreateUnconfirmed();
            co_return std::nullopt;
        }
        // Found: it goes on as a confirmed create, the chosen files included.
        created = *found;
        m_createdNotice = tr("The server did not confirm the new issue, so Tavolin looked for it and found %1.")
                              .arg(created.key);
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
        try {
            auto uploading = signedIn(m_services.attachments)
                                 .uploadAttachment(created.key, attachment.filename, attachment.source(),
                                                   attachment.mimeType, m_uploadStatus->progress());
            const JiraAttachment uploaded = co_await uploading;
            uploadedIds.insert(uploaded.id);
        } catch (const std::exception &e) {
            if (!self)
                co_return std::nullopt;
            const QString description = UserFacingError::describe(e);
            qCCritical(lcCreateIssueViewModel, "Failed to upload attachment '%s': %s",
                       qUtf8Printable(attachment.filename), qUtf8Printable(description));
            if (APIError::isOutcomeUnknown(e)) {
                unconfirmed.append(attachment);
            } else {
                // The file is kept for the new issue, where Upload can be pressed again.
                m_failedUploads.append(attachment);
                m_failedUploadMessage = AttachmentError::sentenceFor(attachment.filename, e);
            }
        }
        if (!self)
            co_return std::nullopt;
    }
    m_uploadStatus->end();

    std::optional<JiraIssue> issue;
    bool readBack = true;
    try {
        auto reading = signedIn(m_services.issues).fetchIssue(created.key);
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
        readBackFields.summary = m_form.summary;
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

QCoro::Task<UnconfirmedCreate::Finding>
CreateIssueViewModel::findUnconfirmedCreate(QString summary, QString issueTypeId, qint64 elapsedMs)
{
    QPointer<CreateIssueViewModel> self(this);
    const QString jql = UnconfirmedCreate::query(m_projectKey, summary, elapsedMs);
    QList<JiraIssue> candidates;
    try {
        auto searching = signedIn(m_services.issues).searchIssues(jql, UnconfirmedCreate::maxCandidates);
        candidates = co_await searching;
    } catch (const std::exception &e) {
        if (self)
            qCCritical(lcCreateIssueViewModel, "Could not search for the unconfirmed new issue: %s",
                       qUtf8Printable(UserFacingError::describe(e)));
        UnconfirmedCreate::Finding failed;
        failed.searchFailed = true;
        co_return failed;
    }
    if (!self)
        co_return UnconfirmedCreate::Finding{};
    const UnconfirmedCreate::Finding found = UnconfirmedCreate::pick(candidates, summary, issueTypeId);
    if (found.issue)
        qCInfo(lcCreateIssueViewModel, "The unconfirmed create made %s", qUtf8Printable(found.issue->key));
    else
        qCWarning(lcCreateIssueViewModel, "The unconfirmed create is %s among %lld issue(s) found",
                  found.outcome == UnconfirmedCreate::Finding::Outcome::NotMade ? "not" : "not told apart",
                  static_cast<long long>(candidates.size()));
    co_return found;
}

QString CreateIssueViewModel::keepRefusedFields(const APIError &refusal, const QMap<QString, AnyCodableValue> &sent)
{
    const auto nameOf = [this](const QString &fieldId) {
        if (m_form.createMeta) {
            const auto field = m_form.createMeta->fields.constFind(fieldId);
            if (field != m_form.createMeta->fields.cend() && !field->name.isEmpty())
                return field->name;
        }
        return fieldId;
    };
    QMap<QString, QString> messages;
    QMap<QString, AnyCodableValue> values;
    for (const auto &[fieldId, message] : refusal.fieldErrors()) {
        messages.insert(fieldId, tr("%1: %2").arg(nameOf(fieldId), message));
        values.insert(fieldId, sent.value(fieldId));
    }
    setRefusedFields(messages, values);
    return refusal.messageNamingFields(nameOf);
}

void CreateIssueViewModel::setRefusedFields(const QMap<QString, QString> &messages,
                                            const QMap<QString, AnyCodableValue> &sent)
{
    m_refusedValues = sent;
    assignChanged(this, m_refusedFields, messages, &CreateIssueViewModel::validationErrorsChanged);
}

QMap<QString, QString> CreateIssueViewModel::fieldMessages() const
{
    QMap<QString, QString> messages = m_refusedFields;
    messages.insert(m_validationErrors);
    return messages;
}

void CreateIssueViewModel::revalidateEditedFields()
{
    if (!m_refusedFields.isEmpty() && m_selectedIssueType) {
        // A refused field's message goes once the field holds another value.
        const QMap<QString, AnyCodableValue> now =
            CreateIssueRequestBuilder::buildFields(m_form, m_projectKey, m_selectedIssueType->id);
        QMap<QString, QString> kept;
        QMap<QString, AnyCodableValue> keptValues;
        for (auto it = m_refusedFields.cbegin(); it != m_refusedFields.cend(); ++it) {
            if (now.value(it.key()) == m_refusedValues.value(it.key())) {
                kept.insert(it.key(), it.value());
                keptValues.insert(it.key(), m_refusedValues.value(it.key()));
            }
        }
        setRefusedFields(kept, keptValues);
    }
    if (m_errorSource == ErrorSource::RefusedForm) {
        setError(std::nullopt);
        return;
    }
    if (m_validationErrors.isEmpty())
        return;
    const QMap<QString, QString> stillMissing = CreateIssueRequestBuilder::validate(m_form);
    QMap<QString, QString> kept;
    for (auto it = m_validationErrors.cbegin(); it != m_validationErrors.cend(); ++it) {
        if (stillMissing.contains(it.key()))
            kept.insert(it.key(), stillMissing.value(it.key()));
    }
    setValidationErrors(kept);
    if (m_errorSource == ErrorSource::Validation) {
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
