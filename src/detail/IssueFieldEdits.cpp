/*
 * Keeps what the user has typed into the fields of an issue apart from the issue itself, so that
 * drafts outlast a switch of field, of issue or of session. The field being edited has its values
 * in the draft members; when it is left, they move into a map by issue key and field, and they
 * come back when that field opens again. Counters of running saves and the save error are tied to
 * an issue key as well, since a save can end after another issue was opened. The panel supplies
 * the open key, the shown issue and the session store.
 */
#include "detail/IssueFieldEdits.h"

#include "api/APIError.h"
#include "core/ChangeRule.h"
#include "detail/DetailLogging.h"
#include "detail/IssueFieldValues.h"
#include "richtext/ADFDocumentBinding.h"
#include "services/SessionDrafts.h"

// The edit mode and the drafts of IssueFieldEdits, kept per issue and
// across sessions; the saves are in IssueFieldEditsSaves.cpp.

namespace {

// One key for both directions: keepWorkForNextSession writes under it and
// takeUpWorkOfEarlierSession reads and empties it.
const QString fieldDraftsSlot = QStringLiteral("detail.fields");

} // namespace

IssueFieldEdits::IssueFieldEdits(Panel *panel, AbstractIssueService *issueService, QObject *parent)
    : QObject(parent), m_panel(panel), m_issueService(issueService)
{
    // Starts from the panel's today instead of a null QDate, the same date draftFromIssue falls
    // back to for an issue without a due date.
    m_draftDueDate = m_panel->today();
    // Owned through the QObject parent. The connection below feeds edits back into
    // setDraftDescription, which itself writes to this binding.
    m_descriptionDraft = new ADFDocumentBinding(this);
    // The editor writes its edits into the binding; the draft follows.
    connect(m_descriptionDraft, &ADFDocumentBinding::documentChanged, this,
            [this] { setDraftDescription(m_descriptionDraft->document()); });
}

// Saves and loads finish later, so their results are matched by key against the issue open at that
// moment. With no open issue the answer is false for any key.
bool IssueFieldEdits::isOpen(const QString &key) const
{
    const std::optional<QString> &open = m_panel->openIssueKey();
    return open && *open == key;
}

void IssueFieldEdits::setEditingField(const std::optional<EditingField> &field)
{
    // None and an empty optional both mean that no field is open; storing one form lets the other
    // methods test m_editingField alone. An empty argument compares unequal to None and passes
    // through as it is.
    const std::optional<EditingField> open = field == EditingField::None ? std::nullopt : field;
    assignChanged(this, m_editingField, open, &IssueFieldEdits::editingFieldChanged);
}

// Must be paired with a saveEnded for the same key and field, or the field stays pending and
// m_isSaving stays true.
void IssueFieldEdits::saveStarted(const QString &key, std::optional<EditingField> field)
{
    ++m_runningSaves;
    assignChanged(this, m_isSaving, true, &IssueFieldEdits::isSavingChanged);
    if (field == EditingField::Status)
        m_panel->cardChangeOfIssueStarted(key);
    // Saves of one field can overlap, so they are counted. Two summary saves take the count from 0
    // to 1, which signals, then from 1 to 2, which does not. The increment stands before isOpen so
    // that it also happens for an issue that is not open.
    if (field && m_pendingFields[key][*field]++ == 0 && isOpen(key))
        emit pendingFieldsChanged();
}

void IssueFieldEdits::saveEnded(const QString &key, std::optional<EditingField> field)
{
    // An end without a start must not push the total below zero, which would make a later running
    // save look finished.
    if (m_runningSaves > 0)
        --m_runningSaves;
    // This flag covers the saves of all issues together, while the pending fields below are kept
    // per issue.
    assignChanged(this, m_isSaving, m_runningSaves > 0, &IssueFieldEdits::isSavingChanged);
    if (field == EditingField::Status)
        m_panel->cardChangeOfIssueEnded(key);
    if (!field)
        return;
    const auto fields = m_pendingFields.find(key);
    if (fields == m_pendingFields.end() || !fields->contains(*field))
        return;
    // With two saves running, the first end goes from 2 to 1 and stops here; the second reaches 0
    // and clears the field.
    if (--(*fields)[*field] > 0)
        return;
    // The entry has to go, not just fall to zero, because pendingFieldSet reads the keys and
    // ignores the counts.
    fields->remove(*field);
    if (fields->isEmpty())
        m_pendingFields.erase(fields);
    if (isOpen(key))
        emit pendingFieldsChanged();
}

