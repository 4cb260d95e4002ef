/*
 * Loads what the create form chooses from and hands the results to its owner. Issue types and user
 * lists live in ProjectOptions, whose signals are passed on, while the signed-in user and the
 * parent candidates are kept here. Create metadata is not stored but goes out through the hooks,
 * in the order metaLoadStarted, applyMeta, metaApplied. A failed load of issue types or metadata
 * is remembered in m_failedLoad, from which retryLoad() picks what to repeat. Coroutines that use
 * members after a co_await first check a QPointer, since the loader may be deleted while they
 * wait.
 */
#include "create/CreateSheetLoader.h"

#include "core/ChangeRule.h"
#include "create/CreateLogging.h"
#include "create/ParentCandidateQuery.h"
#include "services/AbstractFieldService.h"
#include "services/AbstractIssueService.h"
#include "services/AbstractUserService.h"
#include "services/FetchOrLog.h"
#include "services/ProjectOptions.h"
#include "services/SignedInService.h"

#include <QPointer>

#include <algorithm>
#include <exception>

// The ProjectOptions object gets this loader as its QObject parent and is deleted with it.
CreateSheetLoader::CreateSheetLoader(QString projectKey, Services services, Hooks hooks, QObject *parent)
    : QObject(parent),
      m_projectKey(std::move(projectKey)),
      m_services(services),
      m_hooks(std::move(hooks)),
      m_options(new ProjectOptions(services.projects, services.users, lcCreateIssueViewModel, this))
{
    // Reads the member, because the parameter projectKey was already moved from in the initializer
    // list.
    m_options->setProjectKey(m_projectKey);
    connect(m_options, &ProjectOptions::issueTypesChanged, this, &CreateSheetLoader::issueTypesChanged);
    connect(m_options, &ProjectOptions::isLoadingIssueTypesChanged, this,
            &CreateSheetLoader::isLoadingIssueTypesChanged);
    connect(m_options, &ProjectOptions::assignableUsersChanged, this, &CreateSheetLoader::assignableUsersChanged);
    connect(m_options, &ProjectOptions::isLoadingAssignableUsersChanged, this,
            &CreateSheetLoader::isLoadingAssignableUsersChanged);
    connect(m_options, &ProjectOptions::assignableUsersFailedChanged, this,
            &CreateSheetLoader::assignableUsersFailedChanged);
    connect(m_options, &ProjectOptions::userSearchResultsChanged, this, &CreateSheetLoader::userSearchResultsChanged);
    connect(m_options, &ProjectOptions::userSearchFailedChanged, this, &CreateSheetLoader::userSearchFailedChanged);
}

CreateSheetLoader::~CreateSheetLoader() = default;

const QList<JiraIssueType> &CreateSheetLoader::issueTypes() const
{
    return m_options->issueTypes();
}

bool CreateSheetLoader::isLoadingIssueTypes() const
{
    return m_options->isLoadingIssueTypes();
}

const QList<JiraUser> &CreateSheetLoader::assignableUsers() const
{
    return m_options->assignableUsers();
}

bool CreateSheetLoader::isLoadingAssignableUsers() const
{
    return m_options->isLoadingAssignableUsers();
}

bool CreateSheetLoader::assignableUsersFailed() const
{
    return m_options->assignableUsersFailed();
}

const QList<JiraUser> &CreateSheetLoader::userSearchResults() const
{
    return m_options->userSearchResults();
}

bool CreateSheetLoader::userSearchFailed() const
{
    return m_options->userSearchFailed();
}

QCoro::Task<void> CreateSheetLoader::loadIssueTypes()
{
    QPointer<CreateSheetLoader> self(this);
    // Drops the message and the retry target of any earlier failure, one of the metadata included.
    clearError();
    auto loading = m_options->loadIssueTypes();
    co_await loading;
    if (!self)
        co_return;
    // ProjectOptions reports a failure as text instead of throwing; an empty text means the load
    // succeeded.
    if (const QString &failure = m_options->issueTypesFailure(); !failure.isEmpty()) {
        setLoadFailure(FailedLoad::IssueTypes, tr("Failed to load issue types: %1").arg(failure));
        co_return;
    }
    qCInfo(lcCreateIssueViewModel, "Loaded %lld issue types for project %s",
           qlonglong(m_options->issueTypes().size()), qUtf8Printable(m_projectKey));
}

