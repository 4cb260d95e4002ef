#pragma once

// The field service of view-model and view tests: records each call (in a
// shared journal as well, when given one) and answers with the next scripted
// reply, an empty value once none is left.

#include "support/CallJournal.h"
#include "support/FakeReplies.h"

#include "services/AbstractFieldService.h"

#include <utility>

class FakeFieldService : public AbstractFieldService
{
public:
    explicit FakeFieldService(CallJournal *journal = nullptr) : m_journal(journal) {}

    QList<Scripted<QList<JiraField>>> fieldReplies;
    QList<Scripted<CreateMetaResponse>> createMetaReplies;
    int fieldCalls = 0;
    QList<std::pair<QString, QString>> createMetaCalls; // project key, issue type id

    QCoro::Task<QList<JiraField>> fetchFields(bool) override
    {
        ++fieldCalls;
        journalCall(m_journal, QStringLiteral("fields"));
        // The empty reply is spelled out here, not left to nextReply: GCC 12
        // crashes on a braced reply a test queues when the reply type's
        // default value is first made inside a template.
        return answer(fieldReplies.isEmpty() ? Scripted<QList<JiraField>>{} : fieldReplies.takeFirst());
    }
    QCoro::Task<CreateMetaResponse> fetchCreateMeta(QString projectKey, QString issueTypeId) override
    {
        journalCall(m_journal, QStringLiteral("createmeta:%1/%2").arg(projectKey, issueTypeId));
        createMetaCalls.append({projectKey, issueTypeId});
        return answer(createMetaReplies.isEmpty() ? Scripted<CreateMetaResponse>{} : createMetaReplies.takeFirst());
    }
    void clearSession() override {}

private:
    CallJournal *m_journal;
};

