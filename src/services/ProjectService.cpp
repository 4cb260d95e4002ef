#include "services/ProjectService.h"

#include "services/ServiceLogging.h"
#include "model/JiraProjectsResponse.h"
#include "services/LocalizedOrder.h"
#include "services/ServiceSupport.h"

ProjectService::ProjectService(JiraAPIClient *client, QObject *parent)
    : AbstractProjectService(parent), m_client(client)
{
}

QCoro::Task<QList<JiraProject>> ProjectService::fetchProjects()
{
    qCDebug(lcProjectService, "Fetching projects");
    JiraAPIClient &client = ServiceSupport::client(m_client);
    auto projectsTask = client.request<JiraProjectsResponse>(JiraEndpoint::projects());
    const auto reply = co_await std::move(projectsTask);
    // Only the values count; the counters of a paged reply are not followed.
    QList<JiraProject> projects = reply.values.value_or(QList<JiraProject>{});
    qCInfo(lcProjectService, "Fetched %lld projects", static_cast<long long>(projects.size()));
    LocalizedOrder::sortBy(projects, [](const JiraProject &p) -> const QString & { return p.name; });
    co_return projects;
}

QCoro::Task<JiraProject> ProjectService::fetchProject(QString projectKeyOrId)
{
    qCDebug(lcProjectService, "Fetching project: %s", qUtf8Printable(projectKeyOrId));
    JiraAPIClient &client = ServiceSupport::client(m_client);
    auto projectTask = client.request<JiraProject>(JiraEndpoint::project(projectKeyOrId));
    co_return co_await std::move(projectTask);
}

QCoro::Task<QList<JiraFixVersion>> ProjectService::fetchVersions(QString projectKeyOrId)
{
    qCDebug(lcProjectService, "Fetching versions for project: %s", qUtf8Printable(projectKeyOrId));
    JiraAPIClient &client = ServiceSupport::client(m_client);
    auto projectVersionsTask = client.request<QList<JiraFixVersion>>(JiraEndpoint::projectVersions(projectKeyOrId));
    QList<JiraFixVersion> versions =
        co_await std::move(projectVersionsTask);
    qCInfo(lcProjectService, "Fetched %lld versions for project %s", static_cast<long long>(versions.size()),
           qUtf8Printable(projectKeyOrId));
    co_return versions;
}

QCoro::Task<QList<JiraPriority>> ProjectService::fetchPriorities()
{
    qCDebug(lcProjectService, "Fetching priorities");
    JiraAPIClient &client = ServiceSupport::client(m_client);
    auto prioritiesTask = client.request<QList<JiraPriority>>(JiraEndpoint::priorities());
    QList<JiraPriority> priorities = co_await std::move(prioritiesTask);
    qCInfo(lcProjectService, "Fetched %lld priorities", static_cast<long long>(priorities.size()));
    co_return priorities;
}
