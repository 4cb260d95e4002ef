// The loaders of CreateIssueViewModel: issue types, create metadata with its
// defaults, the reporter default, assignable users, user search and parent
// candidates. None throws; failures end in log lines and, for issue types
// and metadata, in `error`.

#include "create/CreateIssueViewModel.h"

#include "create/CreateFieldRules.h"
#include "create/CreateLogging.h"
#include "create/ParentCandidateQuery.h"
#include "model/UserFacingError.h"
#include "services/AbstractFieldService.h"
#include "services/AbstractIssueService.h"
#include "services/AbstractUserService.h"
#include "services/FetchOrLog.h"

#include <algorithm>
#include <exception>

QCoro::Task<void> CreateIssueViewModel::loadIssueTypes()
{
    QPointer<CreateIssueViewModel> self(this);
    setError(std::nullopt);
    // The types chosen from come in through chooseLoadedIssueType().
    auto loading = m_options->loadIssueTypes();
    co_await loading;
    if (!self)
        co_return;
    if (const QString &failure = m_options->issueTypesFailure(); !failure.isEmpty()) {
        setLoadFailure(FailedLoad::IssueTypes, tr("Failed to load issue types: %1").arg(failure));
        co_return;
    }
    qCInfo(lcCreateIssueViewModel, "Loaded %lld issue types for project %s",
           qlonglong(m_options->issueTypes().size()), qUtf8Printable(m_projectKey));
}

QCoro::Task<void> CreateIssueViewModel::loadCreateMeta(QString issueTypeId)
{
    QPointer<CreateIssueViewModel> self(this);
    // Only the latest load may change the form: a reply for a type chosen
    // before arrives too late to describe the current one.
    const quint64 serial = ++m_metaLoadSerial;
    setIsLoadingMeta(true);
    setValidationErrors({});
    try {
        auto fetching = signedIn(m_services.fields).fetchCreateMeta(m_projectKey, issueTypeId);
        const CreateMetaResponse meta = co_await fetching;
        if (!self)
            co_return;
        if (serial != m_metaLoadSerial) {
            qCDebug(lcCreateIssueViewModel, "Dropped create metadata of issue type %s: another type was chosen",
                    qUtf8Printable(issueTypeId));
            co_return;
        }
        // The metadata is in: a message that it failed before goes.
        if (m_failedLoad == FailedLoad::Metadata)
            setError(std::nullopt);
        setCreateMeta(meta);
        applyFieldDefaults(meta);
        auto reporter = applyReporterDefault();
        co_await reporter;
        if (!self)
            co_return;
        if (m_keptForm && m_keptForm->issueTypeId == issueTypeId && serial == m_metaLoadSerial)
            applyKeptForm();
        QStringList ids = meta.fields.keys();
        std::sort(ids.begin(), ids.end());
        qCInfo(lcCreateIssueViewModel, "createMeta fields for issue type %s: [%s]", qUtf8Printable(issueTypeId),
               qUtf8Printable(ids.join(QStringLiteral(", "))));
        qCInfo(lcCreateIssueViewModel, "Loaded create metadata for issue type: %s", qUtf8Printable(issueTypeId));
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        const QString description = UserFacingError::describe(e);
        qCCritical(lcCreateIssueViewModel, "Failed to load create metadata: %s", qUtf8Printable(description));
        if (serial == m_metaLoadSerial)
            setLoadFailure(FailedLoad::Metadata, tr("Failed to load field metadata: %1").arg(description));
    }
    if (serial == m_metaLoadSerial)
        setIsLoadingMeta(false);
}

QCoro::Task<void> CreateIssueViewModel::applyReporterDefault()
{
    const QString reporter = QStringLiteral("reporter");
    const auto wantsReporter = [&] {
        return CreateFieldRules::hasField(m_form.createMeta, reporter) && !m_form.userFieldSelections.contains(reporter);
    };
    if (!wantsReporter())
        co_return;
    QPointer<CreateIssueViewModel> self(this);
    if (!m_currentUser) {
        auto fetching = fetchOrLog<JiraUser>(
            this, [this] { return signedIn(m_services.users).fetchCurrentUser(); }, lcCreateIssueViewModel,
            QStringLiteral("Failed to load current user"));
        const std::optional<JiraUser> user = co_await fetching;
        if (!self || !user)
            co_return;
        m_currentUser = user;
        rememberUsers({*user});
    }
    // The form may have changed while the user was fetched.
    if (m_currentUser && wantsReporter())
        setUserValue(m_currentUser, reporter);
}

QCoro::Task<void> CreateIssueViewModel::loadAssignableUsers()
{
    if (!assignableUsers().isEmpty() || isLoadingAssignableUsers())
        co_return;
    auto loading = m_options->loadAssignableUsers();
    co_await loading;
}

QCoro::Task<void> CreateIssueViewModel::searchUsers(QString query)
{
    auto searching = m_options->searchUsers(std::move(query));
    co_await searching;
}

QCoro::Task<void> CreateIssueViewModel::loadParentCandidates()
{
    if (!m_parentCandidates.isEmpty() || m_isLoadingParents || !m_selectedIssueType)
        co_return;
    QPointer<CreateIssueViewModel> self(this);
    setIsLoadingParents(true);
    const QString jql = ParentCandidateQuery::jql(m_projectKey, parentIssueTypeNames());
    auto searching = fetchOrLog<QList<JiraIssue>>(
        this, [this, jql] { return signedIn(m_services.issues).searchIssues(jql, 50); }, lcCreateIssueViewModel,
        QStringLiteral("Failed to load parent candidates"));
    const std::optional<QList<JiraIssue>> issues = co_await searching;
    if (!self)
        co_return;
    if (issues)
        setParentCandidates(*issues);
    setIsLoadingParents(false);
}

void CreateIssueViewModel::startLoadIssueTypes()
{
    loadIssueTypes();
}

void CreateIssueViewModel::startLoadAssignableUsers()
{
    loadAssignableUsers();
}

void CreateIssueViewModel::retryLoad()
{
    switch (m_failedLoad) {
    case FailedLoad::IssueTypes:
        loadIssueTypes();
        break;
    case FailedLoad::Metadata:
        setError(std::nullopt);
        if (m_selectedIssueType)
            loadCreateMeta(m_selectedIssueType->id);
        break;
    case FailedLoad::None:
        break;
    }
}

void CreateIssueViewModel::startSearchUsers(const QString &query)
{
    searchUsers(query);
}

void CreateIssueViewModel::startLoadParentCandidates()
{
    loadParentCandidates();
}
