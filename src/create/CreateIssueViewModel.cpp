#include "create/CreateIssueViewModel.h"

#include "create/CreateFieldListModel.h"
#include "create/CreateFieldRules.h"
#include "create/ParentCandidateQuery.h"
#include "create/PendingAttachmentListModel.h"
#include "model/JiraIssueFields.h"

namespace {

QVariantMap optionVariant(const AllowedValue &value)
{
    return {{QStringLiteral("id"), value.id},
            {QStringLiteral("text"), CreateFieldRules::displayText(value)},
            {QStringLiteral("iconUrl"), value.iconUrl.value_or(QString())}};
}

QVariantList optionsVariant(const QList<AllowedValue> &values)
{
    QVariantList list;
    for (const AllowedValue &value : values)
        list.append(optionVariant(value));
    return list;
}

QStringList idsOf(const QList<AllowedValue> &values)
{
    QStringList ids;
    for (const AllowedValue &value : values)
        ids.append(value.id);
    return ids;
}

QString initialsOf(const QString &name)
{
    QString initials;
    for (const QString &part : name.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        initials += part.at(0).toUpper();
        if (initials.size() == 2)
            break;
    }
    return initials;
}

} // namespace

CreateIssueViewModel::CreateIssueViewModel(QString projectKey, Services services, QObject *parent)
    : QObject(parent),
      m_projectKey(std::move(projectKey)),
      m_services(services),
      m_fieldsModel(new CreateFieldListModel(this, this)),
      m_pendingAttachments(new PendingAttachmentListModel(this)),
      m_descriptionContent(new ADFDocumentBinding(this))
{
    // The editor's edits become the description (equal values stop the echo).
    connect(m_descriptionContent, &ADFDocumentBinding::documentChanged, this,
            [this] { setDescription(m_descriptionContent->document()); });
    connect(this, &CreateIssueViewModel::createMetaChanged, m_fieldsModel, &CreateFieldListModel::rebuild);
    connect(this, &CreateIssueViewModel::validationErrorsChanged, m_fieldsModel,
            &CreateFieldListModel::refreshValidation);
}

CreateIssueViewModel::~CreateIssueViewModel() = default;

// --- Issue types and metadata ------------------------------------------------

void CreateIssueViewModel::setIssueTypes(const QList<JiraIssueType> &types)
{
    if (m_issueTypes == types)
        return;
    m_issueTypes = types;
    emit issueTypesChanged();
}

void CreateIssueViewModel::setSelectedIssueType(const std::optional<JiraIssueType> &type)
{
    if (m_selectedIssueType != type) {
        m_selectedIssueType = type;
        emit selectedIssueTypeChanged();
        updateDerived();
    }
    // Every assignment of a type reloads its metadata and applies its
    // defaults again. loadCreateMeta never throws.
    if (type)
        loadCreateMeta(type->id);
}

void CreateIssueViewModel::setSelectedIssueTypeId(const QString &id)
{
    for (const JiraIssueType &type : std::as_const(m_issueTypes)) {
        if (type.id == id) {
            setSelectedIssueType(type);
            return;
        }
    }
    setSelectedIssueType(std::nullopt);
}

void CreateIssueViewModel::setCreateMeta(const CreateMetaResponse &meta)
{
    m_form.createMeta = meta;
    emit createMetaChanged();
    updateDerived();
}

QList<CreateFieldInfo> CreateIssueViewModel::additionalFields() const
{
    return CreateFieldRules::additionalFields(m_form.createMeta);
}

std::optional<QString> CreateIssueViewModel::epicLinkFieldId() const
{
    return CreateFieldRules::epicLinkFieldId(m_form.createMeta);
}

QStringList CreateIssueViewModel::parentIssueTypeNames() const
{
    return ParentCandidateQuery::parentIssueTypeNames(m_selectedIssueType, m_issueTypes);
}

