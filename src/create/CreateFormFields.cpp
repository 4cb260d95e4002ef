#include "create/CreateFormFields.h"

#include "api/APIError.h"
#include "core/ChangeRule.h"
#include "create/CreateFieldRules.h"
#include "create/CreateIssueRequestBuilder.h"

#include <cmath>

namespace {

QStringList allowedValueIds(const QList<AllowedValue> &values)
{
    QStringList ids;
    for (const AllowedValue &value : values)
        ids.append(value.id);
    return ids;
}

} // namespace

CreateFormFields::CreateFormFields(QString projectKey, QObject *parent)
    : QObject(parent), m_projectKey(std::move(projectKey))
{
}

void CreateFormFields::setCreateMeta(const CreateMetaResponse &meta)
{
    m_form.createMeta = meta;
    emit createMetaChanged();
}

void CreateFormFields::applyDefaults(const CreateMetaResponse &meta)
{
    bool extraChanged = false;
    for (auto it = meta.fields.cbegin(); it != meta.fields.cend(); ++it) {
        if (!it->defaultValue)
            continue;
        const AnyCodableValue &value = *it->defaultValue;
        if (it.key() == QLatin1String("priority")) {
            if (!value.isObject())
                continue;
            const auto id = value.member(QStringLiteral("id"));
            if (!id || !id->isString())
                continue;
            std::optional<AllowedValue> match;
            for (const AllowedValue &option : CreateFieldRules::allowedValues(meta, it.key())) {
                if (option.id == id->toString()) {
                    match = option;
                    break;
                }
            }
            setSelectedPriority(match);
            continue;
        }
        // Defaults of the other fixed rows are not applied: the row shows the
        // field's value, and a hidden default would replace what the user
        // chooses there.
        if (CreateFieldRules::coreFieldIds().contains(it.key()))
            continue;
        m_form.additionalFieldValues.insert(it.key(), value);
        extraChanged = true;
        emit fieldValueChanged(it.key());
    }
    if (extraChanged)
        emit additionalFieldValuesChanged();
}

QList<CreateFieldInfo> CreateFormFields::additionalFields() const
{
    return CreateFieldRules::additionalFields(m_form.createMeta);
}

// --- Fixed rows -------------------------------------------------------------

void CreateFormFields::setSummary(const QString &summary)
{
    assignChanged(this, m_form.summary, summary, &CreateFormFields::summaryChanged);
}

void CreateFormFields::setDescription(const std::optional<ADFDocument> &description)
{
    assignChanged(this, m_form.description, description, &CreateFormFields::descriptionChanged);
}

QString CreateFormFields::descriptionText() const
{
    return m_form.description ? m_form.description->plainText() : QString();
}

void CreateFormFields::setDescriptionText(const QString &text)
{
    setDescription(text.isEmpty() ? std::nullopt : std::optional(ADFDocument::fromPlainText(text)));
}

void CreateFormFields::setSelectedPriority(const std::optional<AllowedValue> &priority)
{
    assignChanged(this, m_form.selectedPriority, priority, &CreateFormFields::selectedPriorityChanged);
}

void CreateFormFields::setSelectedPriorityId(const QString &id)
{
    setSelectedPriority(allowedValue(QStringLiteral("priority"), id));
}

void CreateFormFields::setSelectedAssignee(const std::optional<JiraUser> &user)
{
    assignChanged(this, m_form.selectedAssignee, user, &CreateFormFields::selectedAssigneeChanged);
}

void CreateFormFields::setLabels(const QStringList &labels)
{
    assignChanged(this, m_form.labels, labels, &CreateFormFields::labelsChanged);
}

void CreateFormFields::setSelectedFixVersions(const QList<AllowedValue> &versions)
{
    assignChanged(this, m_form.selectedFixVersions, versions, &CreateFormFields::selectedFixVersionsChanged);
}

QStringList CreateFormFields::selectedFixVersionIds() const
{
    return allowedValueIds(m_form.selectedFixVersions);
}

void CreateFormFields::setSelectedFixVersionIds(const QStringList &ids)
{
    setSelectedFixVersions(allowedValuesById(QStringLiteral("fixVersions"), ids));
}

