#pragma once

#include "HttpConnection.h"

#include <QObject>
#include <QUrl>

class QTcpServer;

// A listening socket on 127.0.0.1 that hands each request of each
// connection to one dispatcher: what the gateway and the media host of the
// sandbox share.
class LoopbackListener : public QObject
{
    Q_OBJECT
public:
    explicit LoopbackListener(HttpConnection::Dispatcher dispatcher, QObject *parent = nullptr);

    // Listens on the port (0: one the system chooses); true when listening.
    bool listen(quint16 port);
    quint16 port() const;
    // http://127.0.0.1:PORT
    QUrl baseUrl() const;

private:
    HttpConnection::Dispatcher m_dispatcher;
    QTcpServer *m_server = nullptr;
};
