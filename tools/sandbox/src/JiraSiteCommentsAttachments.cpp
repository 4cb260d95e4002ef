// The sandbox site: comments and attachments.

#include "JiraSite.h"

#include "JiraSiteSupport.h"

#include <QUuid>

using namespace Qt::StringLiterals;
using namespace JiraSiteSupport;

ScriptedReply JiraSite::comments(const SandboxRequest &request)
{
    const Issue *issue = liveIssue(request);
    if (!issue)
        return issueNotFound();
    const int startAt = std::max(0, queryInt(request, u"startAt"_s, 0));
    const int maxResults = std::clamp(queryInt(request, u"maxResults"_s, 100), 0, 100);
    const bool rendered = queryText(request, u"expand"_s).contains(u"renderedBody"_s);
    QList<QJsonObject> ordered = issue->comments;
    if (queryText(request, u"orderBy"_s) == u"-created"_s)
        std::reverse(ordered.begin(), ordered.end());
    QJsonArray list;
    for (qsizetype i = startAt; i < ordered.size() && list.size() < maxResults; ++i)
        list.append(renderComment(*issue, ordered.at(i), rendered));
    return ScriptedReply::json(QJsonObject{{u"startAt"_s, startAt},
                                           {u"maxResults"_s, maxResults},
                                           {u"total"_s, qint64(ordered.size())},
                                           {u"comments"_s, list}});
}

ScriptedReply JiraSite::attachmentMeta(const SandboxRequest &request)
{
    const auto it = m_attachments.constFind(request.param(u"id"_s));
    if (it == m_attachments.constEnd())
        return jiraError(404, {u"The attachment with id '%1' does not exist"_s.arg(request.param(u"id"_s))});
    return ScriptedReply::json(renderAttachment(it.value()));
}

namespace {

// The media host's id of an attachment's file: stable per site and attachment.
QString mediaFileId(const QString &cloudId, const QString &attachmentId)
{
    static const QUuid space(u"6f1c0b52-3d8e-4a57-9b1e-2c4f7a9d0e63"_s);
    return QUuid::createUuidV5(space, cloudId + u'/' + attachmentId).toString(QUuid::WithoutBraces);
}

} // namespace

// Like the real gateway, the bytes come from the media host: a 303 to a
// short-lived address there, unless the caller asks for "redirect=false".
ScriptedReply JiraSite::serveMedia(const SandboxRequest &request, SandboxMediaFile file) const
{
    if (m_publishMedia && queryText(request, u"redirect"_s) != u"false"_s) {
        ScriptedReply reply;
        reply.status = 303;
        reply.addHeader("Location", m_publishMedia(file).toEncoded());
        return reply;
    }
    ScriptedReply reply;
    reply.addHeader("Content-Type", file.mimeType);
    if (file.kind == u"binary"_s)
        reply.addHeader("Content-Disposition", "attachment; filename=\"" + QUrl::toPercentEncoding(file.name) + "\"");
    reply.body = std::move(file.bytes);
    return reply;
}

ScriptedReply JiraSite::attachmentContent(const SandboxRequest &request)
{
    const auto it = m_attachments.constFind(request.param(u"id"_s));
    if (it == m_attachments.constEnd())
        return jiraError(404, {u"The attachment with id '%1' does not exist"_s.arg(request.param(u"id"_s))});
    return serveMedia(request, SandboxMediaFile{mediaFileId(m_cloudId, it->id), u"binary"_s, it->mimeType.toUtf8(),
                                                it->filename, it->content});
}

ScriptedReply JiraSite::attachmentThumbnail(const SandboxRequest &request)
{
    const auto it = m_attachments.constFind(request.param(u"id"_s));
    if (it == m_attachments.constEnd() || it->thumbnail.isEmpty())
        return jiraError(404, {u"The attachment with id '%1' has no thumbnail"_s.arg(request.param(u"id"_s))});
    return serveMedia(request, SandboxMediaFile{mediaFileId(m_cloudId, it->id), u"image"_s, QByteArrayLiteral("image/png"),
                                                it->filename, it->thumbnail});
}

