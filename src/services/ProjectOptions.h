#pragma once

#include "model/JiraFixVersion.h"
#include "model/JiraIssueType.h"
#include "model/JiraPriority.h"
#include "model/JiraUser.h"

#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>

#include <optional>

class AbstractProjectService;
class AbstractUserService;

// The option lists the pickers of one project offer: its assignable users,
// its versions and issue types, the site's priorities and the results of the
// latest user search, each with whether it is loading and whether its last
// load failed.
//
// The lists belong to the project they were loaded for: another project key
// drops them (priorities, which are the site's, stay), and a reply still due
// for the project before is ignored. The loads never throw; a failure ends in
// a log line under the category given and in the list's failure state. Every
// setter compares first: an equal assignment notifies nothing.
class ProjectOptions : public QObject
{
    Q_OBJECT

public:
    ProjectOptions(AbstractProjectService *projects, AbstractUserService *users,
                   QMessageLogger::CategoryFunction log, QObject *parent = nullptr);

    const std::optional<QString> &projectKey() const { return m_projectKey; }
    void setProjectKey(const std::optional<QString> &key);

    const QList<JiraUser> &assignableUsers() const { return m_assignableUsers; }
    bool isLoadingAssignableUsers() const { return m_isLoadingAssignableUsers; }
    bool assignableUsersFailed() const { return m_assignableUsersFailed; }
    const QList<JiraUser> &userSearchResults() const { return m_userSearchResults; }
    bool userSearchFailed() const { return m_userSearchFailed; }
    const QList<JiraFixVersion> &versions() const { return m_versions; }
    bool isLoadingVersions() const { return m_isLoadingVersions; }
    const QList<JiraPriority> &priorities() const { return m_priorities; }
    bool isLoadingPriorities() const { return m_isLoadingPriorities; }
    const QList<JiraIssueType> &issueTypes() const { return m_issueTypes; }
    bool isLoadingIssueTypes() const { return m_isLoadingIssueTypes; }
    // Why the last load of the issue types failed; empty when it did not.
    const QString &issueTypesFailure() const { return m_issueTypesFailure; }

    // The loads of the project's lists do nothing while no project is set.
    QCoro::Task<void> loadAssignableUsers();
    QCoro::Task<void> loadVersions();
    // True when the types of the project set now were read.
    QCoro::Task<bool> loadIssueTypes();
    QCoro::Task<void> loadPriorities();
    // Only the latest query fills the results: an older search that ends
    // later is dropped. A blank query empties them without a request.
    QCoro::Task<void> searchUsers(QString query);

signals:
    void projectKeyChanged();
    void assignableUsersChanged();
    void isLoadingAssignableUsersChanged();
    void assignableUsersFailedChanged();
    void userSearchResultsChanged();
    void userSearchFailedChanged();
    void versionsChanged();
    void isLoadingVersionsChanged();
    void prioritiesChanged();
    void isLoadingPrioritiesChanged();
    void issueTypesChanged();
    void isLoadingIssueTypesChanged();

private:
    void setAssignableUsers(const QList<JiraUser> &users);
    void setIsLoadingAssignableUsers(bool loading);
    void setAssignableUsersFailed(bool failed);
    void setUserSearchResults(const QList<JiraUser> &users);
    void setUserSearchFailed(bool failed);
    void setVersions(const QList<JiraFixVersion> &versions);
    void setIsLoadingVersions(bool loading);
    void setPriorities(const QList<JiraPriority> &priorities);
    void setIsLoadingPriorities(bool loading);
    void setIssueTypes(const QList<JiraIssueType> &types);
    void setIsLoadingIssueTypes(bool loading);

    AbstractProjectService *m_projects;
    AbstractUserService *m_users;
    QMessageLogger::CategoryFunction m_log;
    std::optional<QString> m_projectKey;
    // Counts the project changes: a reply started under another count is not
    // this project's.
    quint64 m_projectGeneration = 0;
    quint64 m_userSearchSerial = 0;

    QList<JiraUser> m_assignableUsers;
    bool m_isLoadingAssignableUsers = false;
    bool m_assignableUsersFailed = false;
    QList<JiraUser> m_userSearchResults;
    bool m_userSearchFailed = false;
    QList<JiraFixVersion> m_versions;
    bool m_isLoadingVersions = false;
    QList<JiraPriority> m_priorities;
    bool m_isLoadingPriorities = false;
    QList<JiraIssueType> m_issueTypes;
    bool m_isLoadingIssueTypes = false;
    QString m_issueTypesFailure;
};
