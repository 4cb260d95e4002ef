#include "HttpConnection.h"

#include <QDir>
#include <QFutureWatcher>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>

#include <utility>

namespace {
constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
// What a connection takes off its socket at a time, and what the socket may
// hold unread: a body going to a file never piles up in memory.
constexpr qint64 kReadChunk = 256 * 1024;
// How often a rate-limited connection comes back to read.
constexpr int kRateTickMs = 20;
}

HttpConnection::HttpConnection(QTcpSocket *socket, Dispatcher dispatcher, std::shared_ptr<const RequestBodyRules> rules,
                               QObject *parent)
    : QObject(parent), m_socket(socket), m_dispatcher(std::move(dispatcher)),
      m_rules(rules ? std::move(rules) : std::make_shared<const RequestBodyRules>())
{
    socket->setParent(this);
    socket->setReadBufferSize(kReadChunk);
    m_rateClock.start();
    connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::readRequests);
    connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    QTimer::singleShot(0, this, &HttpConnection::readRequests);
}

QByteArray HttpConnection::reasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 207: return "Multi-Status";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 415: return "Unsupported Media Type";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

void HttpConnection::readRequests()
{
    if (!m_socket)
        return;
    m_buffer.append(takeFromSocket());
    while (!m_busy && !m_silenced && m_socket && parseOneRequest()) {
    }
}

QByteArray HttpConnection::takeFromSocket()
{
    // Reading waits while a request is answered or held (one at a time):
    // what comes meanwhile stays in the socket.
    if (m_busy || m_silenced)
        return {};
    qint64 allowed = kReadChunk;
    if (m_rules->bytesPerSecond > 0) {
        const qint64 earned = m_rules->bytesPerSecond * m_rateClock.elapsed() / 1000;
        allowed = std::min(allowed, earned - m_rateRead);
    }
    QByteArray bytes = allowed > 0 ? m_socket->read(allowed) : QByteArray();
    m_rateRead += bytes.size();
    // The socket holds more than was taken: come back for it (readyRead
    // comes only with new bytes).
    if (m_socket->bytesAvailable() > 0 && !m_readScheduled) {
        m_readScheduled = true;
        QTimer::singleShot(m_rules->bytesPerSecond > 0 ? kRateTickMs : 0, this, [this] {
            m_readScheduled = false;
            readRequests();
        });
    }
    return bytes;
}

bool HttpConnection::parseHead()
{
    const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        if (m_buffer.size() > kMaxHeaderBytes)
            failAndClose(431, "Request header too large");
        return false;
    }
    const QList<QByteArray> lines = m_buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() != 3 || !requestLine.at(2).startsWith("HTTP/1.")) {
        failAndClose(400, "Malformed request line");
        return false;
    }

    RecordedRequest request;
    request.method = requestLine.at(0).toUpper();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            failAndClose(400, "Malformed header");
            return false;
        }
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (request.headers.contains(name))
            request.headers[name] += ", " + value;
        else
            request.headers.insert(name, value);
    }

    if (request.headers.value("transfer-encoding").toLower().contains("chunked")) {
        failAndClose(411, "Chunked request bodies are not supported");
        return false;
    }
    bool lengthOk = true;
    const qlonglong length = request.headers.contains("content-length")
                                 ? request.headers.value("content-length").toLongLong(&lengthOk)
                                 : 0;
    if (!lengthOk || length < 0) {
        failAndClose(400, "Bad Content-Length");
        return false;
    }

    QByteArray target = requestLine.at(1);
    if (target.startsWith("http://") || target.startsWith("https://")) {
        const QUrl absolute = QUrl::fromEncoded(target);
        target = absolute.path(QUrl::FullyEncoded).toUtf8();
        if (absolute.hasQuery())
            target += '?' + absolute.query(QUrl::FullyEncoded).toUtf8();
    }
    const qsizetype fragment = target.indexOf('#');
    if (fragment >= 0)
        target.truncate(fragment);
    const qsizetype questionMark = target.indexOf('?');
    const QByteArray rawPath = questionMark >= 0 ? target.left(questionMark) : target;
    request.rawQuery = questionMark >= 0 ? target.mid(questionMark + 1) : QByteArray();
    request.path = QUrl::fromPercentEncoding(rawPath);
    // Like the servlet containers behind Jira, a "+" in the query reads as a space.
    QByteArray queryForDecoding = request.rawQuery;
    queryForDecoding.replace('+', "%20");
    request.query = QUrlQuery(QString::fromLatin1(queryForDecoding));

    const QByteArray connection = request.headers.value("connection").toLower();
    m_closeAfterReply = connection.contains("close")
                        || (requestLine.at(2) == "HTTP/1.0" && !connection.contains("keep-alive"));
    m_headOnly = request.method == "HEAD";
    m_buffer.remove(0, headEnd + 4);

    if (length > m_rules->maxBytes) {
        refuseBody(length);
        return false;
    }
    m_request = std::move(request);
    m_bodyRemaining = length;
    m_continued = false;
    m_spool.reset();
    if (length > m_rules->spoolAbove) {
        const QString folder = m_rules->spoolDir.isEmpty() ? QDir::tempPath() : m_rules->spoolDir;
        m_spool = std::make_shared<QTemporaryFile>(QDir(folder).filePath(QStringLiteral("sandbox-body-XXXXXX")));
        if (!m_spool->open()) {
            m_spool.reset();
            failAndClose(507, "The sandbox cannot store the request body");
            return false;
        }
    }
    m_inBody = true;
    // The read rate counts from the body's start.
    m_rateClock.restart();
    m_rateRead = 0;
    return true;
}