EditingFieldSet IssueFieldEdits::pendingFieldSet() const
{
    EditingFieldSet set;
    if (m_panel->openIssueKey()) {
        // value() gives an empty map for an issue without saves and, unlike operator[], adds no
        // entry.
        for (const EditingField field : m_pendingFields.value(*m_panel->openIssueKey()).keys())
            set.fields.append(int(field));
    }
    return set;
}

void IssueFieldEdits::setSaveNotice(const std::optional<QString> &message)
{
    assignChanged(this, m_saveNotice, message, &IssueFieldEdits::saveNoticeChanged);
}

// A notice for an issue that is no longer open is dropped, whereas reportSaveError keeps its
// message for the return to that issue.
void IssueFieldEdits::reportSaveNotice(const QString &key, const QString &message)
{
    if (isOpen(key))
        setSaveNotice(message);
}

void IssueFieldEdits::setSaveError(const std::optional<QString> &message, const std::optional<EditingField> &refusedField)
{
    // A refused field has meaning only beside a message, so clearing the message clears the field
    // too.
    const std::optional<EditingField> field =
        message && refusedField != EditingField::None ? refusedField : std::nullopt;
    // Both values share one signal, so the same message for a different field still has to get
    // past this check.
    if (m_saveError == message && m_refusedField == field)
        return;
    m_saveError = message;
    m_refusedField = field;
    emit saveErrorChanged();
}

void IssueFieldEdits::setSaveErrorText(const QString &text)
{
    setSaveError(text.isEmpty() ? std::nullopt : std::optional<QString>(text));
}

void IssueFieldEdits::setDraftSummary(const QString &text)
{
    assignChanged(this, m_draftSummary, text, &IssueFieldEdits::draftSummaryChanged);
}

void IssueFieldEdits::setDraftDescription(const std::optional<ADFDocument> &document)
{
    // The draft is set before the binding, so a documentChanged raised by the next line comes back
    // here with the new draft already in place.
    assignChanged(this, m_draftDescription, document, &IssueFieldEdits::draftDescriptionChanged);
    m_descriptionDraft->setDocument(m_draftDescription);
}

QString IssueFieldEdits::draftDescriptionText() const
{
    return m_draftDescription ? m_draftDescription->plainText() : QString();
}

void IssueFieldEdits::setDraftDescriptionText(const QString &plainText)
{
    // Rebuilding from plain text loses formatting, so a text field that merely writes back what it
    // was given must leave the document alone.
    if (plainText == draftDescriptionText())
        return;
    // Cleared text becomes no description at all, not a document with nothing in it.
    setDraftDescription(plainText.isEmpty() ? std::nullopt
                                            : std::optional<ADFDocument>(ADFDocument::fromPlainText(plainText)));
}

void IssueFieldEdits::setDraftLabels(const QStringList &labels)
{
    assignChanged(this, m_draftLabels, labels, &IssueFieldEdits::draftLabelsChanged);
}

void IssueFieldEdits::setDraftLabelInput(const QString &text)
{
    assignChanged(this, m_draftLabelInput, text, &IssueFieldEdits::draftLabelInputChanged);
}

void IssueFieldEdits::setDraftStoryPoints(const QString &text)
{
    assignChanged(this, m_draftStoryPoints, text, &IssueFieldEdits::draftStoryPointsChanged);
}

void IssueFieldEdits::setDraftDueDate(const QDate &date)
{
    assignChanged(this, m_draftDueDate, date, &IssueFieldEdits::draftDueDateChanged);
}

QString IssueFieldEdits::draftDueDateText() const
{
    return IssueFieldValues::formatDueDate(m_draftDueDate);
}

void IssueFieldEdits::setDraftDueDateText(const QString &text)
{
    // Text that does not parse, such as a half-typed date, leaves the last good date in the draft.
    if (const std::optional<QDate> date = IssueFieldValues::parseDueDate(text))
        setDraftDueDate(*date);
}

void IssueFieldEdits::setDraftHasDueDate(bool value)
{
    assignChanged(this, m_draftHasDueDate, value, &IssueFieldEdits::draftHasDueDateChanged);
}

