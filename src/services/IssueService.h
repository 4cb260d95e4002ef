#pragma once

#include "services/AbstractIssueService.h"

#include <QPointer>

class JiraAPIClient;

// Reads and changes of single issues over the platform and agile APIs.
// Transitions, ranks, updates and deletes are sent once; reads and archiving
// go through the client's retry routine. Keeps nothing.
class IssueService : public AbstractIssueService
{
    Q_OBJECT
public:
    static constexpr int searchAllPageSize = 100;
    // Bound of searchAllIssues (200,000 issues).
    static constexpr int maxSearchPages = 2000;

    explicit IssueService(JiraAPIClient *client, QObject *parent = nullptr);

    QCoro::Task<JiraIssue> fetchIssue(QString issueKey) override;
    QCoro::Task<QList<JiraIssue>> searchIssues(QString jql, int maxResults) override;
    QCoro::Task<QList<JiraIssue>> searchAllIssues(QString jql, std::optional<QStringList> fields) override;
    QCoro::Task<QList<JiraTransition>> fetchTransitions(QString issueKey) override;

    QCoro::Task<void> performTransition(QString issueKey, QString transitionId) override;
    QCoro::Task<void> rankIssue(QString issueKey, QString targetKey, bool before) override;
    QCoro::Task<void> updateIssue(QString issueKey, QMap<QString, AnyCodableValue> fields) override;
    QCoro::Task<void> deleteIssue(QString issueKey) override;
    QCoro::Task<void> archiveIssue(QString issueKey) override;

private:
    QPointer<JiraAPIClient> m_client;
};
