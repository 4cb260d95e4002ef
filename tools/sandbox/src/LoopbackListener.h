#pragma once

#include "HttpConnection.h"

#include <QObject>
#include <QUrl>

#include <memory>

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

    // How request bodies are taken, from the next one on.
    const RequestBodyRules &bodyRules() const { return *m_rules; }
    void setBodyRules(const RequestBodyRules &rules) { *m_rules = rules; }

private:
    HttpConnection::Dispatcher m_dispatcher;
    // Shared with every connection, which reads it for each body.
    std::shared_ptr<RequestBodyRules> m_rules = std::make_shared<RequestBodyRules>();
    QTcpServer *m_server = nullptr;
};