ScriptedReply JiraSite::addComment(const SandboxRequest &request)
{
    Issue *issue = liveIssue(request);
    if (!issue)
        return issueNotFound();
    bool ok = false;
    const QJsonObject body = parseBody(request, &ok);
    if (!ok)
        return badJson();
    if (!isAdfDocument(body.value(u"body"_s)))
        return jiraError(400, {}, QJsonObject{{u"comment"_s, u"Comment body is not valid!"_s}});
    if (plainText(body.value(u"body"_s)).isEmpty() && body.value(u"body"_s)[u"content"_s].toArray().isEmpty())
        return jiraError(400, {}, QJsonObject{{u"comment"_s, u"Comment body can not be empty!"_s}});
    const QString timestamp = now();
    const QJsonObject comment{{u"id"_s, QString::number(m_nextCommentId++)},
                              {u"author"_s, m_myself},
                              {u"updateAuthor"_s, m_myself},
                              {u"body"_s, body.value(u"body"_s)},
                              {u"created"_s, timestamp},
                              {u"updated"_s, timestamp}};
    issue->comments.append(comment);
    issue->fields.insert(u"updated"_s, timestamp);
    return ScriptedReply::json(renderComment(*issue, comment, queryText(request, u"expand"_s).contains(u"renderedBody"_s)), 201);
}

ScriptedReply JiraSite::uploadAttachments(const SandboxRequest &request)
{
    if (request.header("x-atlassian-token").toLower() != "no-check")
        return ScriptedReply::json(QJsonObject{{u"message"_s, u"XSRF check failed"_s}}, 403);
    Issue *issue = liveIssue(request);
    if (!issue)
        return issueNotFound();

    const QByteArray contentType = request.header("content-type");
    const qsizetype boundaryAt = contentType.indexOf("boundary=");
    if (!contentType.toLower().startsWith("multipart/form-data") || boundaryAt < 0)
        return ScriptedReply::json(QJsonObject{{u"message"_s, u"Unsupported Media Type"_s}}, 415);
    QByteArray boundary = contentType.mid(boundaryAt + 9);
    if (const qsizetype semicolon = boundary.indexOf(';'); semicolon >= 0)
        boundary.truncate(semicolon);
    boundary = boundary.trimmed();
    if (boundary.startsWith('"') && boundary.endsWith('"') && boundary.size() >= 2)
        boundary = boundary.mid(1, boundary.size() - 2);
    if (boundary.isEmpty())
        return ScriptedReply::json(QJsonObject{{u"message"_s, u"Missing multipart boundary"_s}}, 400);

    const QByteArray delimiter = "--" + boundary;
    const QByteArray &body = request.body;
    QJsonArray created;
    qsizetype position = body.indexOf(delimiter);
    while (position >= 0) {
        position += delimiter.size();
        if (body.mid(position, 2) == "--")
            break;
        if (body.mid(position, 2) == "\r\n")
            position += 2;
        const qsizetype headEnd = body.indexOf("\r\n\r\n", position);
        const qsizetype next = body.indexOf("\r\n" + delimiter, position);
        if (headEnd < 0 || next < 0 || headEnd > next)
            return jiraError(400, {u"The multipart body is malformed."_s});
        const QList<QByteArray> headerLines = body.mid(position, headEnd - position).split('\n');
        const QByteArray content = body.mid(headEnd + 4, next - headEnd - 4);
        position = next + 2;

        QByteArray disposition;
        QByteArray partType = "application/octet-stream";
        for (const QByteArray &line : headerLines) {
            const QByteArray trimmed = line.trimmed();
            if (trimmed.toLower().startsWith("content-disposition:"))
                disposition = trimmed.mid(20).trimmed();
            else if (trimmed.toLower().startsWith("content-type:"))
                partType = trimmed.mid(13).trimmed();
        }
        static const QRegularExpression nameExpression(u"(?:^|;)\\s*name=\"([^\"]*)\""_s);
        static const QRegularExpression filenameExpression(u"filename=\"([^\"]*)\""_s);
        const QString dispositionText = QString::fromUtf8(disposition);
        if (nameExpression.match(dispositionText).captured(1) != u"file"_s)
            continue;
        const QString filename = filenameExpression.match(dispositionText).captured(1);
        if (filename.isEmpty())
            return jiraError(400, {u"The file part has no file name."_s});

        Attachment attachment;
        attachment.id = QString::number(m_nextAttachmentId++);
        attachment.issueId = issue->id;
        attachment.filename = filename;
        attachment.mimeType = QString::fromUtf8(partType);
        attachment.author = m_myself;
        attachment.created = now();
        attachment.content = content;
        if (attachment.mimeType.startsWith(u"image/"_s))
            attachment.thumbnail = content;
        m_attachments.insert(attachment.id, attachment);
        issue->attachmentIds.append(attachment.id);
        created.append(renderAttachment(attachment));
    }
    if (created.isEmpty())
        return jiraError(400, {u"No file was supplied in the part named 'file'."_s});
    issue->fields.insert(u"updated"_s, now());
    return ScriptedReply::json(created);
}
