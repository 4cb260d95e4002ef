#pragma once

#include "RecordedRequest.h"
#include "ScriptedReply.h"

#include <QObject>
#include <QPointer>
#include <QTcpSocket>

#include <functional>

// One client connection of the sandbox: a small HTTP/1.1 reader and writer
// (Content-Length bodies, keep-alive, one request at a time) that can also
// misbehave on purpose as a ScriptedReply asks.
class HttpConnection : public QObject
{
    Q_OBJECT
public:
    using Dispatcher = std::function<ScriptedReply(const RecordedRequest &)>;

    HttpConnection(QTcpSocket *socket, Dispatcher dispatcher, QObject *parent = nullptr);

    static QByteArray reasonPhrase(int status);

private:
    void readRequests();
    bool parseOneRequest();
    void send(const ScriptedReply &reply);
    void failAndClose(int status, const QByteArray &message);

    QPointer<QTcpSocket> m_socket;
    Dispatcher m_dispatcher;
    QByteArray m_buffer;
    bool m_busy = false;      // a request waits for its reply
    bool m_silenced = false;  // a neverAnswer reply holds the connection
    bool m_closeAfterReply = false;
    bool m_headOnly = false;
};