void CreateFormFields::setSelectedComponents(const QList<AllowedValue> &components)
{
    assignChanged(this, m_form.selectedComponents, components, &CreateFormFields::selectedComponentsChanged);
}

QStringList CreateFormFields::selectedComponentIds() const
{
    return allowedValueIds(m_form.selectedComponents);
}

void CreateFormFields::setSelectedComponentIds(const QStringList &ids)
{
    setSelectedComponents(allowedValuesById(QStringLiteral("components"), ids));
}

void CreateFormFields::setDueDate(const std::optional<QDate> &date)
{
    const std::optional<QDate> value = date && date->isValid() ? date : std::nullopt;
    assignChanged(this, m_form.dueDate, value, &CreateFormFields::dueDateChanged);
}

QString CreateFormFields::dueDateText() const
{
    return m_form.dueDate ? CreateFieldRules::formatDate(*m_form.dueDate) : QString();
}

void CreateFormFields::setDueDateText(const QString &text)
{
    setDueDate(CreateFieldRules::parseDate(text));
}

void CreateFormFields::setSelectedParent(const std::optional<JiraIssue> &parent)
{
    assignChanged(this, m_form.selectedParent, parent, &CreateFormFields::selectedParentChanged);
}

OptionValue CreateFormFields::selectedParentOption() const
{
    return m_form.selectedParent ? CreateFieldRules::parentOption(*m_form.selectedParent) : OptionValue();
}

// --- Extra rows -------------------------------------------------------------

void CreateFormFields::extraValueChanged(const QString &fieldId)
{
    emit additionalFieldValuesChanged();
    emit fieldValueChanged(fieldId);
}

void CreateFormFields::changeExtraValue(const QString &fieldId, const std::function<void(CreateFormState &)> &change)
{
    const auto before = m_form.additionalFieldValues;
    change(m_form);
    if (before != m_form.additionalFieldValues)
        extraValueChanged(fieldId);
}

void CreateFormFields::setTextValue(const QString &text, const QString &fieldId)
{
    changeExtraValue(fieldId, [&](CreateFormState &form) { form.setTextValue(text, fieldId); });
}

void CreateFormFields::setDocumentText(const QString &text, const QString &fieldId)
{
    changeExtraValue(fieldId, [&](CreateFormState &form) { form.setDocumentText(text, fieldId); });
}

void CreateFormFields::setNumberValue(std::optional<double> number, const QString &fieldId)
{
    changeExtraValue(fieldId, [&](CreateFormState &form) { form.setNumberValue(number, fieldId); });
}

void CreateFormFields::setDateValue(std::optional<QDate> date, const QString &fieldId)
{
    changeExtraValue(fieldId, [&](CreateFormState &form) { form.setDateValue(date, fieldId); });
}

void CreateFormFields::setSelectedOption(const std::optional<AllowedValue> &option, const QString &fieldId)
{
    changeExtraValue(fieldId, [&](CreateFormState &form) { form.setSelectedOption(option, fieldId); });
}

void CreateFormFields::setSelectedOptions(const QList<AllowedValue> &options, const QString &fieldId)
{
    changeExtraValue(fieldId, [&](CreateFormState &form) { form.setSelectedOptions(options, fieldId); });
}

void CreateFormFields::setLabelValues(const QStringList &labels, const QString &fieldId)
{
    changeExtraValue(fieldId, [&](CreateFormState &form) { form.setLabelValues(labels, fieldId); });
}

void CreateFormFields::setUserValue(const std::optional<JiraUser> &user, const QString &fieldId)
{
    if (m_form.userValue(fieldId) == user)
        return;
    m_form.setUserValue(user, fieldId);
    extraValueChanged(fieldId);
}

void CreateFormFields::setFieldText(const QString &fieldId, const QString &text)
{
    if (CreateFieldRules::takesDocument(m_form.createMeta, fieldId))
        setDocumentText(text, fieldId);
    else
        setTextValue(text, fieldId);
}

