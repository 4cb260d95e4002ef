/*
 * Turns the drafts into requests to the site and sorts each reply into refused, unconfirmed or
 * confirmed. The field methods check and encode their draft, then pass through saveField to
 * saveFieldOn, while a status change runs the same stages on its own as a transition. Both pair
 * saveStarted with one saveEnded, since the editors stay read-only until the last running save has
 * ended. The issue key is copied at the start, so an outcome lands on the issue that was changed
 * even when another is open by then. A confirmed change ends in finishSave, which closes the
 * editor and reads the issue again; a refused one leaves the draft in place.
 */
#include "detail/IssueFieldEdits.h"

#include "api/APIError.h"
#include "detail/DetailLogging.h"
#include "detail/IssueFieldValues.h"
#include "model/JsonCodec.h"
#include "services/AbstractIssueService.h"
#include "services/Attempt.h"
#include "services/ChangeSettling.h"
#include "services/IssueReadBack.h"
#include "services/UnconfirmedChangeNote.h"

#include <QPointer>

#include <algorithm>

// The saves of IssueFieldEdits: one field at a time, the status and the type.
// Each is sent once; one whose reply is lost is settled by reading the issue
// back, which the panel then shows, saying what it found.

namespace {

// Wraps an id as {"id": "3"}, the form in which changeIssueType refers to a type.
AnyCodableValue objectWithId(const QString &id)
{
    return AnyCodableValue::object({{QStringLiteral("id"), AnyCodableValue(id)}});
}

} // namespace

// Saves one field of the open issue, and does nothing when none is open. The editor is worked out
// from the key, so callers need not name it.
QCoro::Task<void> IssueFieldEdits::saveField(QString fieldKey, AnyCodableValue value)
{
    if (!m_panel->openIssueKey())
        co_return;
    const std::optional<EditingField> field = fieldOfKey(fieldKey, m_panel->storyPointsFieldKey());
    // The open key is copied into the call here, before anything suspends; opening another issue
    // later does not redirect the save.
    auto task = saveFieldOn(*m_panel->openIssueKey(), fieldKey, value, field);
    co_await task;
}

// Looks in the fixed table first, then compares with the site's own story points key. Rows without
// a jiraKey are skipped, as a null one can't be compared. A key that matches neither gives
// nothing, and concludeEdit then closes whichever editor is open.
std::optional<IssueFieldEdits::EditingField>
IssueFieldEdits::fieldOfKey(const QString &fieldKey, const std::optional<QString> &storyPointsKey)
{
    for (const FieldNames &names : fieldNames()) {
        if (names.jiraKey && fieldKey == QLatin1String(names.jiraKey))
            return names.field;
    }
    if (storyPointsKey && *storyPointsKey == fieldKey)
        return EditingField::StoryPoints;
    return std::nullopt;
}

// Falls back to the raw key when the field is unknown or its row has no title, so a message still
// names something.
QString IssueFieldEdits::fieldTitle(const QString &fieldKey) const
{
    if (const std::optional<EditingField> field = fieldOfKey(fieldKey, m_panel->storyPointsFieldKey())) {
        for (const FieldNames &names : fieldNames()) {
            if (names.field == *field && names.title)
                return tr(names.title);
        }
    }
    return fieldKey;
}

// An exception_ptr can't be inspected directly, so it is rethrown to find out its type. Only an
// APIError can name fields; a null pointer or another exception gives `failure` unchanged.
QString IssueFieldEdits::refusalNamingFields(const std::exception_ptr &error, const QString &failure) const
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const APIError &refusal) {
        // A field the site refused is named as the user knows it.
        return refusal.messageNamingFields([this](const QString &fieldKey) {
            // The site's own name for the field wins over the title used here.
            if (const std::optional<QString> name = m_panel->siteFieldName(fieldKey))
                return *name;
            QString title = fieldTitle(fieldKey);
            // Titles are worded for the middle of a sentence, so the first letter is raised. The
            // check for empty comes first because index 0 of an empty string is out of range.
            if (!title.isEmpty())
                title[0] = title[0].toUpper();
            return title;
        });
    } catch (...) {
    }
    return failure;
}

