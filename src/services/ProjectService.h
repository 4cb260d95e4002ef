#pragma once

#include "services/AbstractProjectService.h"

#include <QPointer>

class JiraAPIClient;

// Project-level reads of the platform API, one GET each through the client's
// retry routine. Keeps nothing.
class ProjectService : public AbstractProjectService
{
    Q_OBJECT
public:
    explicit ProjectService(JiraAPIClient *client, QObject *parent = nullptr);

    QCoro::Task<QList<JiraProject>> fetchProjects() override;
    QCoro::Task<JiraProject> fetchProject(QString projectKeyOrId) override;
    QCoro::Task<QList<JiraFixVersion>> fetchVersions(QString projectKeyOrId) override;
    QCoro::Task<QList<JiraPriority>> fetchPriorities() override;

private:
    QPointer<JiraAPIClient> m_client;
};