void CreateFormFields::setFieldNumber(const QString &fieldId, const QVariant &number)
{
    bool ok = false;
    const double value = number.toDouble(&ok);
    const bool present = number.isValid() && !number.isNull() && ok && std::isfinite(value);
    setNumberValue(present ? std::optional(value) : std::nullopt, fieldId);
}

void CreateFormFields::setFieldDate(const QString &fieldId, const QString &date)
{
    setDateValue(CreateFieldRules::parseDate(date), fieldId);
}

void CreateFormFields::setFieldOption(const QString &fieldId, const QString &optionId)
{
    setSelectedOption(allowedValue(fieldId, optionId), fieldId);
}

void CreateFormFields::setFieldOptions(const QString &fieldId, const QStringList &optionIds)
{
    setSelectedOptions(allowedValuesById(fieldId, optionIds), fieldId);
}

std::optional<AllowedValue> CreateFormFields::allowedValue(const QString &fieldId, const QString &optionId) const
{
    if (optionId.isEmpty())
        return std::nullopt;
    for (const AllowedValue &value : CreateFieldRules::allowedValues(m_form.createMeta, fieldId)) {
        if (value.id == optionId)
            return value;
    }
    return std::nullopt;
}

QList<AllowedValue> CreateFormFields::allowedValuesById(const QString &fieldId, const QStringList &ids) const
{
    QList<AllowedValue> values;
    for (const QString &id : ids) {
        if (const auto value = allowedValue(fieldId, id))
            values.append(*value);
    }
    return values;
}

// --- A form kept from an earlier session ----------------------------------------

bool CreateFormFields::hasTypedForm() const
{
    return !m_form.summary.trimmed().isEmpty()
           || (m_form.description && !m_form.description->plainText().trimmed().isEmpty())
           || !m_form.labels.isEmpty() || m_form.selectedParent || m_form.dueDate
           || !m_form.selectedFixVersions.isEmpty() || !m_form.selectedComponents.isEmpty();
}

void CreateFormFields::restore(const CreateFormState &kept)
{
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

// --- Checks and messages ------------------------------------------------------------

QMap<QString, AnyCodableValue> CreateFormFields::requestFields(const QString &issueTypeId) const
{
    return CreateIssueRequestBuilder::buildFields(m_form, m_projectKey, issueTypeId);
}

bool CreateFormFields::validate()
{
    setValidationErrors(CreateIssueRequestBuilder::validate(m_form));
    return m_validationErrors.isEmpty();
}

void CreateFormFields::clearValidation()
{
    setValidationErrors({});
}

void CreateFormFields::setValidationErrors(const QMap<QString, QString> &errors)
{
    assignChanged(this, m_validationErrors, errors, &CreateFormFields::messagesChanged);
}

QMap<QString, QString> CreateFormFields::fieldMessages() const
{
    QMap<QString, QString> messages = m_refusedFields;
    messages.insert(m_validationErrors);
    return messages;
}

QString CreateFormFields::keepRefusal(const APIError &refusal, const QMap<QString, AnyCodableValue> &sent)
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

void CreateFormFields::forgetRefusal()
{
    setRefusedFields({}, {});
}

void CreateFormFields::setRefusedFields(const QMap<QString, QString> &messages,
                                        const QMap<QString, AnyCodableValue> &sent)
{
    m_refusedValues = sent;
    assignChanged(this, m_refusedFields, messages, &CreateFormFields::messagesChanged);
}

void CreateFormFields::dropAnsweredRefusals(const QString &issueTypeId)
{
    if (m_refusedFields.isEmpty())
        return;
    const QMap<QString, AnyCodableValue> now = requestFields(issueTypeId);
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

bool CreateFormFields::recheckValidation()
{
    if (m_validationErrors.isEmpty())
        return false;
    const QMap<QString, QString> stillMissing = CreateIssueRequestBuilder::validate(m_form);
    QMap<QString, QString> kept;
    for (auto it = m_validationErrors.cbegin(); it != m_validationErrors.cend(); ++it) {
        if (stillMissing.contains(it.key()))
            kept.insert(it.key(), stillMissing.value(it.key()));
    }
    setValidationErrors(kept);
    return true;
}