bool HttpConnection::takeBody()
{
    if (m_spool) {
        const qint64 take = std::min<qint64>(m_buffer.size(), m_bodyRemaining);
        if (take > 0 && m_spool->write(m_buffer.constData(), take) != take) {
            failAndClose(507, "The sandbox cannot store the request body");
            return false;
        }
        m_buffer.remove(0, take);
        m_bodyRemaining -= take;
    } else if (m_buffer.size() >= m_bodyRemaining) {
        m_request.body = m_buffer.left(m_bodyRemaining);
        m_buffer.remove(0, m_bodyRemaining);
        m_bodyRemaining = 0;
    }
    if (m_bodyRemaining > 0) {
        if (!m_continued && m_request.headers.value("expect").toLower() == "100-continue") {
            // The interim status, once.
            m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            m_continued = true;
        }
        return false;
    }
    if (m_spool) {
        m_spool->flush();
        m_request.bodyFile = std::exchange(m_spool, {});
    }
    return true;
}

// Takes one complete request off the buffer and dispatches it. Returns false
// when the buffer does not yet hold a complete request.
bool HttpConnection::parseOneRequest()
{
    if (m_discardRemaining >= 0) {
        const qint64 drop = std::min<qint64>(m_buffer.size(), m_discardRemaining);
        m_buffer.remove(0, drop);
        m_discardRemaining -= drop;
        if (m_discardRemaining == 0 && m_socket)
            m_socket->disconnectFromHost();
        return false;
    }
    if (!m_inBody && !parseHead())
        return false;
    if (!takeBody())
        return false;
    m_inBody = false;
    RecordedRequest request = std::move(m_request);
    m_request = RecordedRequest();
    m_busy = true;

    const ScriptedReply reply = m_dispatcher(request);
    if (reply.heldUntil && !reply.heldUntil->isFinished()) {
        auto *release = new QFutureWatcher<void>(this);
        connect(release, &QFutureWatcherBase::finished, this, [this, release, reply] {
            release->deleteLater();
            send(reply);
        });
        release->setFuture(*reply.heldUntil);
    } else if (reply.delayMs > 0) {
        QTimer::singleShot(reply.delayMs, this, [this, reply] { send(reply); });
    } else {
        send(reply);
    }
    return true;
}

void HttpConnection::refuseBody(qint64 length)
{
    const QString message =
        QStringLiteral("The file is larger than the %1 bytes this site accepts for an attachment.").arg(m_rules->maxBytes);
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("errorMessages"), QJsonArray{message}},
                                                      {QStringLiteral("errors"), QJsonObject{}}})
                                .toJson(QJsonDocument::Compact);
    m_socket->write("HTTP/1.1 413 " + reasonPhrase(413) + "\r\nContent-Type: application/json;charset=UTF-8\r\n"
                    "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    // The body is read and dropped before the connection closes: a socket
    // closed on unread bytes is reset, and the client could lose the answer.
    m_discardRemaining = length;
    parseOneRequest();
}

void HttpConnection::send(const ScriptedReply &reply)
{
    if (!m_socket)
        return;
    if (reply.neverAnswer) {
        m_silenced = true;
        return;
    }
    if (reply.closeWithoutAnswer) {
        m_socket->disconnectFromHost();
        return;
    }

    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    bool hasContentType = false;
    for (const auto &[name, value] : reply.headers) {
        if (name.compare("content-length", Qt::CaseInsensitive) == 0
            || name.compare("connection", Qt::CaseInsensitive) == 0)
            continue;
        if (name.compare("content-type", Qt::CaseInsensitive) == 0)
            hasContentType = true;
        head += name + ": " + value + "\r\n";
    }
    if (!hasContentType && !reply.body.isEmpty())
        head += "Content-Type: application/json;charset=UTF-8\r\n";
    // A dropped reply without a body still announces one, so the drop is always mid-body.
    const qsizetype announced = reply.dropMidBody && reply.body.isEmpty() ? 1024 : reply.body.size();
    head += "Content-Length: " + QByteArray::number(announced) + "\r\n";
    const bool close = m_closeAfterReply || reply.dropMidBody;
    head += close ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    head += "\r\n";

    m_socket->write(head);
    if (!m_headOnly) {
        if (reply.dropMidBody)
            m_socket->write(reply.body.left(reply.body.size() / 2));
        else
            m_socket->write(reply.body);
    }

    if (close) {
        m_socket->disconnectFromHost();
        return;
    }
    m_busy = false;
    // The next request may be buffered, or still in the socket.
    QTimer::singleShot(0, this, &HttpConnection::readRequests);
}

void HttpConnection::failAndClose(int status, const QByteArray &message)
{
    m_closeAfterReply = true;
    m_busy = true;
    ScriptedReply reply;
    reply.status = status;
    reply.addHeader("Content-Type", "text/plain");
    reply.body = message;
    send(reply);
}
