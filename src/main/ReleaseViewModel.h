#pragma once

#include <QtQml/qqmlregistration.h>

#include "model/JiraFixVersion.h"
#include "model/JiraIssue.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>

#include <optional>

class AbstractIssueService;
class AbstractProjectService;

// The sidebar's release section for the selected project: the project's
// active versions (neither released nor archived), the chosen version and
// the issues whose fix version it is. Replies for a project or a version
// that is no longer the current one are dropped.
class ReleaseViewModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the main view model")

public:
    ReleaseViewModel(AbstractProjectService *projectService, AbstractIssueService *issueService,
                     QObject *parent = nullptr);
    ~ReleaseViewModel() override;

    QCoro::Task<void> loadVersions(QString projectKey);
    void removeIssue(const QString &key);
    QCoro::Task<void> reloadIssue(QString key);
    std::optional<QString> projectKey() const { return m_projectKey; }
    std::optional<QString> loadedVersionId() const { return m_loadedVersionId; }
    const QList<JiraIssue> &issues() const { return m_issues; }
    void setIssues(const QList<JiraIssue> &issues);
    // Clears everything for another project (the loading flags stay).
    void reset(const QString &projectKey);

    static QList<JiraIssue> applyIssueUpdate(const JiraIssue &issue, const QList<JiraIssue> &issues,
                                             const QString &versionId);

signals:
    void issuesChanged();

private:
    AbstractProjectService *m_projectService;
    AbstractIssueService *m_issueService;
    QList<JiraIssue> m_issues;
    std::optional<QString> m_projectKey;
    std::optional<QString> m_loadedVersionId;
};
