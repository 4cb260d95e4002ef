// The sandbox site: comments and attachments.

#include "JiraSite.h"

#include "JiraSiteSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QUuid>

#include <optional>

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
                                                it->filename, contentOf(*it)});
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

namespace {

// One part of a multipart body: its header lines and where its content lies.
struct BodyPart
{
    QList<QByteArray> headerLines;
    qint64 start = 0;
    qint64 length = 0;
};

// Where each delimiter line of a multipart body starts: at the very start or
// after a CRLF. The body is read in pieces, so a big one is never held.
QList<qint64> delimiterPositions(QIODevice &body, const QByteArray &delimiter)
{
    QList<qint64> found;
    body.seek(0);
    if (body.peek(delimiter.size()) == delimiter)
        found.append(0);
    const QByteArray needle = "\r\n" + delimiter;
    QByteArray window;
    qint64 windowStart = 0;
    while (!body.atEnd()) {
        const QByteArray more = body.read(1 << 20);
        if (more.isEmpty())
            break;
        window += more;
        for (qsizetype at = window.indexOf(needle); at >= 0; at = window.indexOf(needle, at + 1))
            found.append(windowStart + at + 2);
        // Keep what may be the start of a needle the next piece completes.
        const qsizetype keep = std::min<qsizetype>(window.size(), needle.size() - 1);
        windowStart += window.size() - keep;
        window = window.right(keep);
    }
    return found;
}

// The parts of a multipart body; nothing when it is malformed.
std::optional<QList<BodyPart>> bodyParts(QIODevice &body, const QByteArray &delimiter)
{
    const QList<qint64> delimiters = delimiterPositions(body, delimiter);
    QList<BodyPart> parts;
    for (qsizetype i = 0; i < delimiters.size(); ++i) {
        qint64 position = delimiters.at(i) + delimiter.size();
        body.seek(position);
        const QByteArray after = body.read(2);
        if (after == "--")
            break;
        if (after == "\r\n")
            position += 2;
        if (i + 1 >= delimiters.size())
            return std::nullopt;
        const qint64 next = delimiters.at(i + 1) - 2; // the CRLF before the next delimiter
        body.seek(position);
        const QByteArray head = body.read(std::min<qint64>(64 * 1024, next - position + 4));
        const qsizetype headEnd = head.indexOf("\r\n\r\n");
        if (headEnd < 0 || position + headEnd > next)
            return std::nullopt;
        BodyPart part;
        part.headerLines = head.left(headEnd).split('\n');
        part.start = position + headEnd + 4;
        part.length = next - part.start;
        if (part.length < 0)
            return std::nullopt;
        parts.append(part);
    }
    return parts;
}

// Copies `length` bytes from `body` at `start` into a new file at `path`.
bool copyRange(QIODevice &body, qint64 start, qint64 length, const QString &path)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || !body.seek(start))
        return false;
    for (qint64 left = length; left > 0;) {
        const QByteArray piece = body.read(std::min<qint64>(left, 1 << 20));
        if (piece.isEmpty() || out.write(piece) != piece.size())
            return false;
        left -= piece.size();
    }
    return out.flush();
}

} // namespace

QByteArray JiraSite::attachmentBytes(const QString &id) const
{
    const auto it = m_attachments.constFind(id);
    return it == m_attachments.constEnd() ? QByteArray() : contentOf(*it);
}

QByteArray JiraSite::contentOf(const Attachment &attachment) const
{
    if (attachment.contentFile.isEmpty())
        return attachment.content;
    QFile file(QDir(m_fileStore).filePath(attachment.contentFile));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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

    // A big body was spooled to a file as it came; a small one is in memory.
    QByteArray inMemory = request.body;
    QBuffer memoryBody(&inMemory);
    QIODevice *body = &memoryBody;
    if (request.bodyFile) {
        body = request.bodyFile.get();
        if (!body->isOpen() && !body->open(QIODevice::ReadOnly))
            return jiraError(500, {u"The sandbox lost the request body."_s});
    } else {
        memoryBody.open(QIODevice::ReadOnly);
    }
    const bool toDisk = request.bodyFile && !m_fileStore.isEmpty();
    const std::optional<QList<BodyPart>> parts = bodyParts(*body, "--" + boundary);
    if (!parts)
        return jiraError(400, {u"The multipart body is malformed."_s});

    QJsonArray created;
    for (const BodyPart &part : *parts) {
        QByteArray disposition;
        QByteArray partType = "application/octet-stream";
        for (const QByteArray &line : part.headerLines) {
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
        attachment.size = part.length;
        if (toDisk) {
            attachment.contentFile = m_cloudId + u'-' + attachment.id;
            if (!copyRange(*body, part.start, part.length, QDir(m_fileStore).filePath(attachment.contentFile)))
                return jiraError(500, {u"The sandbox could not store the file."_s});
        } else {
            body->seek(part.start);
            attachment.content = body->read(part.length);
        }
        // Only a picture small enough to show becomes its own thumbnail.
        if (attachment.mimeType.startsWith(u"image/"_s) && part.length <= 8 * 1000 * 1000)
            attachment.thumbnail = toDisk ? contentOf(attachment) : attachment.content;
        m_attachments.insert(attachment.id, attachment);
        issue->attachmentIds.append(attachment.id);
        created.append(renderAttachment(attachment));
    }
    if (created.isEmpty())
        return jiraError(400, {u"No file was supplied in the part named 'file'."_s});
    issue->fields.insert(u"updated"_s, now());
    return ScriptedReply::json(created);
}
