#include "LoopbackListener.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

LoopbackListener::LoopbackListener(HttpConnection::Dispatcher dispatcher, QObject *parent)
    : QObject(parent), m_dispatcher(std::move(dispatcher))
{
}

bool LoopbackListener::listen(quint16 port)
{
    if (m_server && m_server->isListening())
        return true;
    if (!m_server) {
        m_server = new QTcpServer(this);
        connect(m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server->nextPendingConnection())
                new HttpConnection(socket, m_dispatcher, m_rules, this);
        });
    }
    return m_server->listen(QHostAddress::LocalHost, port);
}

quint16 LoopbackListener::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

QUrl LoopbackListener::baseUrl() const
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(port());
    return url;
}
