#pragma once

#include "RecordedRequest.h"
#include "RequestBodyRules.h"
#include "ScriptedReply.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>

#include <functional>
#include <memory>

class QTemporaryFile;

// One client connection of the sandbox: a small HTTP/1.1 reader and writer
// (Content-Length bodies, keep-alive, one request at a time) that can also
// misbehave on purpose as a ScriptedReply asks. A big body goes to a file as
// it arrives (RecordedRequest::bodyFile), so the sandbox never holds it.
class HttpConnection : public QObject
{
    Q_OBJECT
public:
    using Dispatcher = std::function<ScriptedReply(const RecordedRequest &)>;

    HttpConnection(QTcpSocket *socket, Dispatcher dispatcher,
                   std::shared_ptr<const RequestBodyRules> rules = {}, QObject *parent = nullptr);

    static QByteArray reasonPhrase(int status);

private:
    void readRequests();
    // What the socket has that the read rate allows now; comes back later for the rest.
    QByteArray takeFromSocket();
    // Reads a request's head; false until the buffer holds all of it.
    bool parseHead();
    // Takes body bytes off the buffer; true once the whole body is in.
    bool takeBody();
    bool parseOneRequest();
    void send(const ScriptedReply &reply);
    void failAndClose(int status, const QByteArray &message);
    // Answers 413 at once, then reads and drops `remaining` body bytes before closing.
    void refuseBody(qint64 length);

    QPointer<QTcpSocket> m_socket;
    Dispatcher m_dispatcher;
    std::shared_ptr<const RequestBodyRules> m_rules;
    QByteArray m_buffer;
    bool m_busy = false;      // a request waits for its reply
    bool m_silenced = false;  // a neverAnswer reply holds the connection
    bool m_closeAfterReply = false;
    bool m_headOnly = false;

    // The request whose body is coming in.
    bool m_inBody = false;
    RecordedRequest m_request;
    qint64 m_bodyRemaining = 0;
    std::shared_ptr<QTemporaryFile> m_spool;
    bool m_continued = false;
    // Body bytes still to drop after a 413.
    qint64 m_discardRemaining = -1;
    // The read rate's account: since when, and what was read.
    QElapsedTimer m_rateClock;
    qint64 m_rateRead = 0;
    bool m_readScheduled = false;
};
