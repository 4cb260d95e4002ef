#include "services/UserService.h"

#include "services/ServiceLogging.h"
#include "services/LocalizedOrder.h"
#include "services/ServiceSupport.h"

UserService::UserService(JiraAPIClient *client, QObject *parent)
    : AbstractUserService(parent), m_client(client)
{
}

QCoro::Task<QList<JiraUser>> UserService::searchUsers(QString query)
{
    qCDebug(lcUserService, "Searching users with query: %s", qUtf8Printable(query));
    JiraAPIClient &client = ServiceSupport::client(m_client);
    auto userSearchTask = client.request<QList<JiraUser>>(JiraEndpoint::userSearch(query));
    QList<JiraUser> users = co_await std::move(userSearchTask);
    qCInfo(lcUserService, "Found %lld users for query '%s'", static_cast<long long>(users.size()),
           qUtf8Printable(query));
    co_return users;
}

QCoro::Task<JiraUser> UserService::fetchCurrentUser()
{
    // No log lines of its own, by design.
    JiraAPIClient &client = ServiceSupport::client(m_client);
    auto myselfTask = client.request<JiraUser>(JiraEndpoint::myself());
    co_return co_await std::move(myselfTask);
}

QCoro::Task<QList<JiraUser>> UserService::fetchAssignableUsers(QString projectKey)
{
    qCDebug(lcUserService, "Fetching assignable users for project: %s", qUtf8Printable(projectKey));
    JiraAPIClient &client = ServiceSupport::client(m_client);
    auto assignableUsersTask = client.request<QList<JiraUser>>(JiraEndpoint::assignableUsers(projectKey));
    QList<JiraUser> users = co_await std::move(assignableUsersTask);
    qCInfo(lcUserService, "Found %lld assignable users for project %s", static_cast<long long>(users.size()),
           qUtf8Printable(projectKey));
    LocalizedOrder::sortBy(users, [](const JiraUser &u) -> const QString & { return u.displayName; });
    co_return users;
}
