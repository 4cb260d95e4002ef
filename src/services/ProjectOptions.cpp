#include "services/ProjectOptions.h"

#include "core/ChangeRule.h"
#include "model/JiraProject.h"
#include "model/UserFacingError.h"
#include "services/AbstractProjectService.h"
#include "services/AbstractUserService.h"
#include "services/Attempt.h"
#include "services/FetchOrLog.h"
#include "services/SignedInService.h"

#include <QPointer>

ProjectOptions::ProjectOptions(AbstractProjectService *projects, AbstractUserService *users,
                               QMessageLogger::CategoryFunction log, QObject *parent)
    : QObject(parent), m_projects(projects), m_users(users), m_log(log)
{
}

void ProjectOptions::setProjectKey(const std::optional<QString> &key)
{
    if (m_projectKey == key)
        return;
    m_projectKey = key;
    ++m_projectGeneration;
    // The lists of the project before are not this one's; loads still
    // running for it end unseen.
    setAssignableUsers({});
    setIsLoadingAssignableUsers(false);
    setAssignableUsersFailed(false);
    setVersions({});
    setIsLoadingVersions(false);
    setIssueTypes({});
    setIsLoadingIssueTypes(false);
    m_issueTypesFailure.clear();
    emit projectKeyChanged();
}

QCoro::Task<void> ProjectOptions::loadAssignableUsers()
{
    if (!m_projectKey)
        co_return;
    QPointer<ProjectOptions> self(this);
    const quint64 generation = m_projectGeneration;
    setIsLoadingAssignableUsers(true);
    setAssignableUsersFailed(false);
    auto fetching = fetchOrLog<QList<JiraUser>>(
        this, [service = m_users, key = *m_projectKey] { return signedInService(service).fetchAssignableUsers(key); },
        m_log, QStringLiteral("Failed to load assignable users"));
    const std::optional<QList<JiraUser>> users = co_await fetching;
    if (!self || generation != m_projectGeneration)
        co_return;
    // A failed load is not an empty list: the picker says so.
    setAssignableUsersFailed(!users.has_value());
    if (users)
        setAssignableUsers(*users);
    setIsLoadingAssignableUsers(false);
}

QCoro::Task<void> ProjectOptions::loadVersions()
{
    if (!m_projectKey)
        co_return;
    QPointer<ProjectOptions> self(this);
    const quint64 generation = m_projectGeneration;
    setIsLoadingVersions(true);
    auto fetching = fetchOrLog<QList<JiraFixVersion>>(
        this, [service = m_projects, key = *m_projectKey] { return signedInService(service).fetchVersions(key); },
        m_log, QStringLiteral("Failed to load versions"));
    const std::optional<QList<JiraFixVersion>> versions = co_await fetching;
    if (!self || generation != m_projectGeneration)
        co_return;
    if (versions)
        setVersions(*versions);
    setIsLoadingVersions(false);
}

QCoro::Task<bool> ProjectOptions::loadIssueTypes()
{
    if (!m_projectKey)
        co_return false;
    QPointer<ProjectOptions> self(this);
    const quint64 generation = m_projectGeneration;
    setIsLoadingIssueTypes(true);
    m_issueTypesFailure.clear();
    auto fetching = attempt<JiraProject>(
        [service = m_projects, key = *m_projectKey] { return signedInService(service).fetchProject(key); });
    const Attempt<JiraProject> fetched = co_await fetching;
    if (!self || generation != m_projectGeneration)
        co_return false;
    if (fetched.succeeded()) {
        setIssueTypes(fetched.value->issueTypes.value_or(QList<JiraIssueType>()));
    } else {
        m_issueTypesFailure = fetched.failure;
        qCCritical(m_log, "Failed to load issue types: %s", qUtf8Printable(fetched.failure));
    }
    setIsLoadingIssueTypes(false);
    co_return fetched.succeeded();
}

QCoro::Task<void> ProjectOptions::loadPriorities()
{
    QPointer<ProjectOptions> self(this);
    setIsLoadingPriorities(true);
    auto fetching = fetchOrLog<QList<JiraPriority>>(
        this, [service = m_projects] { return signedInService(service).fetchPriorities(); }, m_log,
        QStringLiteral("Failed to load priorities"));
    const std::optional<QList<JiraPriority>> priorities = co_await fetching;
    if (!self)
        co_return;
    if (priorities)
        setPriorities(*priorities);
    setIsLoadingPriorities(false);
}

QCoro::Task<void> ProjectOptions::searchUsers(QString query)
{
    const quint64 serial = ++m_userSearchSerial;
    if (query.trimmed().isEmpty()) {
        setUserSearchResults({});
        setUserSearchFailed(false);
        co_return;
    }
    QPointer<ProjectOptions> self(this);
    auto searching = fetchOrLog<QList<JiraUser>>(
        this, [service = m_users, query] { return signedInService(service).searchUsers(query); }, m_log,
        QStringLiteral("User search failed"));
    const std::optional<QList<JiraUser>> users = co_await searching;
    if (!self || serial != m_userSearchSerial)
        co_return;
    // A failed search is not an empty one: the picker says so.
    setUserSearchFailed(!users.has_value());
    if (users)
        setUserSearchResults(*users);
}

void ProjectOptions::setAssignableUsers(const QList<JiraUser> &users)
{
    assignChanged(this, m_assignableUsers, users, &ProjectOptions::assignableUsersChanged);
}

void ProjectOptions::setIsLoadingAssignableUsers(bool loading)
{
    assignChanged(this, m_isLoadingAssignableUsers, loading, &ProjectOptions::isLoadingAssignableUsersChanged);
}

void ProjectOptions::setAssignableUsersFailed(bool failed)
{
    assignChanged(this, m_assignableUsersFailed, failed, &ProjectOptions::assignableUsersFailedChanged);
}

void ProjectOptions::setUserSearchResults(const QList<JiraUser> &users)
{
    assignChanged(this, m_userSearchResults, users, &ProjectOptions::userSearchResultsChanged);
}

void ProjectOptions::setUserSearchFailed(bool failed)
{
    assignChanged(this, m_userSearchFailed, failed, &ProjectOptions::userSearchFailedChanged);
}

void ProjectOptions::setVersions(const QList<JiraFixVersion> &versions)
{
    assignChanged(this, m_versions, versions, &ProjectOptions::versionsChanged);
}

void ProjectOptions::setIsLoadingVersions(bool loading)
{
    assignChanged(this, m_isLoadingVersions, loading, &ProjectOptions::isLoadingVersionsChanged);
}

void ProjectOptions::setPriorities(const QList<JiraPriority> &priorities)
{
    assignChanged(this, m_priorities, priorities, &ProjectOptions::prioritiesChanged);
}

void ProjectOptions::setIsLoadingPriorities(bool loading)
{
    assignChanged(this, m_isLoadingPriorities, loading, &ProjectOptions::isLoadingPrioritiesChanged);
}

void ProjectOptions::setIssueTypes(const QList<JiraIssueType> &types)
{
    assignChanged(this, m_issueTypes, types, &ProjectOptions::issueTypesChanged);
}

void ProjectOptions::setIsLoadingIssueTypes(bool loading)
{
    assignChanged(this, m_isLoadingIssueTypes, loading, &ProjectOptions::isLoadingIssueTypesChanged);
}