// True only for an APIError whose field errors list this very key. A null error, another exception
// type or a refusal that names other fields gives false.
bool IssueFieldEdits::refusesField(const std::exception_ptr &error, const QString &fieldKey)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const APIError &refusal) {
        const auto &fields = refusal.fieldErrors();
        return std::any_of(fields.cbegin(), fields.cend(), [&](const auto &entry) { return entry.first == fieldKey; });
    } catch (...) {
    }
    return false;
}

// Sends the value, waits, then handles the outcome in order: refused, unconfirmed, confirmed. The
// arguments are taken by value because the coroutine outlives the caller's expressions.
QCoro::Task<void> IssueFieldEdits::saveFieldOn(QString key, QString fieldKey, AnyCodableValue value,
                                                    std::optional<EditingField> field)
{
    // The object can be destroyed while the coroutine is suspended, so `self` is checked before
    // members are used again. The service pointer is copied so that the request lambdas don't
    // reach through this object.
    QPointer<IssueFieldEdits> self(this);
    AbstractIssueService *service = m_issueService;
    // What the field held as the save began: a reply lost on the way is
    // settled by what the issue holds when read back.
    std::optional<QJsonValue> before;
    // Stays unset when the issue isn't open or hasn't loaded; a read-back then counts as made only
    // if it holds the value sent.
    if (isOpen(key) && m_panel->shownIssue())
        before = IssueFieldValues::fieldJson(*m_panel->shownIssue(), fieldKey);
    // Each way out below that still has the object ends this with one saveEnded, the confirmed one
    // through finishSave.
    saveStarted(key, field);
    setSaveError(std::nullopt);
    setSaveNotice(std::nullopt);

    // Made when the issue has the value sent, or has changed it at all
    // (the site may store a value in a form of its own).
    QJsonValue sent;
    try {
        sent = value.toJsonValue();
    } catch (const std::exception &) {
    }
    // With story points 3 before and 5 sent, reading back 5 or 8 counts as made and 3 as not made.
    // The captures are copies, so the rule depends on nothing the panel may change during the
    // wait.
    const ReadBackRule<JiraIssue> holdsSave = [fieldKey, sent, before](const JiraIssue &issue) -> std::optional<bool> {
        const QJsonValue held = IssueFieldValues::fieldJson(issue, fieldKey);
        return IssueFieldValues::holdsValue(held, sent) || (before && held != *before);
    };
    auto saving = settleChange<JiraIssue>(
        [service, key, fieldKey, value] {
            return service->updateIssue(key, QMap<QString, AnyCodableValue>{{fieldKey, value}});
        },
        [service, key] { return service->fetchIssue(key); }, holdsSave);
    const SettledChange<JiraIssue> saved = co_await saving;
    if (!self)
        co_return;

    if (saved.refused()) {
        qCCritical(lcIssueDetailViewModel, "Failed to save field %s on %s: %s", qUtf8Printable(fieldKey),
                   qUtf8Printable(key), qUtf8Printable(saved.failure));
        // Checked first because a missing issue gets its own message, which the general one below
        // would replace.
        if (reportIssueGone(key, saved.error)) {
            saveEnded(key, field);
            co_return;
        }
        // The error is tied to the editor only when the site named this field. A refusal for some
        // other reason is reported without one.
        reportSaveError(key, tr("Failed to save: %1").arg(refusalNamingFields(saved.error, saved.failure)),
                        refusesField(saved.error, fieldKey) ? field : std::nullopt);
        saveEnded(key, field);
        co_return;
    }
    if (saved.unconfirmed()) {
        const QString title = fieldTitle(fieldKey);
        const UnconfirmedChangeNote note =
            UnconfirmedChangeNote::reread(tr("the change to the %1 of %2").arg(title, key), tr("the issue"));
        if (!saved.seen) {
            // The draft and the editor stay: the user checks the issue and saves again.
            qCCritical(lcIssueDetailViewModel, "The save of %s on %s was not confirmed (%s) and the issue could not be "
                       "read again: %s", qUtf8Printable(fieldKey), qUtf8Printable(key), qUtf8Printable(saved.failure),
                       qUtf8Printable(saved.readFailure));
            reportSaveError(key, note.unchecked(tr("check it before you save again")));
            saveEnded(key, field);
            co_return;
        }
        const bool made = saved.made();
        qCWarning(lcIssueDetailViewModel, "The save of %s on %s was not confirmed (%s); the issue read again %s it",
                  qUtf8Printable(fieldKey), qUtf8Printable(key), qUtf8Printable(saved.failure),
                  made ? "has" : "does not have");
        // Done for both outcomes: even when the change was not made, the panel gets the issue as
        // the site holds it now.
        showReadBack(key, *saved.seen);
        if (made) {
            // The event is sent only once the change is known to be on the site, here by the
            // read-back and below by the reply.
            m_panel->sendEditEvent(AnalyticsEvent::FieldEdited, {{QStringLiteral("field"), fieldKey}});
            concludeEdit(key, field);
            reportSaveNotice(key, note.shows(tr("it has the new %1").arg(title)));
        } else {
            // concludeEdit is left out on this path, so the draft is still there for another try.
            reportSaveError(key, note.shows(tr("it still has the old %1").arg(title)));
        }
        saveEnded(key, field);
        co_return;
    }

    m_panel->sendEditEvent(AnalyticsEvent::FieldEdited, {{QStringLiteral("field"), fieldKey}});
    auto finishing = finishSave(key, field);
    co_await finishing;
}