void CreateIssueViewModel::applyFieldDefaults(const CreateMetaResponse &meta)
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
        m_fieldsModel->refreshField(it.key());
    }
    if (extraChanged)
        emit additionalFieldValuesChanged();
}

bool CreateIssueViewModel::showsDescription() const
{
    return CreateFieldRules::hasField(m_form.createMeta, QStringLiteral("description"));
}

bool CreateIssueViewModel::showsAssignee() const
{
    return CreateFieldRules::hasField(m_form.createMeta, QStringLiteral("assignee"));
}

bool CreateIssueViewModel::showsLabels() const
{
    return CreateFieldRules::hasField(m_form.createMeta, QStringLiteral("labels"));
}

bool CreateIssueViewModel::showsDueDate() const
{
    return CreateFieldRules::hasField(m_form.createMeta, QStringLiteral("duedate"));
}

QVariantList CreateIssueViewModel::priorityOptions() const
{
    return optionsVariant(CreateFieldRules::allowedValues(m_form.createMeta, QStringLiteral("priority")));
}

bool CreateIssueViewModel::priorityRequired() const
{
    return CreateFieldRules::isRequired(m_form.createMeta, QStringLiteral("priority"));
}

QVariantList CreateIssueViewModel::componentOptions() const
{
    return optionsVariant(CreateFieldRules::allowedValues(m_form.createMeta, QStringLiteral("components")));
}

QVariantList CreateIssueViewModel::fixVersionOptions() const
{
    QList<AllowedValue> offered;
    for (const AllowedValue &value : CreateFieldRules::allowedValues(m_form.createMeta, QStringLiteral("fixVersions"))) {
        if (!value.released.value_or(false) && !value.archived.value_or(false))
            offered.append(value);
    }
    return optionsVariant(offered);
}

QVariantList CreateIssueViewModel::issueTypesVariant() const
{
    QVariantList list;
    for (const JiraIssueType &type : m_issueTypes) {
        list.append(QVariantMap{{QStringLiteral("id"), type.id},
                                {QStringLiteral("name"), type.name},
                                {QStringLiteral("iconUrl"), type.iconUrl.value_or(QString())}});
    }
    return list;
}

// --- Fixed rows -------------------------------------------------------------

void CreateIssueViewModel::setSummary(const QString &summary)
{
    if (m_form.summary == summary)
        return;
    m_form.summary = summary;
    emit summaryChanged();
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
    if (m_form.selectedPriority == priority)
        return;
    m_form.selectedPriority = priority;
    emit selectedPriorityChanged();
}

void CreateIssueViewModel::setSelectedPriorityId(const QString &id)
{
    setSelectedPriority(allowedValue(QStringLiteral("priority"), id));
}

void CreateIssueViewModel::setSelectedAssignee(const std::optional<JiraUser> &user)
{
    if (m_form.selectedAssignee == user)
        return;
    m_form.selectedAssignee = user;
    emit selectedAssigneeChanged();
}

void CreateIssueViewModel::chooseAssignee(const QString &accountId)
{
    if (const auto user = knownUser(accountId))
        setSelectedAssignee(user);
}

QVariantMap CreateIssueViewModel::selectedAssigneeVariant() const
{
    return userVariant(m_form.selectedAssignee);
}

void CreateIssueViewModel::setLabels(const QStringList &labels)
{
    if (m_form.labels == labels)
        return;
    m_form.labels = labels;
    emit labelsChanged();
}

void CreateIssueViewModel::setSelectedFixVersions(const QList<AllowedValue> &versions)
{
    if (m_form.selectedFixVersions == versions)
        return;
    m_form.selectedFixVersions = versions;
    emit selectedFixVersionsChanged();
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
    if (m_form.selectedComponents == components)
        return;
    m_form.selectedComponents = components;
    emit selectedComponentsChanged();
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
    if (m_form.dueDate == value)
        return;
    m_form.dueDate = value;
    emit dueDateChanged();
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
    if (m_form.selectedParent == parent)
        return;
    m_form.selectedParent = parent;
    emit selectedParentChanged();
}