void IssueFieldEdits::setSelectedVersionIds(const QStringList &ids)
{
    // Drops repeats and keeps the order of first appearance: 3, 1, 3 becomes 3, 1.
    QStringList unique;
    unique.reserve(ids.size());
    for (const QString &id : ids) {
        if (!unique.contains(id))
            unique.append(id);
    }
    assignChanged(this, m_selectedVersionIds, unique, &IssueFieldEdits::selectedVersionIdsChanged);
}

QString IssueFieldEdits::editingFieldName() const
{
    return m_editingField ? editingFieldName(*m_editingField) : QString();
}

// Some rows hold null strings (StoryPoints and Status in the second column, Status also in the
// last), so readers must allow for them. QT_TRANSLATE_NOOP only marks the text for extraction; it
// still has to be translated where it is shown. None has no row.
const QList<IssueFieldEdits::FieldNames> &IssueFieldEdits::fieldNames()
{
    static const QList<FieldNames> names{
        {EditingField::Summary, "summary", "summary", QT_TRANSLATE_NOOP("IssueFieldEdits", "summary")},
        {EditingField::Description, "description", "description",
         QT_TRANSLATE_NOOP("IssueFieldEdits", "description")},
        {EditingField::Assignee, "assignee", "assignee", QT_TRANSLATE_NOOP("IssueFieldEdits", "assignee")},
        {EditingField::Labels, "labels", "labels", QT_TRANSLATE_NOOP("IssueFieldEdits", "labels")},
        {EditingField::FixVersions, "fixVersions", "fixVersions",
         QT_TRANSLATE_NOOP("IssueFieldEdits", "fix versions")},
        {EditingField::StoryPoints, nullptr, "storyPoints", QT_TRANSLATE_NOOP("IssueFieldEdits", "story points")},
        {EditingField::DueDate, "duedate", "dueDate", QT_TRANSLATE_NOOP("IssueFieldEdits", "due date")},
        {EditingField::Priority, "priority", "priority", QT_TRANSLATE_NOOP("IssueFieldEdits", "priority")},
        {EditingField::IssueType, "issuetype", "issueType", QT_TRANSLATE_NOOP("IssueFieldEdits", "issue type")},
        {EditingField::Status, nullptr, "status", nullptr},
    };
    return names;
}

QString IssueFieldEdits::editingFieldName(EditingField field)
{
    for (const FieldNames &names : fieldNames()) {
        if (names.field == field)
            return QString::fromLatin1(names.name);
    }
    return QString();
}

// The field being left is stored before m_editingField changes, because keepEditedDraft uses that
// member to choose which draft to read. Starting the field that is already open therefore stores
// its changed draft and takes it straight back, so nothing typed is lost.
void IssueFieldEdits::startEditing(EditingField field)
{
    if (!m_panel->shownIssue() || field == EditingField::None)
        return;
    // The draft of the field being left stays with this issue.
    keepEditedDraft();
    setEditingField(field);
    setSaveError(std::nullopt);
    if (hasDraft(field)) {
        std::optional<FieldDraft> kept;
        if (m_panel->openIssueKey()) {
            auto drafts = m_keptDrafts.find(*m_panel->openIssueKey());
            if (drafts != m_keptDrafts.end() && drafts->contains(field)) {
                // Taken out, not copied: while a field is open its values live in the draft
                // members, and keepEditedDraft puts them back on leaving.
                kept = drafts->take(field);
                emit keptDraftsChanged();
            }
        }
        // Kept work wins over the issue's present value.
        applyDraft(field, kept ? *kept : draftFromIssue(field));
    }
}

// The fields listed here need matching cases in draftFromIssue, currentDraft and applyDraft.
// Others, such as Assignee or Status, can be open for editing but have no text or list to keep.
bool IssueFieldEdits::hasDraft(EditingField field)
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

