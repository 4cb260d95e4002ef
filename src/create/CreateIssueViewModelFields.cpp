// The form's values in CreateIssueViewModel: the fixed rows (summary,
// description, priority, assignee, labels, versions, components, due date,
// parent) and the extra rows of the issue type's other fields.

#include "create/CreateIssueViewModel.h"

#include "core/ChangeRule.h"
#include "create/CreateLogging.h"
#include "services/SessionDrafts.h"

#include "create/CreateFieldListModel.h"
#include "create/CreateFieldRules.h"

#include <cmath>

namespace {

QStringList idsOf(const QList<AllowedValue> &values)
{
    QStringList ids;
    for (const AllowedValue &value : values)
        ids.append(value.id);
    return ids;
}

} // namespace

// --- Fixed rows -------------------------------------------------------------

void CreateIssueViewModel::setSummary(const QString &summary)
{
    if (!assignChanged(this, m_form.summary, summary, &CreateIssueViewModel::summaryChanged))
        return;
    updateDerived();
}

void CreateIssueViewModel::setDescription(const std::optional<ADFDocument> &description)
{
    if (m_form.description == description)
        return;
    m_form.description = description;
    m_descriptionContent->setDocument(description);
    emit descriptionChanged();
}

QString CreateIssueViewModel::descriptionText() const
{
    return m_form.description ? m_form.description->plainText() : QString();
}

void CreateIssueViewModel::setDescriptionText(const QString &text)
{
    // Plain text becomes one paragraph; an empty text is no description.
    setDescription(text.isEmpty() ? std::nullopt : std::optional(ADFDocument::fromPlainText(text)));
}

void CreateIssueViewModel::setSelectedPriority(const std::optional<AllowedValue> &priority)
{
    assignChanged(this, m_form.selectedPriority, priority, &CreateIssueViewModel::selectedPriorityChanged);
}

void CreateIssueViewModel::setSelectedPriorityId(const QString &id)
{
    setSelectedPriority(allowedValue(QStringLiteral("priority"), id));
}

void CreateIssueViewModel::setSelectedAssignee(const std::optional<JiraUser> &user)
{
    assignChanged(this, m_form.selectedAssignee, user, &CreateIssueViewModel::selectedAssigneeChanged);
}

void CreateIssueViewModel::chooseAssignee(const QString &accountId)
{
    if (const auto user = knownUser(accountId))
        setSelectedAssignee(user);
}

void CreateIssueViewModel::setLabels(const QStringList &labels)
{
    assignChanged(this, m_form.labels, labels, &CreateIssueViewModel::labelsChanged);
}

void CreateIssueViewModel::setSelectedFixVersions(const QList<AllowedValue> &versions)
{
    assignChanged(this, m_form.selectedFixVersions, versions, &CreateIssueViewModel::selectedFixVersionsChanged);
}

QStringList CreateIssueViewModel::selectedFixVersionIds() const
{
    return idsOf(m_form.selectedFixVersions);
}

void CreateIssueViewModel::setSelectedFixVersionIds(const QStringList &ids)
{
    setSelectedFixVersions(allowedValuesById(QStringLiteral("fixVersions"), ids));
}

void CreateIssueViewModel::setSelectedComponents(const QList<AllowedValue> &components)
{
    assignChanged(this, m_form.selectedComponents, components, &CreateIssueViewModel::selectedComponentsChanged);
}

QStringList CreateIssueViewModel::selectedComponentIds() const
{
    return idsOf(m_form.selectedComponents);
}

void CreateIssueViewModel::setSelectedComponentIds(const QStringList &ids)
{
    setSelectedComponents(allowedValuesById(QStringLiteral("components"), ids));
}

void CreateIssueViewModel::setDueDate(const std::optional<QDate> &date)
{
    const std::optional<QDate> value = date && date->isValid() ? date : std::nullopt;
    assignChanged(this, m_form.dueDate, value, &CreateIssueViewModel::dueDateChanged);
}

QString CreateIssueViewModel::dueDateText() const
{
    return m_form.dueDate ? CreateFieldRules::formatDate(*m_form.dueDate) : QString();
}