void CreateIssueViewModel::chooseParent(const QString &key)
{
    for (const JiraIssue &issue : std::as_const(m_parentCandidates)) {
        if (issue.key() == key) {
            setSelectedParent(issue);
            return;
        }
    }
}

QVariantMap CreateIssueViewModel::selectedParentVariant() const
{
    if (!m_form.selectedParent)
        return {};
    return {{QStringLiteral("key"), m_form.selectedParent->key()},
            {QStringLiteral("summary"), m_form.selectedParent->fields().summary}};
}

// --- Extra rows -------------------------------------------------------------

void CreateIssueViewModel::extraValueChanged(const QString &fieldId)
{
    emit additionalFieldValuesChanged();
    m_fieldsModel->refreshField(fieldId);
}

void CreateIssueViewModel::setTextValue(const QString &text, const QString &fieldId)
{
    const auto before = m_form.additionalFieldValues;
    m_form.setTextValue(text, fieldId);
    if (before != m_form.additionalFieldValues)
        extraValueChanged(fieldId);
}

void CreateIssueViewModel::setNumberValue(std::optional<double> number, const QString &fieldId)
{
    const auto before = m_form.additionalFieldValues;
    m_form.setNumberValue(number, fieldId);
    if (before != m_form.additionalFieldValues)
        extraValueChanged(fieldId);
}

void CreateIssueViewModel::setDateValue(std::optional<QDate> date, const QString &fieldId)
{
    const auto before = m_form.additionalFieldValues;
    m_form.setDateValue(date, fieldId);
    if (before != m_form.additionalFieldValues)
        extraValueChanged(fieldId);
}

void CreateIssueViewModel::setSelectedOption(const std::optional<AllowedValue> &option, const QString &fieldId)
{
    const auto before = m_form.additionalFieldValues;
    m_form.setSelectedOption(option, fieldId);
    if (before != m_form.additionalFieldValues)
        extraValueChanged(fieldId);
}

void CreateIssueViewModel::setSelectedOptions(const QList<AllowedValue> &options, const QString &fieldId)
{
    const auto before = m_form.additionalFieldValues;
    m_form.setSelectedOptions(options, fieldId);
    if (before != m_form.additionalFieldValues)
        extraValueChanged(fieldId);
}