// Serves both as the starting value of an editor and as the baseline that tells whether a draft
// was changed. Its values must take the same form as those of currentDraft, or an untouched field
// would count as work.
IssueFieldEdits::FieldDraft IssueFieldEdits::draftFromIssue(EditingField field) const
{
    FieldDraft draft;
    if (!m_panel->shownIssue())
        return draft;
    const JiraIssueFields &fields = m_panel->shownIssue()->fields();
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
        // Held as text, the form the draft member has, so that both sides compare alike.
        draft.storyPoints = IssueFieldValues::storyPointsDraft(m_panel->shownStoryPoints());
        break;
    case EditingField::DueDate: {
        const std::optional<QDate> date =
            fields.duedate ? IssueFieldValues::parseDueDate(*fields.duedate) : std::nullopt;
        // Without a due date the draft is today with hasDueDate false, which gives the date editor
        // a day to start from without claiming the issue has one.
        draft.dueDate = date.value_or(m_panel->today());
        draft.hasDueDate = fields.duedate.has_value();
        break;
    }
    default:
        break;
    }
    return draft;
}

// Fills in the one field's values and leaves the rest at their defaults, as draftFromIssue does,
// so a comparison of the two turns on that field alone.
IssueFieldEdits::FieldDraft IssueFieldEdits::currentDraft(EditingField field) const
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
        // A label typed but not yet added counts as work: draftFromIssue leaves this input empty,
        // so the two drafts differ.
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

// Goes through the setters so that their change signals reach the editors and version ids lose
// their repeats.
void IssueFieldEdits::applyDraft(EditingField field, const FieldDraft &draft)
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

// Needs the issue still shown, since the draft is measured against it.
void IssueFieldEdits::keepEditedDraft()
{
    if (!m_panel->openIssueKey() || !m_panel->shownIssue() || !m_editingField || !hasDraft(*m_editingField))
        return;
    const EditingField field = *m_editingField;
    const FieldDraft draft = currentDraft(field);
    QMap<EditingField, FieldDraft> &drafts = m_keptDrafts[*m_panel->openIssueKey()];
    // A draft typed back to the issue's own value is no longer work, so an older kept one is
    // removed as well.
    if (draft != draftFromIssue(field))
        drafts.insert(field, draft);
    else
        drafts.remove(field);
    // The operator[] above creates an entry even if nothing is kept, and hasUnsavedWork takes any
    // entry as work. The reference is not valid after this removal.
    if (drafts.isEmpty())
        m_keptDrafts.remove(*m_panel->openIssueKey());
    emit keptDraftsChanged();
}

// Has to run before the key, the issue or the editing field changes, as switchToIssue does,
// because it reads all three.
void IssueFieldEdits::keepOpenIssueWork()
{
    if (!m_panel->openIssueKey())
        return;
    const QString key = *m_panel->openIssueKey();
    keepEditedDraft();
    const bool draftKept = m_editingField && m_keptDrafts.value(key).contains(*m_editingField);
    // Left before a resumed edit was taken up (the issue was still loading):
    // the resume stays.
    if (m_editingField && hasDraft(*m_editingField) && (draftKept || m_saveError))
        m_resumeField.insert(key, *m_editingField);
    else if (m_panel->shownIssue())
        m_resumeField.remove(key);
    // The error follows its issue; without one, a message kept from an earlier visit is removed so
    // that it does not return.
    if (m_saveError)
        m_keptSaveErrors.insert(key, *m_saveError);
    else
        m_keptSaveErrors.remove(key);
}

void IssueFieldEdits::restoreKeptWork(const QString &key)
{
    // take() gives an empty string when nothing was kept, which the next line turns into no error.
    // The refused field is not stored with the message, so it comes back without one.
    const QString error = m_keptSaveErrors.take(key);
    setSaveError(error.isEmpty() ? std::nullopt : std::optional<QString>(error));
    setSaveNotice(std::nullopt);
    // Sent even though no draft moved, because keptDraftFieldSet answers for the open issue and
    // that has changed.
    emit keptDraftsChanged();
}

void IssueFieldEdits::resumeEditing(const QString &key)
{
    // The issue must be loaded, as its values are the fallback below, and a field the user has
    // opened meanwhile is not replaced.
    if (!isOpen(key) || !m_panel->shownIssue() || m_editingField || !m_resumeField.contains(key))
        return;
    // Taking the mark makes the resume happen once. Unlike startEditing, this leaves the save
    // error standing, so a restored message stays beside its field.
    const EditingField field = m_resumeField.take(key);
    setEditingField(field);
    auto drafts = m_keptDrafts.find(key);
    if (drafts != m_keptDrafts.end() && drafts->contains(field)) {
        applyDraft(field, drafts->take(field));
        emit keptDraftsChanged();
    } else {
        // Reached when the field was marked because of a save error and had no differing draft.
        applyDraft(field, draftFromIssue(field));
    }
    // The versions editor offers the project's versions.
    if (field == EditingField::FixVersions)
        m_panel->versionsWanted();
}

