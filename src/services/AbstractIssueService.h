#pragma once

#include "model/AnyCodableValue.h"
#include "model/JiraIssue.h"
#include "model/JiraTransition.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <optional>

// Reads and changes of single issues. Transitions, ranks, updates and deletes
// are sent exactly once; reads and archiving go through the client's retry
// routine. Every failure is thrown to the caller.
class AbstractIssueService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~AbstractIssueService() override = default;

    // Reads.
    virtual QCoro::Task<JiraIssue> fetchIssue(QString issueKey) = 0;
    // One page of a JQL search with the default field list.
    virtual QCoro::Task<QList<JiraIssue>> searchIssues(QString jql, int maxResults) = 0;
    // Every page of a JQL search (100 a page); without fields, the default list.
    virtual QCoro::Task<QList<JiraIssue>> searchAllIssues(QString jql,
                                                          std::optional<QStringList> fields) = 0;
    // In the server's order, which callers rely on.
    virtual QCoro::Task<QList<JiraTransition>> fetchTransitions(QString issueKey) = 0;

    // Changes.
    virtual QCoro::Task<void> performTransition(QString issueKey, QString transitionId) = 0;
    // before == true places issueKey in front of targetKey, false behind it.
    virtual QCoro::Task<void> rankIssue(QString issueKey, QString targetKey, bool before) = 0;
    // A null AnyCodableValue clears that field.
    virtual QCoro::Task<void> updateIssue(QString issueKey, QMap<QString, AnyCodableValue> fields) = 0;
    virtual QCoro::Task<void> deleteIssue(QString issueKey) = 0;
    virtual QCoro::Task<void> archiveIssue(QString issueKey) = 0;
};