void CreateIssueViewModel::setLabelValues(const QStringList &labels, const QString &fieldId)
{
    const auto before = m_form.additionalFieldValues;
    m_form.setLabelValues(labels, fieldId);
    if (before != m_form.additionalFieldValues)
        extraValueChanged(fieldId);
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

// --- Users --------------------------------------------------------------------

QVariantMap CreateIssueViewModel::userVariant(const std::optional<JiraUser> &user)
{
    if (!user)
        return {};
    return {{QStringLiteral("accountId"), user->accountId},
            {QStringLiteral("displayName"), user->displayName},
            {QStringLiteral("avatarUrl"), user->largestAvatarUrl().value_or(QString())},
            {QStringLiteral("initials"), initialsOf(user->displayName)}};
}

void CreateIssueViewModel::rememberUsers(const QList<JiraUser> &users)
{
    for (const JiraUser &user : users)
        m_knownUsers.insert(user.accountId, user);
}

std::optional<JiraUser> CreateIssueViewModel::knownUser(const QString &accountId) const
{
    const auto it = m_knownUsers.constFind(accountId);
    if (it == m_knownUsers.cend())
        return std::nullopt;
    return *it;
}

QVariantList CreateIssueViewModel::assignableUsersVariant() const
{
    QVariantList list;
    for (const JiraUser &user : m_assignableUsers)
        list.append(userVariant(user));
    return list;
}

QVariantList CreateIssueViewModel::userSearchResultsVariant() const
{
    QVariantList list;
    for (const JiraUser &user : m_userSearchResults)
        list.append(userVariant(user));
    return list;
}

void CreateIssueViewModel::setUserSearchQuery(const QString &query)
{
    if (m_userSearchQuery == query)
        return;
    m_userSearchQuery = query;
    emit userSearchQueryChanged();
}

QVariantList CreateIssueViewModel::parentCandidatesVariant() const
{
    QVariantList list;
    for (const JiraIssue &issue : m_parentCandidates) {
        list.append(QVariantMap{{QStringLiteral("key"), issue.key()},
                                {QStringLiteral("summary"), issue.fields().summary}});
    }
    return list;
}

// --- Status -------------------------------------------------------------------

bool CreateIssueViewModel::showsLoading() const
{
    return !m_form.createMeta && (m_isLoadingIssueTypes || m_isLoadingMeta);
}

bool CreateIssueViewModel::canCreate() const
{
    return !m_isSubmitting && !m_form.summary.trimmed().isEmpty() && m_selectedIssueType.has_value();
}

void CreateIssueViewModel::updateDerived()
{
    const bool showsLoadingNow = showsLoading();
    if (m_showsLoading != showsLoadingNow) {
        m_showsLoading = showsLoadingNow;
        emit showsLoadingChanged();
    }
    const bool canCreateNow = canCreate();
    if (m_canCreate != canCreateNow) {
        m_canCreate = canCreateNow;
        emit canCreateChanged();
    }
}

void CreateIssueViewModel::setIsLoadingIssueTypes(bool loading)
{
    if (m_isLoadingIssueTypes == loading)
        return;
    m_isLoadingIssueTypes = loading;
    emit isLoadingIssueTypesChanged();
    updateDerived();
}

void CreateIssueViewModel::setIsLoadingMeta(bool loading)
{
    if (m_isLoadingMeta == loading)
        return;
    m_isLoadingMeta = loading;
    emit isLoadingMetaChanged();
    updateDerived();
}

void CreateIssueViewModel::setIsSubmitting(bool submitting)
{
    if (m_isSubmitting == submitting)
        return;
    m_isSubmitting = submitting;
    emit isSubmittingChanged();
    updateDerived();
}

void CreateIssueViewModel::setError(const std::optional<QString> &error)
{
    if (m_error == error)
        return;
    m_error = error;
    emit errorChanged();
}

void CreateIssueViewModel::setValidationErrors(const QMap<QString, QString> &errors)
{
    if (m_validationErrors == errors)
        return;
    m_validationErrors = errors;
    emit validationErrorsChanged();
}

QVariantMap CreateIssueViewModel::validationErrorsVariant() const
{
    QVariantMap map;
    for (auto it = m_validationErrors.cbegin(); it != m_validationErrors.cend(); ++it)
        map.insert(it.key(), *it);
    return map;
}

void CreateIssueViewModel::setAssignableUsers(const QList<JiraUser> &users)
{
    rememberUsers(users);
    if (m_assignableUsers == users)
        return;
    m_assignableUsers = users;
    emit assignableUsersChanged();
}

void CreateIssueViewModel::setIsLoadingAssignableUsers(bool loading)
{
    if (m_isLoadingAssignableUsers == loading)
        return;
    m_isLoadingAssignableUsers = loading;
    emit isLoadingAssignableUsersChanged();
}

void CreateIssueViewModel::setUserSearchResults(const QList<JiraUser> &users)
{
    rememberUsers(users);
    if (m_userSearchResults == users)
        return;
    m_userSearchResults = users;
    emit userSearchResultsChanged();
}

void CreateIssueViewModel::setParentCandidates(const QList<JiraIssue> &issues)
{
    if (m_parentCandidates == issues)
        return;
    m_parentCandidates = issues;
    emit parentCandidatesChanged();
}

void CreateIssueViewModel::setIsLoadingParents(bool loading)
{
    if (m_isLoadingParents == loading)
        return;
    m_isLoadingParents = loading;
    emit isLoadingParentsChanged();
}