// The issue is shown only while it is open, but announced either way. Showing it runs the panel's
// code, so `self` is checked again before the second call.
void IssueFieldEdits::showReadBack(const QString &key, const JiraIssue &issue)
{
    QPointer<IssueFieldEdits> self(this);
    if (isOpen(key))
        m_panel->showChangedIssue(issue);
    if (self)
        m_panel->announceChangedIssue(issue);
}

void IssueFieldEdits::concludeEdit(const QString &key, std::optional<EditingField> field)
{
    // The saved value is the issue's now: a draft of it kept meanwhile (the
    // user went on to another field or issue during the save) is done with.
    // Another field the user went on to edit stays in edit mode.
    if (field) {
        // remove() gives the number of drafts taken out, so the signal goes out only when one was
        // really kept.
        auto kept = m_keptDrafts.find(key);
        if (kept != m_keptDrafts.end() && kept->remove(*field) > 0)
            emit keptDraftsChanged();
        // Dropped only when it names the saved field. If the user left the issue while editing the
        // labels during a summary save, the labels still reopen.
        if (const auto resume = m_resumeField.constFind(key); resume != m_resumeField.cend() && *resume == *field)
            m_resumeField.erase(resume);
    }
    // If the summary was saved while the user moved on to the labels, the two fields differ and
    // the labels editor stays open.
    if (isOpen(key) && (!field || m_editingField == field))
        setEditingField(std::nullopt);
}

// The editor closes before the fetch, so the user doesn't wait for it, while the field stays
// pending until the fetch has ended.
QCoro::Task<void> IssueFieldEdits::finishSave(QString key, std::optional<EditingField> field)
{
    QPointer<IssueFieldEdits> self(this);
    concludeEdit(key, field);
    auto refetch = m_panel->fetchIssueAgain(key);
    const std::optional<JiraIssue> fetched = co_await refetch;
    if (!self)
        co_return;
    // The owner hears of the saved issue: as fetched again, or as shown when
    // that fetch failed and it is still the open one.
    std::optional<JiraIssue> updated = fetched;
    // If the fetch failed and another issue is open by now, shownIssue() would be the wrong one,
    // so nothing is announced.
    if (!updated && isOpen(key))
        updated = m_panel->shownIssue();
    if (updated)
        m_panel->announceChangedIssue(*updated);
    // Announcing runs the owner's code, which may have destroyed this object, hence one more
    // check.
    if (self)
        saveEnded(key, field);
}

// Trimming serves only the check for a blank summary, which is turned down without a request. The
// draft itself is sent as typed, outer spaces included.
QCoro::Task<void> IssueFieldEdits::saveSummary()
{
    if (m_draftSummary.trimmed().isEmpty()) {
        setSaveError(tr("Summary cannot be empty"));
        co_return;
    }
    auto task = saveField(QStringLiteral("summary"), AnyCodableValue(m_draftSummary));
    co_await task;
}

