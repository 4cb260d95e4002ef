/*
 * Connects the create form, the loader that fetches what it offers, and the signals the sheet
 * listens to. Issue types arriving from the loader lead to a chosen type, which starts a metadata
 * load; that metadata goes into the form and decides which rows and options are shown. Edits
 * travel the other way: the form's signals are passed on as signals of this object, which also
 * trigger a new check of the fields. Loading, submitting, summary and type changes end in
 * updateDerived(), which announces the loading and create-button states only when they differ from
 * the last announced ones.
 */
#include "create/CreateIssueViewModel.h"

#include "core/ChangeRule.h"
#include "create/CreateFieldListModel.h"
#include "create/CreateFieldRules.h"
#include "create/CreateLogging.h"
#include "create/ParentCandidateQuery.h"
#include "services/PendingAttachmentListModel.h"
#include "model/JiraIssueFields.h"

#include <algorithm>

namespace {

// Gives one option per allowed value, in the same order, so an empty list yields no options.
QList<OptionValue> createOptions(const QList<AllowedValue> &values)
{
    QList<OptionValue> options;
    options.reserve(values.size());
    for (const AllowedValue &value : values)
        options.append(CreateFieldRules::option(value));
    return options;
}

} // namespace

// The loader is built last because its callbacks reach into the form fields, which must exist by
// then. It gets four of the services; the full set stays in m_services.
CreateIssueViewModel::CreateIssueViewModel(QString projectKey, Services services, QObject *parent)
    : QObject(parent),
      m_projectKey(std::move(projectKey)),
      m_services(services),
      m_fields(new CreateFormFields(m_projectKey, this)),
      m_fieldsModel(new CreateFieldListModel(m_fields, this)),
      m_pendingAttachments(new PendingAttachmentListModel(this)),
      m_uploadStatus(new UploadStatus(this)),
      m_descriptionContent(new ADFDocumentBinding(this)),
      m_loader(new CreateSheetLoader(
          m_projectKey, {services.projects, services.fields, services.issues, services.users},
          {.clearError = [this] { setError(std::nullopt); },
           .showFailure = [this](const QString &message) { showLoadFailure(message); },
           .metaLoadStarted = [this] { m_fields->clearValidation(); },
           .applyMeta = [this](CreateMetaResponse meta) { return applyCreateMeta(std::move(meta)); },
           .metaApplied =
               [this](const QString &issueTypeId) {
                   // The id check keeps values typed for one issue type from landing on the
                   // defaults of another: if the form was kept for type A and the metadata of type
                   // B arrives, nothing is applied here.
                   if (m_keptForm && m_keptForm->issueTypeId == issueTypeId)
                       applyKeptForm();
               }},
          this))
{
    // The list is announced before a type is chosen, so listeners already have the new types when
    // the selection changes.
    connect(m_loader, &CreateSheetLoader::issueTypesChanged, this, [this] {
        emit issueTypesChanged();
        chooseLoadedIssueType();
    });
    // Both loading flags feed showsLoading(), so each change of either has to recompute the
    // derived state.
    connect(m_loader, &CreateSheetLoader::isLoadingIssueTypesChanged, this, [this] {
        emit isLoadingIssueTypesChanged();
        updateDerived();
    });
    connect(m_loader, &CreateSheetLoader::isLoadingMetaChanged, this, [this] {
        emit isLoadingMetaChanged();
        updateDerived();
    });
    // The users of the lists are known by id to the choices made from them.
    connect(m_loader, &CreateSheetLoader::assignableUsersChanged, this, [this] {
        // Remembering comes before the signal, so a listener that reacts by choosing one of these
        // users by id can already be served by knownUser().
        rememberUsers(m_loader->assignableUsers());
        emit assignableUsersChanged();
    });
    connect(m_loader, &CreateSheetLoader::userSearchResultsChanged, this, [this] {
        rememberUsers(m_loader->userSearchResults());
        emit userSearchResultsChanged();
    });
    connect(m_loader, &CreateSheetLoader::isLoadingAssignableUsersChanged, this,
            &CreateIssueViewModel::isLoadingAssignableUsersChanged);
    connect(m_loader, &CreateSheetLoader::assignableUsersFailedChanged, this,
            &CreateIssueViewModel::assignableUsersFailedChanged);
    connect(m_loader, &CreateSheetLoader::userSearchFailedChanged, this, &CreateIssueViewModel::userSearchFailedChanged);
    connect(m_loader, &CreateSheetLoader::parentCandidatesChanged, this,
            &CreateIssueViewModel::parentCandidatesChanged);
    connect(m_loader, &CreateSheetLoader::isLoadingParentsChanged, this,
            &CreateIssueViewModel::isLoadingParentsChanged);
    // The editor's edits become the description (equal values stop the echo).
    connect(m_descriptionContent, &ADFDocumentBinding::documentChanged, this,
            [this] { setDescription(m_descriptionContent->document()); });
    // The editor's document is updated before the signal goes out, so listeners find both copies
    // of the description in agreement.
    connect(m_fields, &CreateFormFields::descriptionChanged, this, [this] {
        m_descriptionContent->setDocument(m_fields->description());
        emit descriptionChanged();
    });
    // The summary is the one form value canCreate() reads, so this forward needs a lambda that
    // also recomputes the derived state, unlike the plain forwards below.
    connect(m_fields, &CreateFormFields::summaryChanged, this, [this] {
        emit summaryChanged();
        updateDerived();
    });
    connect(m_fields, &CreateFormFields::createMetaChanged, this, &CreateIssueViewModel::createMetaChanged);
    connect(m_fields, &CreateFormFields::selectedPriorityChanged, this, &CreateIssueViewModel::selectedPriorityChanged);
    connect(m_fields, &CreateFormFields::selectedAssigneeChanged, this, &CreateIssueViewModel::selectedAssigneeChanged);
    connect(m_fields, &CreateFormFields::labelsChanged, this, &CreateIssueViewModel::labelsChanged);
    connect(m_fields, &CreateFormFields::selectedComponentsChanged, this,
            &CreateIssueViewModel::selectedComponentsChanged);
    connect(m_fields, &CreateFormFields::selectedFixVersionsChanged, this,
            &CreateIssueViewModel::selectedFixVersionsChanged);
    connect(m_fields, &CreateFormFields::dueDateChanged, this, &CreateIssueViewModel::dueDateChanged);
    connect(m_fields, &CreateFormFields::selectedParentChanged, this, &CreateIssueViewModel::selectedParentChanged);
    connect(m_fields, &CreateFormFields::additionalFieldValuesChanged, this,
            &CreateIssueViewModel::additionalFieldValuesChanged);
    // An edited value refreshes just its own row, while new metadata rebuilds the whole list and
    // changed messages refresh only the validation state.
    connect(m_fields, &CreateFormFields::fieldValueChanged, m_fieldsModel, &CreateFieldListModel::refreshField);
    connect(m_fields, &CreateFormFields::messagesChanged, this, &CreateIssueViewModel::validationErrorsChanged);
    connect(this, &CreateIssueViewModel::createMetaChanged, m_fieldsModel, &CreateFieldListModel::rebuild);
    connect(this, &CreateIssueViewModel::validationErrorsChanged, m_fieldsModel,
            &CreateFieldListModel::refreshValidation);
    // A new editable property needs its signal in this list, or editing it would leave old
    // messages standing. Changes of metadata and of issue type are not in it, since they are not
    // edits of a value.
    for (auto edited : {&CreateIssueViewModel::summaryChanged, &CreateIssueViewModel::descriptionChanged,
                        &CreateIssueViewModel::selectedPriorityChanged, &CreateIssueViewModel::selectedAssigneeChanged,
                        &CreateIssueViewModel::labelsChanged, &CreateIssueViewModel::selectedFixVersionsChanged,
                        &CreateIssueViewModel::selectedComponentsChanged, &CreateIssueViewModel::dueDateChanged,
                        &CreateIssueViewModel::selectedParentChanged,
                        &CreateIssueViewModel::additionalFieldValuesChanged})
        connect(this, edited, this, &CreateIssueViewModel::revalidateEditedFields);
}

