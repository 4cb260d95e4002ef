#pragma once

// The board service of view-model tests and benchmarks: records each call
// (in a shared journal as well, when given one) and answers with the reply
// scripted for it (see ScriptedReplies: queued ones first, then the
// standing one). A configuration or issues asked for with none scripted
// fail, as does a read of issues with the query of other columns than the
// configuration last handed out.

#include "support/CallJournal.h"
#include "support/FakeReplies.h"

#include "services/AbstractBoardService.h"
#include "services/Jql.h"

#include <QCoro/QCoroTask>

#include <utility>

class FakeBoardService : public AbstractBoardService
{
public:
    explicit FakeBoardService(CallJournal *journal = nullptr) : m_journal(journal) {}

    ScriptedReplies<QList<AgileBoard>> boardReplies; // by project key
    ScriptedReplies<AgileBoardConfiguration> configurationReplies{
        {}, {}, {{}, QStringLiteral("No configuration scripted"), {}}};
    ScriptedReplies<QList<JiraIssue>> issueReplies{{}, {}, {{}, QStringLiteral("No issues scripted"), {}}};
    QList<std::optional<QString>> boardCalls;
    QList<qint64> configurationCalls;
    QList<std::pair<qint64, std::optional<QString>>> issueCalls;
    // The watch of each configuration and issue call, in call order.
    QList<QPointer<RequestWatch>> watches;

    QCoro::Task<QList<AgileBoard>> fetchBoards(std::optional<QString> projectKey) override
    {
        boardCalls.append(projectKey);
        journalCall(m_journal, QStringLiteral("boards:") + projectKey.value_or(QString()));
        return answer(boardReplies.take(projectKey.value_or(QString())));
    }

    QCoro::Task<AgileBoardConfiguration> fetchBoardConfiguration(qint64 boardId,
                                                                 QPointer<RequestWatch> watch = {}) override
    {
        configurationCalls.append(boardId);
        watches.append(watch);
        journalCall(m_journal, QStringLiteral("configuration:%1").arg(boardId));
        const Scripted<AgileBoardConfiguration> reply = configurationReplies.take();
        m_configuredQuery.reset();
        if (reply.error.isEmpty())
            m_configuredQuery = Jql::boardColumnStatuses(reply.value);
        return answer(reply);
    }

    QCoro::Task<QList<JiraIssue>> fetchBoardIssues(qint64 boardId, std::optional<QString> jql,
                                                   QPointer<RequestWatch> watch = {}) override
    {
        issueCalls.append({boardId, jql});
        watches.append(watch);
        // Asked for beside the configuration with a query from the columns
        // of an earlier load, and those columns changed (or the configuration
        // fails): the scripted replies are for the load's own query. Fails,
        // so that a view model using this answer shows it.
        if (m_configuredQuery != std::optional(jql))
            throw UserFacingError(QStringLiteral("Issues asked for with a query of other columns"));
        auto answering = answer(issueReplies.take());
        co_return co_await answering;
    }

    std::optional<QString> currentProjectKey() const override { return m_projectKey; }
    void setCurrentProjectKey(std::optional<QString> projectKey) override { m_projectKey = projectKey; }
    bool agileAPIAvailable() const override { return true; }
    void clearSession() override {}

    // Scripts one full load: the configuration and the issues, both answered at once.
    void scriptLoad(const AgileBoardConfiguration &configuration, const QList<JiraIssue> &issues,
                    const GatePtr &gate = nullptr)
    {
        configurationReplies.queued.append({configuration, QString(), gate});
        issueReplies.queued.append({issues, QString(), nullptr});
    }

private:
    CallJournal *m_journal;
    std::optional<QString> m_projectKey;
    // The query the last configuration handed out makes; none after a
    // failing one.
    std::optional<std::optional<QString>> m_configuredQuery;
};