QCoro::Task<void> IssueFieldEdits::saveDescription()
{
    // Jira's description could not be read here: what the draft started from
    // is only the text found in it, and saving that untouched would replace
    // the description (or erase it) with nothing the user wrote.
    if (m_panel->shownIssue() && m_panel->shownIssue()->fields().unreadableDescription
        && m_draftDescription == draftFromIssue(EditingField::Description).description) {
        qCInfo(lcIssueDetailViewModel, "Description of %s left as it is on Jira: nothing was changed",
               qUtf8Printable(m_panel->shownIssue()->key()));
        // Another field may be in edit mode by now, and that one must stay open.
        if (m_editingField == EditingField::Description)
            setEditingField(std::nullopt);
        co_return;
    }
    // No document means an empty description, which is sent as an explicit null.
    if (!m_draftDescription) {
        auto task = saveField(QStringLiteral("description"), AnyCodableValue(nullptr));
        co_await task;
        co_return;
    }
    std::optional<AnyCodableValue> value;
    try {
        // The document is encoded to JSON text and parsed again to get the generic value saveField
        // takes. A throw leaves `value` unset, which is reported below without sending anything.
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

QCoro::Task<void> IssueFieldEdits::saveLabels()
{
    // A label typed but not yet added with Return is part of what is saved:
    // it joins the chips first, so a failed save still shows it.
    const QString typed = m_draftLabelInput.trimmed();
    if (!typed.isEmpty()) {
        // With "ui" in the list, typing " api " gives "ui" and "api", while typing "ui" again adds
        // nothing. The comparison is case-sensitive, so "UI" would be added. The input is cleared
        // in each case.
        if (!m_draftLabels.contains(typed))
            setDraftLabels(m_draftLabels + QStringList{typed});
        setDraftLabelInput(QString());
    }
    // The complete list is sent, not just what changed, so a label taken out of the draft is also
    // taken off the issue.
    QList<AnyCodableValue> labels;
    for (const QString &label : std::as_const(m_draftLabels))
        labels.append(AnyCodableValue(label));
    auto task = saveField(QStringLiteral("labels"), AnyCodableValue(labels));
    co_await task;
}

// A blank draft clears the field with null, while text that doesn't parse stops here with an
// error.
QCoro::Task<void> IssueFieldEdits::saveStoryPoints()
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
    // Checked before the field key, so that having no issue open doesn't show up as an error about
    // the site's fields.
    if (!m_panel->openIssueKey())
        co_return;
    const std::optional<QString> fieldKey = m_panel->storyPointsFieldKey();
    if (!fieldKey) {
        qCCritical(lcIssueDetailViewModel, "No story points field is known for this site");
        setSaveError(tr("Failed to save: this site has no story points field."));
        co_return;
    }
    // The test is whether a number is present, not its value, so "0" is sent as 0 and not as null.
    auto task = saveField(*fieldKey, number ? AnyCodableValue(*number) : AnyCodableValue(nullptr));
    co_await task;
}

QCoro::Task<void> IssueFieldEdits::saveDueDate()
{
    // The flag decides, not the date: with it off, null is sent even if m_draftDueDate still holds
    // a date.
    const AnyCodableValue value = m_draftHasDueDate
        ? AnyCodableValue(IssueFieldValues::formatDueDate(m_draftDueDate))
        : AnyCodableValue(nullptr);
    auto task = saveField(QStringLiteral("duedate"), value);
    co_await task;
}

QCoro::Task<void> IssueFieldEdits::saveFixVersions()
{
    // The whole selection is sent, so an empty one asks for no fix versions at all.
    auto task = saveField(QStringLiteral("fixVersions"), IssueFieldValues::fixVersionsPayload(m_selectedVersionIds));
    co_await task;
}

// A status changes by transition and not by a field update, so this repeats the stages of
// saveFieldOn with its own request and messages.
QCoro::Task<void> IssueFieldEdits::changeStatus(JiraTransition transition)
{
    if (!m_panel->openIssueKey())
        co_return;
    QPointer<IssueFieldEdits> self(this);
    AbstractIssueService *service = m_issueService;
    const QString key = *m_panel->openIssueKey();
    const std::optional<JiraIssue> &shown = m_panel->shownIssue();
    // Copied before the wait because `shown` refers to the panel's state, which may be another
    // issue afterwards. It is empty when no issue has loaded or it has no status.
    const QString statusBefore = shown && shown->fields().status ? shown->fields().status->id : QString();
    saveStarted(key, EditingField::Status);
    setSaveError(std::nullopt);
    setSaveNotice(std::nullopt);
    // The status id from before is what the read-back is judged against, in place of a comparison
    // of field values.
    auto changing = settleChange<JiraIssue>(
        [service, key, id = transition.id] { return service->performTransition(key, id); },
        [service, key] { return service->fetchIssue(key); }, IssueReadBack::transitioned(statusBefore));
    const SettledChange<JiraIssue> changed = co_await changing;
    if (!self)
        co_return;
    if (changed.refused()) {
        qCCritical(lcIssueDetailViewModel, "Failed to change status of %s: %s", qUtf8Printable(key),
                   qUtf8Printable(changed.failure));
        if (!reportIssueGone(key, changed.error))
            reportSaveError(key, tr("Failed to change status: %1").arg(changed.failure));
        saveEnded(key, EditingField::Status);
        co_return;
    }
    const UnconfirmedChangeNote note =
        UnconfirmedChangeNote::reread(tr("the status change of %1").arg(key), tr("the issue"));
    if (changed.unconfirmed() && !changed.seen) {
        qCCritical(lcIssueDetailViewModel, "The status change of %s was not confirmed (%s) and the issue could not be "
                   "read again: %s", qUtf8Printable(key), qUtf8Printable(changed.failure),
                   qUtf8Printable(changed.readFailure));
        reportSaveError(key, note.unchecked(tr("check its status before you change it again")));
        saveEnded(key, EditingField::Status);
        co_return;
    }
    // `seen` is set from here on, since the case without it has returned above.
    if (changed.unconfirmed()) {
        // The badge, the picker and the card show the status the site holds.
        const auto &status = changed.seen->fields().status;
        const bool made = changed.made();
        qCWarning(lcIssueDetailViewModel, "The status change of %s was not confirmed (%s); the issue read again is in '%s'",
                  qUtf8Printable(key), qUtf8Printable(changed.failure), status ? qUtf8Printable(status->name) : "");
        showReadBack(key, *changed.seen);
        // Both outcomes use this text; it goes out as a notice when the change was made and as an
        // error when it was not.
        const QString message = note.shows(tr("it is in %1").arg(status ? status->name : tr("an unknown status")));
        if (made) {
            m_panel->sendEditEvent(AnalyticsEvent::StatusChanged,
                               {{QStringLiteral("source"), QStringLiteral("detail_panel")}});
            concludeEdit(key, EditingField::Status);
            reportSaveNotice(key, message);
        } else {
            reportSaveError(key, message);
        }
        saveEnded(key, EditingField::Status);
        co_return;
    }
    qCInfo(lcIssueDetailViewModel, "Changed status of %s to '%s'", qUtf8Printable(key),
           qUtf8Printable(transition.to.name));
    m_panel->sendEditEvent(AnalyticsEvent::StatusChanged, {{QStringLiteral("source"), QStringLiteral("detail_panel")}});
    auto finishing = finishSave(key, EditingField::Status);
    co_await finishing;
}

// Picking the type the issue already has just closes the editor, with no request and no event.
// Otherwise only the id of the new type is sent, through saveField.
QCoro::Task<void> IssueFieldEdits::changeIssueType(JiraIssueType issueType)
{
    const std::optional<JiraIssue> &shown = m_panel->shownIssue();
    if (shown && shown->fields().issuetype && shown->fields().issuetype->id == issueType.id) {
        setEditingField(std::nullopt);
        co_return;
    }
    auto task = saveField(QStringLiteral("issuetype"), objectWithId(issueType.id));
    co_await task;
}