// The form, models and loader have this object as parent, so QObject's destructor deletes them,
// after the plain members of this class are already gone.
CreateIssueViewModel::~CreateIssueViewModel() = default;

// --- Issue types and metadata ------------------------------------------------

void CreateIssueViewModel::chooseLoadedIssueType()
{
    // A type that is already selected survives a reload of the list, as both steps below require
    // that none is chosen.
    const QList<JiraIssueType> &types = m_loader->issueTypes();
    // The type of a form kept from an earlier session, while there is one.
    if (!m_selectedIssueType && m_keptForm) {
        const auto kept = std::find_if(types.cbegin(), types.cend(), [this](const JiraIssueType &type) {
            return type.id == m_keptForm->issueTypeId;
        });
        if (kept != types.cend())
            setSelectedIssueType(*kept);
    }
    // Checked again because there may be no kept form, or its type may no longer be offered. With
    // only sub-task types, or none, nothing is selected and canCreate() stays false.
    if (!m_selectedIssueType) {
        const auto first =
            std::find_if(types.cbegin(), types.cend(), [](const JiraIssueType &type) { return !type.subtask; });
        if (first != types.cend())
            setSelectedIssueType(*first);
    }
}

void CreateIssueViewModel::setSelectedIssueType(const std::optional<JiraIssueType> &type)
{
    // canCreate() depends on whether a type is chosen, so the derived state follows a real change
    // only; the load below runs even when the type is the same.
    if (assignChanged(this, m_selectedIssueType, type, &CreateIssueViewModel::selectedIssueTypeChanged))
        updateDerived();
    // Every assignment of a type reloads its metadata and applies its
    // defaults again. loadCreateMeta never throws.
    if (type)
        loadCreateMeta(type->id);
}