// The id is taken by value so that the coroutine owns it across its suspensions; a reference could
// dangle by the time the reply is logged.
QCoro::Task<void> CreateSheetLoader::loadCreateMeta(QString issueTypeId)
{
    QPointer<CreateSheetLoader> self(this);
    // Only the latest load may change the form: a reply for a type chosen
    // before arrives too late to describe the current one.
    const quint64 serial = ++m_metaLoadSerial;
    setIsLoadingMeta(true);
    if (m_hooks.metaLoadStarted)
        m_hooks.metaLoadStarted();
    try {
        auto fetching = signedInService(m_services.fields).fetchCreateMeta(m_projectKey, issueTypeId);
        const CreateMetaResponse meta = co_await fetching;
        if (!self)
            co_return;
        // If type A's load took serial 1 and type B's then took 2, A's reply finds 1 != 2 and
        // leaves the form alone. The loading flag stays set, as it now belongs to B's load.
        if (serial != m_metaLoadSerial) {
            qCDebug(lcCreateIssueViewModel, "Dropped create metadata of issue type %s: another type was chosen",
                    qUtf8Printable(issueTypeId));
            co_return;
        }
        // The metadata is in: a message that it failed before goes.
        if (m_failedLoad == FailedLoad::Metadata)
            clearError();
        // The hook is a coroutine and may suspend, so the loader can be deleted or another type
        // chosen meanwhile. That is why both self and the serial are checked again before
        // metaApplied.
        if (m_hooks.applyMeta) {
            auto applying = m_hooks.applyMeta(meta);
            co_await applying;
            if (!self)
                co_return;
        }
        if (serial == m_metaLoadSerial && m_hooks.metaApplied)
            m_hooks.metaApplied(issueTypeId);
        QStringList ids = meta.fields.keys();
        std::sort(ids.begin(), ids.end());
        qCInfo(lcCreateIssueViewModel, "createMeta fields for issue type %s: [%s]", qUtf8Printable(issueTypeId),
               qUtf8Printable(ids.join(QStringLiteral(", "))));
        qCInfo(lcCreateIssueViewModel, "Loaded create metadata for issue type: %s", qUtf8Printable(issueTypeId));
    } catch (const std::exception &e) {
        // The failure may arrive after the loader is gone, so this check comes before any member
        // is used. Exceptions thrown while the metadata is applied also end up here and count as a
        // failed metadata load.
        if (!self)
            co_return;
        const QString description = UserFacingError::describe(e);
        qCCritical(lcCreateIssueViewModel, "Failed to load create metadata: %s", qUtf8Printable(description));
        // The failure of a superseded load is only logged; showing it would put a message about
        // the earlier type over the form of the current one.
        if (serial == m_metaLoadSerial)
            setLoadFailure(FailedLoad::Metadata, tr("Failed to load field metadata: %1").arg(description));
    }
    // Only the latest load ends the loading state, on success and failure alike.
    if (serial == m_metaLoadSerial)
        setIsLoadingMeta(false);
}

// Gives nullopt when the fetch fails, and remembers the user only on success. A failure does not
// touch m_failedLoad, so retryLoad() will not repeat this fetch.
QCoro::Task<std::optional<JiraUser>> CreateSheetLoader::loadCurrentUser()
{
    QPointer<CreateSheetLoader> self(this);
    auto fetching = fetchOrLog<JiraUser>(
        this, [this] { return signedInService(m_services.users).fetchCurrentUser(); }, lcCreateIssueViewModel,
        QStringLiteral("Failed to load current user"));
    const std::optional<JiraUser> user = co_await fetching;
    if (!self || !user)
        co_return std::nullopt;
    m_currentUser = user;
    co_return user;
}

QCoro::Task<void> CreateSheetLoader::loadAssignableUsers()
{
    // A filled list or a running load makes the call a no-op, while a list still empty after a
    // failure can be requested again.
    if (!assignableUsers().isEmpty() || isLoadingAssignableUsers())
        co_return;
    auto loading = m_options->loadAssignableUsers();
    co_await loading;
}

QCoro::Task<void> CreateSheetLoader::searchUsers(QString query)
{
    auto searching = m_options->searchUsers(std::move(query));
    co_await searching;
}

QCoro::Task<void> CreateSheetLoader::loadParentCandidates(std::optional<JiraIssueType> chosenType)
{
    // Candidates are fetched only while the list is empty, so a failed or empty search can be
    // repeated. Without a chosen type there are no parent types to derive the query from.
    if (!m_parentCandidates.isEmpty() || m_isLoadingParents || !chosenType)
        co_return;
    QPointer<CreateSheetLoader> self(this);
    setIsLoadingParents(true);
    const QString jql = ParentCandidateQuery::jql(
        m_projectKey, ParentCandidateQuery::parentIssueTypeNames(chosenType, m_options->issueTypes()));
    auto searching = fetchOrLog<QList<JiraIssue>>(
        this, [this, jql] { return signedInService(m_services.issues).searchIssues(jql, 50); }, lcCreateIssueViewModel,
        QStringLiteral("Failed to load parent candidates"));
    const std::optional<QList<JiraIssue>> issues = co_await searching;
    if (!self)
        co_return;
    // A failed search leaves the list untouched and shows no message; the loading flag below is
    // dropped either way.
    if (issues)
        setParentCandidates(*issues);
    setIsLoadingParents(false);
}

// The tasks are not awaited: a QCoro task starts when called and runs on after its Task object is
// discarded.
void CreateSheetLoader::retryLoad(const std::optional<JiraIssueType> &chosenType)
{
    switch (m_failedLoad) {
    case FailedLoad::IssueTypes:
        loadIssueTypes();
        break;
    case FailedLoad::Metadata:
        // Cleared here because loadCreateMeta() clears an old failure only once its reply is in,
        // whereas loadIssueTypes() does so at its start. Without a chosen type, only the message
        // goes.
        clearError();
        if (chosenType)
            loadCreateMeta(chosenType->id);
        break;
    case FailedLoad::None:
        break;
    }
}

void CreateSheetLoader::setIsLoadingMeta(bool loading)
{
    assignChanged(this, m_isLoadingMeta, loading, &CreateSheetLoader::isLoadingMetaChanged);
}

void CreateSheetLoader::setLoadFailure(FailedLoad what, const QString &message)
{
    // Recorded before the hook runs, so a retry started from within showFailure already finds its
    // target.
    m_failedLoad = what;
    if (m_hooks.showFailure)
        m_hooks.showFailure(message);
}

void CreateSheetLoader::clearError()
{
    // Forgetting the failed load together with its message means a later retryLoad() does nothing.
    m_failedLoad = FailedLoad::None;
    if (m_hooks.clearError)
        m_hooks.clearError();
}

void CreateSheetLoader::setParentCandidates(const QList<JiraIssue> &issues)
{
    assignChanged(this, m_parentCandidates, issues, &CreateSheetLoader::parentCandidatesChanged);
}

void CreateSheetLoader::setIsLoadingParents(bool loading)
{
    assignChanged(this, m_isLoadingParents, loading, &CreateSheetLoader::isLoadingParentsChanged);
}
