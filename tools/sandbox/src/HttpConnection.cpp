#include "HttpConnection.h"

#include <QTimer>
#include <QUrl>

namespace {
constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
constexpr qsizetype kMaxBodyBytes = 64 * 1024 * 1024;
}

HttpConnection::HttpConnection(QTcpSocket *socket, Dispatcher dispatcher, QObject *parent)
    : QObject(parent), m_socket(socket), m_dispatcher(std::move(dispatcher))
{
    socket->setParent(this);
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
    m_buffer.append(m_socket->readAll());
    while (!m_busy && !m_silenced && m_socket && parseOneRequest()) {
    }
}

// Takes one complete request off the buffer and dispatches it. Returns false
// when the buffer does not yet hold a complete request.
bool HttpConnection::parseOneRequest()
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
    if (length > kMaxBodyBytes) {
        failAndClose(413, "Request body too large");
        return false;
    }
    const qsizetype bodyStart = headEnd + 4;
    if (m_buffer.size() - bodyStart < length) {
        if (request.headers.value("expect").toLower() == "100-continue"
            && !m_buffer.left(headEnd).contains("\r\nx-sandbox-continued")) {
            // Answer the interim status once, then mark the head so it is not sent again.
            m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            m_buffer.insert(headEnd, "\r\nx-sandbox-continued: 1");
        }
        return false;
    }
    request.body = m_buffer.mid(bodyStart, length);
    m_buffer.remove(0, bodyStart + length);
    request.headers.remove("x-sandbox-continued");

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
    m_busy = true;

    const ScriptedReply reply = m_dispatcher(request);
    if (reply.delayMs > 0) {
        QTimer::singleShot(reply.delayMs, this, [this, reply] { send(reply); });
    } else {
        send(reply);
    }
    return true;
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
    if (!m_buffer.isEmpty())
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