void CreateIssueViewModel::setSelectedIssueTypeId(const QString &id)
{
    // An id that is not among the loaded types clears the selection, and clearing starts no
    // metadata load.
    for (const JiraIssueType &type : std::as_const(m_loader->issueTypes())) {
        if (type.id == id) {
            setSelectedIssueType(type);
            return;
        }
    }
    setSelectedIssueType(std::nullopt);
}

void CreateIssueViewModel::setCreateMeta(const CreateMetaResponse &meta)
{
    // The first metadata ends the loading state even while a load flag is still set, hence the
    // update right after storing it.
    m_fields->setCreateMeta(meta);
    updateDerived();
}

std::optional<QString> CreateIssueViewModel::epicLinkFieldId() const
{
    return CreateFieldRules::epicLinkFieldId(createMeta());
}

QStringList CreateIssueViewModel::parentIssueTypeNames() const
{
    // Needs the full type list besides the selected type, so the result can change when either of
    // them does.
    return ParentCandidateQuery::parentIssueTypeNames(m_selectedIssueType, m_loader->issueTypes());
}

bool CreateIssueViewModel::showsDescription() const
{
    return CreateFieldRules::hasField(createMeta(), QStringLiteral("description"));
}

bool CreateIssueViewModel::showsAssignee() const
{
    return CreateFieldRules::hasField(createMeta(), QStringLiteral("assignee"));
}

bool CreateIssueViewModel::showsLabels() const
{
    return CreateFieldRules::hasField(createMeta(), QStringLiteral("labels"));
}

bool CreateIssueViewModel::showsDueDate() const
{
    return CreateFieldRules::hasField(createMeta(), QStringLiteral("duedate"));
}

QList<OptionValue> CreateIssueViewModel::priorityOptions() const
{
    return createOptions(CreateFieldRules::allowedValues(createMeta(), QStringLiteral("priority")));
}

bool CreateIssueViewModel::priorityRequired() const
{
    return CreateFieldRules::isRequired(createMeta(), QStringLiteral("priority"));
}