void CreateIssueViewModel::setDueDateText(const QString &text)
{
    setDueDate(CreateFieldRules::parseDate(text));
}

void CreateIssueViewModel::setSelectedParent(const std::optional<JiraIssue> &parent)
{
    assignChanged(this, m_form.selectedParent, parent, &CreateIssueViewModel::selectedParentChanged);
}

void CreateIssueViewModel::chooseParent(const QString &key)
{
    for (const JiraIssue &issue : m_loader->parentCandidates()) {
        if (issue.key() == key) {
            setSelectedParent(issue);
            return;
        }
    }
}

OptionValue CreateIssueViewModel::selectedParentOption() const
{
    return m_form.selectedParent ? CreateFieldRules::parentOption(*m_form.selectedParent) : OptionValue();
}

// --- Extra rows -------------------------------------------------------------

void CreateIssueViewModel::extraValueChanged(const QString &fieldId)
{
    emit additionalFieldValuesChanged();
    m_fieldsModel->refreshField(fieldId);
}

void CreateIssueViewModel::changeExtraValue(const QString &fieldId, const std::function<void(CreateFormState &)> &change)
{
    const auto before = m_form.additionalFieldValues;
    change(m_form);
    if (before != m_form.additionalFieldValues)
        extraValueChanged(fieldId);
}

void CreateIssueViewModel::setTextValue(const QString &text, const QString &fieldId)
{
    changeExtraValue(fieldId, [&](CreateFormState &form) { form.setTextValue(text, fieldId); });
}

void CreateIssueViewModel::setDocumentText(const QString &text, const QString &fieldId)
{
    changeExtraValue(fieldId, [&](CreateFormState &form) { form.setDocumentText(text, fieldId); });
}

void CreateIssueViewModel::setNumberValue(std::optional<double> number, const QString &fieldId)
{
    changeExtraValue(fieldId, [&](CreateFormState &form) { form.setNumberValue(number, fieldId); });
}

void CreateIssueViewModel::setDateValue(std::optional<QDate> date, const QString &fieldId)
{
    changeExtraValue(fieldId, [&](CreateFormState &form) { form.setDateValue(date, fieldId); });
}

void CreateIssueViewModel::setSelectedOption(const std::optional<AllowedValue> &option, const QString &fieldId)
{
    changeExtraValue(fieldId, [&](CreateFormState &form) { form.setSelectedOption(option, fieldId); });
}

void CreateIssueViewModel::setSelectedOptions(const QList<AllowedValue> &options, const QString &fieldId)
{
    changeExtraValue(fieldId, [&](CreateFormState &form) { form.setSelectedOptions(options, fieldId); });
}

void CreateIssueViewModel::setLabelValues(const QStringList &labels, const QString &fieldId)
{
    changeExtraValue(fieldId, [&](CreateFormState &form) { form.setLabelValues(labels, fieldId); });
}

void CreateIssueViewModel::setUserValue(const std::optional<JiraUser> &user, const QString &fieldId)
{
    if (m_form.userValue(fieldId) == user)
        return;
    m_form.setUserValue(user, fieldId);
    extraValueChanged(fieldId);
}

void CreateIssueViewModel::setFieldText(const QString &fieldId, const QString &text)
{
    if (CreateFieldRules::takesDocument(m_form.createMeta, fieldId))
        setDocumentText(text, fieldId);
    else
        setTextValue(text, fieldId);
}

void CreateIssueViewModel::setFieldNumber(const QString &fieldId, const QVariant &number)
{
    bool ok = false;
    const double value = number.toDouble(&ok);
    const bool present = number.isValid() && !number.isNull() && ok && std::isfinite(value);
    setNumberValue(present ? std::optional(value) : std::nullopt, fieldId);
}

void CreateIssueViewModel::setFieldDate(const QString &fieldId, const QString &date)
{
    setDateValue(CreateFieldRules::parseDate(date), fieldId);
}

void CreateIssueViewModel::setFieldOption(const QString &fieldId, const QString &optionId)
{
    setSelectedOption(allowedValue(fieldId, optionId), fieldId);
}