// Returns false for errors other than not found, which leaves them to the caller.
bool IssueFieldEdits::reportIssueGone(const QString &key, const std::exception_ptr &error)
{
    if (!APIError::isNotFound(error))
        return false;
    reportSaveError(key, tr("%1 is no longer on the site, so the change was not saved.").arg(key));
    m_panel->issueFoundGone(key);
    return true;
}

// For an issue that is not open, the message waits in m_keptSaveErrors until restoreKeptWork shows
// it; the refused field is not kept.
void IssueFieldEdits::reportSaveError(const QString &key, const QString &message,
                                      const std::optional<EditingField> &refusedField)
{
    if (isOpen(key))
        setSaveError(message, refusedField);
    else
        m_keptSaveErrors.insert(key, message);
}

bool IssueFieldEdits::hasUnsavedWork() const
{
    if (!m_keptDrafts.isEmpty())
        return true;
    // The open editor's draft is not in the kept map until the field is left, so it is compared
    // with the issue directly.
    return m_panel->shownIssue() && m_editingField && hasDraft(*m_editingField)
           && currentDraft(*m_editingField) != draftFromIssue(*m_editingField);
}

void IssueFieldEdits::keepWorkForNextSession()
{
    if (!m_panel->draftsOfSession())
        return;
    // Moves the open field's draft into the maps first, so the copy below includes it.
    keepOpenIssueWork();
    // A copy, so the pruning below leaves this session's own resume marks alone.
    SessionWork work{m_panel->openIssueKey().value_or(QString()), m_keptDrafts, m_resumeField};
    // Only what differs from the issue is work; a resume without a draft
    // (a save error) has nothing to bring back.
    for (auto it = work.resumeFields.begin(); it != work.resumeFields.end();) {
        if (work.drafts.value(it.key()).contains(it.value()))
            ++it;
        else
            it = work.resumeFields.erase(it);
    }
    if (work.drafts.isEmpty()) {
        // Emptied on purpose, so that work stored earlier does not come back.
        m_panel->draftsOfSession()->setValue(fieldDraftsSlot, QVariant());
        return;
    }
    qCInfo(lcIssueDetailViewModel, "Keeping unsaved field drafts of %lld issue(s) for the next session",
           qlonglong(work.drafts.size()));
    m_panel->draftsOfSession()->setValue(fieldDraftsSlot, QVariant::fromValue(work));
}

// Returns the key of the issue that was open then, or an empty string if there was none or no work
// was stored.
QString IssueFieldEdits::takeUpWorkOfEarlierSession()
{
    if (!m_panel->draftsOfSession())
        return QString();
    const QVariant value = m_panel->draftsOfSession()->value(fieldDraftsSlot);
    // An empty slot gives an invalid QVariant, whose type differs too, so this one test covers
    // both cases.
    if (value.metaType() != QMetaType::fromType<SessionWork>())
        return QString();
    // Emptied on reading, so the same work is not merged twice.
    m_panel->draftsOfSession()->setValue(fieldDraftsSlot, QVariant());
    const SessionWork work = value.value<SessionWork>();
    for (auto it = work.drafts.cbegin(); it != work.drafts.cend(); ++it) {
        QMap<EditingField, FieldDraft> &drafts = m_keptDrafts[it.key()];
        for (auto field = it->cbegin(); field != it->cend(); ++field) {
            // Drafts of this session win field by field: with a summary kept here and a summary
            // and labels stored, only the labels are added.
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
    if (m_panel->openIssueKey() && m_panel->shownIssue())
        resumeEditing(*m_panel->openIssueKey());
    return work.openIssueKey;
}

// Lists the fields with drafts set aside for the open issue; startEditing and resumeEditing take a
// draft out when they open its field.
EditingFieldSet IssueFieldEdits::keptDraftFieldSet() const
{
    EditingFieldSet set;
    if (m_panel->openIssueKey()) {
        for (const EditingField field : m_keptDrafts.value(*m_panel->openIssueKey()).keys())
            set.fields.append(int(field));
    }
    return set;
}
