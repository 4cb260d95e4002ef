#include "services/ProjectService.h"

#include "app/LogCategories.h"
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
    const auto reply = co_await client.request<JiraProjectsResponse>(JiraEndpoint::projects());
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
    co_return co_await client.request<JiraProject>(JiraEndpoint::project(projectKeyOrId));
}

QCoro::Task<QList<JiraFixVersion>> ProjectService::fetchVersions(QString projectKeyOrId)
{
    qCDebug(lcProjectService, "Fetching versions for project: %s", qUtf8Printable(projectKeyOrId));
    JiraAPIClient &client = ServiceSupport::client(m_client);
    QList<JiraFixVersion> versions =
        co_await client.request<QList<JiraFixVersion>>(JiraEndpoint::projectVersions(projectKeyOrId));
    qCInfo(lcProjectService, "Fetched %lld versions for project %s", static_cast<long long>(versions.size()),
           qUtf8Printable(projectKeyOrId));
    co_return versions;
}

QCoro::Task<QList<JiraPriority>> ProjectService::fetchPriorities()
{
    qCDebug(lcProjectService, "Fetching priorities");
    JiraAPIClient &client = ServiceSupport::client(m_client);
    QList<JiraPriority> priorities = co_await client.request<QList<JiraPriority>>(JiraEndpoint::priorities());
    qCInfo(lcProjectService, "Fetched %lld priorities", static_cast<long long>(priorities.size()));
    co_return priorities;
}
