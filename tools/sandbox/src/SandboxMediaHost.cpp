/*
 * Serves attachment bytes from addresses that carry their own permission. publish() keeps the file
 * under a new random ticket and builds the address; dispatch() looks the ticket up again and
 * answers from the kept bytes, so the site is not asked a second time. Both work on the same
 * ticket table. With port 0 the port is settled only by start(), so publish() belongs after it.
 */
#include "SandboxMediaHost.h"

#include "HttpConnection.h"

#include <QJsonObject>
#include <QRandomGenerator>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

ScriptedReply mediaError(int status, const QString &code, const QString &title)
{
    return ScriptedReply::json(QJsonObject{{u"error"_s, QJsonObject{{u"code"_s, code}, {u"title"_s, title}}}}, status);
}

QString newTicket()
{
    // fillRange() counts 32-bit words, hence 32 / 4 = 8. The 32 bytes become 43 base64url
    // characters, which need no escaping in a query.
    QByteArray random(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);
    return QString::fromLatin1(random.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

SandboxMediaHost::SandboxMediaHost(QObject *parent) : QObject(parent) {}

SandboxMediaHost::~SandboxMediaHost() = default;

bool SandboxMediaHost::start(quint16 port)
{
    return m_listener.listen(port);
}

quint16 SandboxMediaHost::port() const
{
    return m_listener.port();
}

QUrl SandboxMediaHost::baseUrl() const
{
    return m_listener.baseUrl();
}

QUrl SandboxMediaHost::publish(const SandboxMediaFile &file, const QString &client)
{
    // dispatch() removes an expired ticket only when someone presents it; tickets nobody comes
    // back with are cleared here.
    dropExpiredTickets();
    const QString ticket = newTicket();
    const QString path = u"/file/"_s + file.fileId + u'/' + file.kind;
    m_tickets.insert(ticket, Ticket{path, file, QDeadlineTimer(m_ticketLifetime)});

    QUrl url = baseUrl();
    url.setPath(path);
    // The values are encoded by hand so that a "&" in a file name can't start a new query item.
    QString query = u"token="_s + ticket + u"&client="_s + QString::fromLatin1(QUrl::toPercentEncoding(client));
    if (file.kind == u"binary"_s)
        query += u"&dl=true&name="_s + QString::fromLatin1(QUrl::toPercentEncoding(file.name));
    url.setQuery(query, QUrl::StrictMode);
    return url;
}

void SandboxMediaHost::dropExpiredTickets()
{
    for (auto it = m_tickets.begin(); it != m_tickets.end();) {
        if (it->expiry.hasExpired())
            it = m_tickets.erase(it);
        else
            ++it;
    }
}

ScriptedReply SandboxMediaHost::dispatch(const RecordedRequest &request)
{
    // Logged before the checks, so refused requests show up in requestLog() too.
    m_log.append(request);
    if (request.method != "GET" && request.method != "HEAD")
        return mediaError(405, u"MethodNotAllowed"_s, u"The media host only serves GET and HEAD."_s);
    // The address's ticket is the only credential this host takes.
    if (request.headers.contains("authorization"))
        return mediaError(401, u"Unauthorized"_s,
                          u"Requests with an Authorization header are not accepted here; use the address's token."_s);
    const QString ticket = request.query.queryItemValue(u"token"_s, QUrl::FullyDecoded);
    const auto found = m_tickets.constFind(ticket);
    // The path includes the kind, so a ticket for "image" does not open "binary" of the same file.
    if (ticket.isEmpty() || found == m_tickets.constEnd() || found->path != request.path)
        return mediaError(401, u"Unauthorized"_s, u"The token is missing or does not grant access to this file."_s);
    if (found->expiry.hasExpired()) {
        m_tickets.remove(ticket);
        return mediaError(401, u"Unauthorized"_s, u"The token has expired."_s);
    }

    // The ticket is not used up: the address works again until it expires. `file` refers into the
    // table, so the entry must stay until the bytes are in the reply.
    const SandboxMediaFile &file = found->file;
    ScriptedReply reply;
    reply.addHeader("Content-Type", file.mimeType.isEmpty() ? QByteArray("application/octet-stream") : file.mimeType);
    if (file.kind == u"binary"_s)
        reply.addHeader("Content-Disposition", "attachment; filename=\"" + QUrl::toPercentEncoding(file.name) + "\"");
    reply.addHeader("Cache-Control", "private, max-age=60");
    reply.body = file.bytes;
    return reply;
}
