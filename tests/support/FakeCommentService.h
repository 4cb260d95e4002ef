#pragma once

// The comment service of view-model and view tests: records each call and
// answers with the reply scripted for it (see ScriptedReplies: queued ones
// first, then the one set for the issue's key, then the standing one). The
// comment lists set by key stand for what the site holds: a post the site
// takes is added to its issue's list. A post whose reply has no id is the
// comment as written, numbered by the call; one whose reply has the error
// `unconfirmed` was stored but never confirmed, and one with the error
// `lost` was never stored nor confirmed.

#include "support/FakeReplies.h"

#include "api/APIError.h"
#include "services/AbstractCommentService.h"

#include <QStringList>

class FakeCommentService : public AbstractCommentService
{
public:
    static inline const QString unconfirmed = QStringLiteral("<unconfirmed>");
    static inline const QString lost = QStringLiteral("<lost>");

    ScriptedReplies<QList<JiraComment>> commentReplies; // by issue key
    QStringList fetchCalls;
    ScriptedReplies<JiraComment> addReplies;
    QStringList addCalls; // "KEY plain text"

    QCoro::Task<QList<JiraComment>> fetchComments(QString issueKey) override
    {
        fetchCalls.append(issueKey);
        return answer(commentReplies.take(issueKey));
    }
    QCoro::Task<JiraComment> addComment(QString issueKey, ADFDocument body) override
    {
        addCalls.append(issueKey + QLatin1Char(' ') + body.plainText());
        Scripted<JiraComment> reply = addReplies.take();
        if (reply.value.id.isEmpty()) {
            reply.value.id = QStringLiteral("c%1").arg(addCalls.size());
            reply.value.body = body;
        }
        return post(reply, issueKey);
    }

private:
    // Waits for the reply's gate, then stores the comment unless the post
    // failed or was lost.
    QCoro::Task<JiraComment> post(Scripted<JiraComment> reply, QString issueKey)
    {
        if (reply.gate)
            co_await reply.gate->wait();
        const bool unknown = reply.error == unconfirmed || reply.error == lost;
        if (!reply.error.isEmpty() && !unknown)
            throw UserFacingError(reply.error);
        if (reply.error != lost)
            commentReplies.forArgument[issueKey].value.append(reply.value);
        if (unknown)
            throw APIError::outcomeUnknown(QStringLiteral("Remote host closed the connection"));
        co_return reply.value;
    }
};