void CreateIssueViewModel::setFieldOptions(const QString &fieldId, const QStringList &optionIds)
{
    setSelectedOptions(allowedValuesById(fieldId, optionIds), fieldId);
}

void CreateIssueViewModel::setFieldLabels(const QString &fieldId, const QStringList &labels)
{
    setLabelValues(labels, fieldId);
}

void CreateIssueViewModel::setFieldUser(const QString &fieldId, const QString &accountId)
{
    if (accountId.isEmpty()) {
        setUserValue(std::nullopt, fieldId);
        return;
    }
    if (const auto user = knownUser(accountId))
        setUserValue(user, fieldId);
}

std::optional<AllowedValue> CreateIssueViewModel::allowedValue(const QString &fieldId, const QString &optionId) const
{
    if (optionId.isEmpty())
        return std::nullopt;
    for (const AllowedValue &value : CreateFieldRules::allowedValues(m_form.createMeta, fieldId)) {
        if (value.id == optionId)
            return value;
    }
    return std::nullopt;
}

QList<AllowedValue> CreateIssueViewModel::allowedValuesById(const QString &fieldId, const QStringList &ids) const
{
    QList<AllowedValue> values;
    for (const QString &id : ids) {
        if (const auto value = allowedValue(fieldId, id))
            values.append(*value);
    }
    return values;
}

// --- Work that outlives the session ---------------------------------------------

const QString CreateIssueViewModel::formDraftSlot = QStringLiteral("create.form");

void CreateIssueViewModel::keepFormForNextSession(SessionDrafts *drafts) const
{
    if (!drafts)
        return;
    if (!hasTypedForm() || !m_selectedIssueType)
        return;
    qCInfo(lcCreateIssueViewModel, "Keeping the create form of %s for the next session", qUtf8Printable(m_projectKey));
    drafts->setValue(formDraftSlot, QVariant::fromValue(KeptForm{m_projectKey, m_selectedIssueType->id, m_form}));
}

bool CreateIssueViewModel::hasTypedForm() const
{
    return !m_form.summary.trimmed().isEmpty()
           || (m_form.description && !m_form.description->plainText().trimmed().isEmpty())
           || !m_form.labels.isEmpty() || m_form.selectedParent || m_form.dueDate
           || !m_form.selectedFixVersions.isEmpty() || !m_form.selectedComponents.isEmpty();
}

void CreateIssueViewModel::takeUpFormOfEarlierSession(SessionDrafts *drafts)
{
    if (!drafts)
        return;
    const QVariant value = drafts->value(formDraftSlot);
    if (value.metaType() != QMetaType::fromType<KeptForm>() || value.value<KeptForm>().projectKey != m_projectKey)
        return;
    drafts->setValue(formDraftSlot, QVariant());
    m_keptForm = value.value<KeptForm>();
}

void CreateIssueViewModel::applyKeptForm()
{
    const CreateFormState kept = m_keptForm->form;
    m_keptForm.reset();
    qCInfo(lcCreateIssueViewModel, "The create form of %s is back", qUtf8Printable(m_projectKey));
    setSummary(kept.summary);
    setDescription(kept.description);
    if (kept.selectedPriority)
        setSelectedPriority(kept.selectedPriority);
    if (kept.selectedAssignee)
        setSelectedAssignee(kept.selectedAssignee);
    setLabels(kept.labels);
    setSelectedFixVersions(kept.selectedFixVersions);
    setSelectedComponents(kept.selectedComponents);
    setDueDate(kept.dueDate);
    setSelectedParent(kept.selectedParent);
    // The extra rows this type still has take their values back.
    for (auto it = kept.additionalFieldValues.cbegin(); it != kept.additionalFieldValues.cend(); ++it) {
        if (!CreateFieldRules::hasField(m_form.createMeta, it.key()) || m_form.additionalFieldValues.value(it.key()) == it.value())
            continue;
        m_form.additionalFieldValues.insert(it.key(), it.value());
        if (kept.userFieldSelections.contains(it.key()))
            m_form.userFieldSelections.insert(it.key(), kept.userFieldSelections.value(it.key()));
        extraValueChanged(it.key());
    }
}
