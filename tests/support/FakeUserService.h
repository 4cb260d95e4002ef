#pragma once

// The user service of view-model and view tests: records each call (the
// assignable-user lists in a shared journal as well, when given one) and
// answers with what the test scripted (see ScriptedReplies).

#include "support/CallJournal.h"
#include "support/FakeReplies.h"

#include "model/JiraUser.h"
#include "services/AbstractUserService.h"

#include <QStringList>

class FakeUserService : public AbstractUserService
{
public:
    explicit FakeUserService(CallJournal *journal = nullptr) : m_journal(journal) {}

    ScriptedReplies<QList<JiraUser>> searchReplies; // by query
    ScriptedReplies<JiraUser> currentUserReplies;
    ScriptedReplies<QList<JiraUser>> assignableReplies; // by project key
    QStringList searchCalls;
    int currentUserCalls = 0;
    QStringList assignableCalls;

    QCoro::Task<QList<JiraUser>> searchUsers(QString query) override
    {
        searchCalls.append(query);
        return answer(searchReplies.take(query));
    }
    QCoro::Task<JiraUser> fetchCurrentUser() override
    {
        ++currentUserCalls;
        return answer(currentUserReplies.take());
    }
    QCoro::Task<QList<JiraUser>> fetchAssignableUsers(QString projectKey) override
    {
        assignableCalls.append(projectKey);
        journalCall(m_journal, QStringLiteral("users:") + projectKey);
        return answer(assignableReplies.take(projectKey));
    }

private:
    CallJournal *m_journal;
};
