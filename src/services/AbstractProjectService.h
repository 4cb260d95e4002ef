#pragma once

#include "model/JiraFixVersion.h"
#include "model/JiraPriority.h"
#include "model/JiraProject.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>

// Project-level reads: the visible projects (in name order), one project, a
// project's versions and the site's priorities. Every operation throws the
// client's error unchanged on failure.
class AbstractProjectService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~AbstractProjectService() override = default;

    virtual QCoro::Task<QList<JiraProject>> fetchProjects() = 0;
    virtual QCoro::Task<JiraProject> fetchProject(QString projectKeyOrId) = 0;
    virtual QCoro::Task<QList<JiraFixVersion>> fetchVersions(QString projectKeyOrId) = 0;
    virtual QCoro::Task<QList<JiraPriority>> fetchPriorities() = 0;
};
