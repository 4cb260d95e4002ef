// The form's choices in CreateIssueViewModel that come from its loaded lists
// (an assignee, a parent, a user field's user), and the form that outlives
// the session; the values themselves are in CreateFormFields.

#include "create/CreateIssueViewModel.h"

#include "create/CreateLogging.h"
#include "services/SessionDrafts.h"

// An id that knownUser() cannot resolve leaves the assignee already selected in place.
void CreateIssueViewModel::chooseAssignee(const QString &accountId)
{
    if (const auto user = knownUser(accountId))
        setSelectedAssignee(user);
}

// Matches by key among the parent candidates the loader holds at that moment, so before they are
// loaded, or for an unknown key, the selected parent stays as it was.
void CreateIssueViewModel::chooseParent(const QString &key)
{
    for (const JiraIssue &issue : m_loader->parentCandidates()) {
        if (issue.key() == key) {
            setSelectedParent(issue);
            return;
        }
    }
}

void CreateIssueViewModel::setFieldUser(const QString &fieldId, const QString &accountId)
{
    // An empty id is how a user field is cleared; an unknown one changes nothing.
    if (accountId.isEmpty()) {
        setUserValue(std::nullopt, fieldId);
        return;
    }
    if (const auto user = knownUser(accountId))
        setUserValue(user, fieldId);
}

// --- Work that outlives the session ---------------------------------------------

const QString CreateIssueViewModel::formDraftSlot = QStringLiteral("create.form");

void CreateIssueViewModel::keepFormForNextSession(SessionDrafts *drafts) const
{
    if (!drafts)
        return;
    // A kept form carries the id of its issue type, so without a chosen type there is nothing to
    // keep. Returning here leaves the slot's earlier content alone.
    if (!hasTypedForm() || !m_selectedIssueType)
        return;
    qCInfo(lcCreateIssueViewModel, "Keeping the create form of %s for the next session", qUtf8Printable(m_projectKey));
    drafts->setValue(formDraftSlot, QVariant::fromValue(KeptForm{m_projectKey, m_selectedIssueType->id, form()}));
}

void CreateIssueViewModel::takeUpFormOfEarlierSession(SessionDrafts *drafts)
{
    if (!drafts)
        return;
    const QVariant value = drafts->value(formDraftSlot);
    // An empty slot fails the type check. A form of another project stays in the slot, because
    // this returns before the slot is cleared.
    if (value.metaType() != QMetaType::fromType<KeptForm>() || value.value<KeptForm>().projectKey != m_projectKey)
        return;
    // Emptying the slot lets the form be taken up only once; value is a separate copy and still
    // holds it.
    drafts->setValue(formDraftSlot, QVariant());
    m_keptForm = value.value<KeptForm>();
}

void CreateIssueViewModel::applyKeptForm()
{
    // Call this only while m_keptForm holds a form, as it is dereferenced unchecked. The copy is
    // needed because reset() destroys the original before restore() reads it.
    const CreateFormState kept = m_keptForm->form;
    m_keptForm.reset();
    qCInfo(lcCreateIssueViewModel, "The create form of %s is back", qUtf8Printable(m_projectKey));
    m_fields->restore(kept);
}