QList<OptionValue> CreateIssueViewModel::componentOptions() const
{
    return createOptions(CreateFieldRules::allowedValues(createMeta(), QStringLiteral("components")));
}

QList<OptionValue> CreateIssueViewModel::fixVersionOptions() const
{
    QList<AllowedValue> offered;
    for (const AllowedValue &value : CreateFieldRules::allowedValues(createMeta(), QStringLiteral("fixVersions"))) {
        // A missing flag counts as false, so a version with neither flag is offered, while one
        // with released true and no archived flag is left out.
        if (!value.released.value_or(false) && !value.archived.value_or(false))
            offered.append(value);
    }
    return createOptions(offered);
}

QList<OptionValue> CreateIssueViewModel::issueTypeOptions() const
{
    return OptionValue::listFrom(m_loader->issueTypes());
}

// --- Users --------------------------------------------------------------------

void CreateIssueViewModel::rememberUsers(const QList<JiraUser> &users)
{
    // Adds to the users already known instead of replacing them, so someone picked from an earlier
    // search can still be found after the next one. For a repeated account id the latest data
    // wins.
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

void CreateIssueViewModel::setUserSearchQuery(const QString &query)
{
    // Only stores the text; searching is a separate call.
    assignChanged(this, m_userSearchQuery, query, &CreateIssueViewModel::userSearchQueryChanged);
}

QList<OptionValue> CreateIssueViewModel::parentCandidateOptions() const
{
    QList<OptionValue> options;
    const QList<JiraIssue> &candidates = m_loader->parentCandidates();
    options.reserve(candidates.size());
    for (const JiraIssue &issue : candidates)
        options.append(CreateFieldRules::parentOption(issue));
    return options;
}

// --- Status -------------------------------------------------------------------

bool CreateIssueViewModel::showsLoading() const
{
    // Once metadata is present, a further load does not bring the loading state back, so the form
    // stays visible while another type's metadata is fetched.
    return !createMeta() && (m_loader->isLoadingIssueTypes() || m_loader->isLoadingMeta());
}

bool CreateIssueViewModel::canCreate() const
{
    // A summary of spaces alone counts as empty. Other required fields are not considered here;
    // validation reports those.
    return !m_isSubmitting && !summary().trimmed().isEmpty() && m_selectedIssueType.has_value();
}

void CreateIssueViewModel::updateDerived()
{
    // The property getters compute their values afresh; the stored copies exist to detect a
    // change. Typing "a" into an empty summary may turn canCreate true and signal once, and typing
    // "ab" then signals nothing.
    const bool showsLoadingNow = showsLoading();
    assignChanged(this, m_showsLoading, showsLoadingNow, &CreateIssueViewModel::showsLoadingChanged);
    const bool canCreateNow = canCreate();
    assignChanged(this, m_canCreate, canCreateNow, &CreateIssueViewModel::canCreateChanged);
}

void CreateIssueViewModel::setIsSubmitting(bool submitting)
{
    if (!assignChanged(this, m_isSubmitting, submitting, &CreateIssueViewModel::isSubmittingChanged))
        return;
    updateDerived();
}

void CreateIssueViewModel::setError(const std::optional<QString> &error)
{
    // Set before the early return, so even a repeated identical text loses its earlier source. A
    // caller that wants another source has to set it after this call.
    m_errorSource = ErrorSource::Other;
    // Any other message (or none) replaces that of a failed load.
    if (m_error == error && m_loader->failedLoad() == CreateSheetLoader::FailedLoad::None)
        return;
    m_error = error;
    // Must precede the signal: canRetryLoad is announced through errorChanged and reads the
    // loader's failed load. That is also why an unchanged text still signals when a failed load is
    // being dropped.
    m_loader->forgetFailedLoad();
    emit errorChanged();
}

void CreateIssueViewModel::showLoadFailure(const QString &message)
{
    // Unlike setError(), this leaves the loader's failed load in place, so retrying remains
    // possible, and it signals even if the same message is shown twice.
    m_errorSource = ErrorSource::Other;
    m_error = message;
    emit errorChanged();
}
