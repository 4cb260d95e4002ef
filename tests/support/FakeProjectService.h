#pragma once

// The project service of view-model and view tests: records each call (in a
// shared journal as well, when given one) and answers with the reply
// scripted for it (see ScriptedReplies: queued ones first, then one set for
// the call's project key, then the standing one). A project without a key
// stands for the one asked for.

#include "support/CallJournal.h"
#include "support/FakeReplies.h"

#include "services/AbstractProjectService.h"

#include <QStringList>

class FakeProjectService : public AbstractProjectService
{
public:
    explicit FakeProjectService(CallJournal *journal = nullptr) : m_journal(journal) {}

    ScriptedReplies<QList<JiraProject>> projectListReplies;
    ScriptedReplies<JiraProject> projectReplies;           // by project key
    ScriptedReplies<QList<JiraFixVersion>> versionReplies; // by project key
    ScriptedReplies<QList<JiraPriority>> priorityReplies;
    int projectListCalls = 0;
    QStringList projectCalls;
    QStringList versionCalls;
    int priorityCalls = 0;

    QCoro::Task<QList<JiraProject>> fetchProjects() override
    {
        ++projectListCalls;
        journalCall(m_journal, QStringLiteral("projects"));
        return answer(projectListReplies.take());
    }
    QCoro::Task<JiraProject> fetchProject(QString key) override
    {
        projectCalls.append(key);
        journalCall(m_journal, QStringLiteral("project:") + key);
        Scripted<JiraProject> reply = projectReplies.take(key);
        if (reply.value.key.isEmpty())
            reply.value.key = key;
        return answer(reply);
    }
    QCoro::Task<QList<JiraFixVersion>> fetchVersions(QString key) override
    {
        versionCalls.append(key);
        journalCall(m_journal, QStringLiteral("versions:") + key);
        return answer(versionReplies.take(key));
    }
    QCoro::Task<QList<JiraPriority>> fetchPriorities() override
    {
        ++priorityCalls;
        journalCall(m_journal, QStringLiteral("priorities"));
        return answer(priorityReplies.take());
    }

private:
    CallJournal *m_journal;
};
