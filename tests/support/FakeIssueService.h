#pragma once

// The issue service of view-model tests and of the board benchmarks:
// records each call (in a shared journal as well, when given one) and
// answers with the reply scripted for it (see ScriptedReplies: queued ones
// first, then the one set for the issue's key, then the standing one). The
// replies set by key stand for what the site holds. A single issue asked
// for with none scripted fails; one whose reply has the error `notFound` is
// not on the site; a change whose reply has the error `unconfirmed` was
// sent but never confirmed.

#include "support/CallJournal.h"
#include "support/FakeReplies.h"

#include "api/APIError.h"
#include "model/JsonCodec.h"
#include "services/AbstractIssueService.h"
#include "services/UpdateIssueRequest.h"

#include <QCoro/QCoroTask>

#include <utility>

class FakeIssueService : public AbstractIssueService
{
public:
    static inline const QString unconfirmed = QStringLiteral("<unconfirmed>");
    static inline const QString notFound = QStringLiteral("<not found>");

    explicit FakeIssueService(CallJournal *journal = nullptr) : m_journal(journal) {}

    // Single issues by key (the detail panel's issue, read-backs after a
    // change).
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
    ScriptedReplies<void> updateReplies;
    QStringList updateBodies; // "KEY {json}"
    ScriptedReplies<void> deleteReplies;
    QStringList deleteCalls;
    ScriptedReplies<void> archiveReplies;
    QStringList archiveCalls;

    QCoro::Task<JiraIssue> fetchIssue(QString issueKey) override
    {
        issueCalls.append(issueKey);
        journalCall(m_journal, QStringLiteral("issue:") + issueKey);
        Scripted<JiraIssue> reply = issueReplies.take(issueKey);
        if (reply.error == notFound)
            return answerNotFound(reply.gate, issueKey);
        return answer(reply);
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
    QCoro::Task<void> updateIssue(QString issueKey, QMap<QString, AnyCodableValue> fields) override
    {
        UpdateIssueRequest body;
        body.fields = fields;
        // Encoding fails for values JSON cannot hold, as the real service does.
        updateBodies.append(issueKey + QLatin1Char(' ') + QString::fromUtf8(encodeJson(body)));
        auto answering = answerChange(updateReplies.take(), QStringLiteral("Remote host closed the connection"));
        co_await answering;
    }
    QCoro::Task<void> deleteIssue(QString issueKey) override
    {
        deleteCalls.append(issueKey);
        return answerChange(deleteReplies.take(), QStringLiteral("Remote host closed the connection"));
    }
    QCoro::Task<void> archiveIssue(QString issueKey) override
    {
        archiveCalls.append(issueKey);
        return answer(archiveReplies.take());
    }

private:
    static QCoro::Task<JiraIssue> answerNotFound(GatePtr gate, QString issueKey)
    {
        if (gate)
            co_await gate->wait();
        throw APIError::notFound(issueKey);
    }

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
