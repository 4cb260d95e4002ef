#pragma once

// The issue service of view-model tests and of the board benchmarks:
// records each call (in a shared journal as well, when given one) and
// answers with the reply scripted for it (see ScriptedReplies: queued ones
// first, then the standing one). A single issue asked for with none
// scripted fails; a move or rank change whose reply has the error
// `unconfirmed` was sent but never confirmed.

#include "support/CallJournal.h"
#include "support/FakeReplies.h"

#include "api/APIError.h"
#include "services/AbstractIssueService.h"

#include <QCoro/QCoroTask>

#include <utility>

class FakeIssueService : public AbstractIssueService
{
public:
    static inline const QString unconfirmed = QStringLiteral("<unconfirmed>");

    explicit FakeIssueService(CallJournal *journal = nullptr) : m_journal(journal) {}

    // Single issues (read-backs after a move the site did not confirm).
    ScriptedReplies<JiraIssue> issueReplies{{}, {}, {{}, QStringLiteral("No issue scripted"), {}}};
    QStringList issueCalls;
    // Searches of a page (read-backs of a rank order, parent candidates, a
    // create whose reply was lost): the query and the most results asked for.
    ScriptedReplies<QList<JiraIssue>> searchReplies;
    QList<std::pair<QString, int>> searchCalls;
    // Searches for every issue of a query, and the fields each asked for.
    ScriptedReplies<QList<JiraIssue>> searchAllReplies;
    QList<std::optional<QStringList>> searchAllFields;
    ScriptedReplies<QList<JiraTransition>> transitionReplies;
    QStringList transitionCalls;
    ScriptedReplies<void> performReplies;
    QList<std::pair<QString, QString>> performCalls;
    ScriptedReplies<void> rankReplies;
    struct RankCall
    {
        QString key;
        QString anchor;
        bool before;
    };
    QList<RankCall> rankCalls;

    QCoro::Task<JiraIssue> fetchIssue(QString issueKey) override
    {
        issueCalls.append(issueKey);
        journalCall(m_journal, QStringLiteral("issue:") + issueKey);
        return answer(issueReplies.take());
    }
    QCoro::Task<QList<JiraIssue>> searchIssues(QString jql, int maxResults) override
    {
        searchCalls.append({jql, maxResults});
        return answer(searchReplies.take());
    }
    QCoro::Task<QList<JiraIssue>> searchAllIssues(QString jql, std::optional<QStringList> fields) override
    {
        journalCall(m_journal, QStringLiteral("search:") + jql);
        searchAllFields.append(fields);
        return answer(searchAllReplies.take());
    }
    QCoro::Task<QList<JiraTransition>> fetchTransitions(QString issueKey) override
    {
        transitionCalls.append(issueKey);
        return answer(transitionReplies.take());
    }
    QCoro::Task<void> performTransition(QString issueKey, QString transitionId) override
    {
        performCalls.append({issueKey, transitionId});
        return answerChange(performReplies.take(), QStringLiteral("Remote host closed the connection"));
    }
    QCoro::Task<void> rankIssue(QString issueKey, QString targetKey, bool before) override
    {
        rankCalls.append({issueKey, targetKey, before});
        return answerChange(rankReplies.take(), QStringLiteral("The reply was cut short."));
    }
    QCoro::Task<void> updateIssue(QString, QMap<QString, AnyCodableValue>) override { co_return; }
    QCoro::Task<void> deleteIssue(QString) override { co_return; }
    QCoro::Task<void> archiveIssue(QString) override { co_return; }

private:
    static QCoro::Task<void> answerChange(Scripted<void> reply, QString lostReply)
    {
        if (reply.gate)
            co_await reply.gate->wait();
        if (reply.error == unconfirmed)
            throw APIError::outcomeUnknown(lostReply);
        if (!reply.error.isEmpty())
            throw UserFacingError(reply.error);
    }

    CallJournal *m_journal;
};
