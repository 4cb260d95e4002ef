#pragma once

// The attachment service of view-model tests: records each upload and
// answers with the reply scripted for it (see ScriptedReplies: queued ones
// first, then one set for the file's name). A reply without an id stands for
// the upload made as asked: an attachment of that file, numbered by the call.

#include "support/FakeReplies.h"

#include "services/AbstractAttachmentService.h"

#include <QStringList>

class FakeAttachmentService : public AbstractAttachmentService
{
public:
    struct Call
    {
        QString issueKey;
        QString filename;
        QByteArray data;
        std::optional<QString> mimeType;
    };
    ScriptedReplies<JiraAttachment> uploadReplies; // by file name
    QList<Call> calls;

    QCoro::Task<JiraAttachment> uploadAttachment(QString issueKey, QString filename, UploadSource source,
                                                 std::optional<QString> mimeType, UploadProgress) override
    {
        calls.append({issueKey, filename, source.bytes, mimeType});
        Scripted<JiraAttachment> reply = uploadReplies.take(filename);
        if (reply.value.id.isEmpty()) {
            reply.value.id = QString::number(calls.size());
            reply.value.filename = filename;
        }
        return answer(reply);
    }

    // "KEY name" of each upload, in call order.
    QStringList uploads() const
    {
        QStringList out;
        for (const Call &call : calls)
            out.append(call.issueKey + QLatin1Char(' ') + call.filename);
        return out;
    }
};
