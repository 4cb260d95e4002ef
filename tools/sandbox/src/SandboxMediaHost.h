#pragma once

// SandboxMediaHost: the separate host attachment bytes come from. The
// gateway's attachment content and thumbnail routes do not answer the bytes
// themselves; they answer 303 See Other with an address on this host,
//
//     http://127.0.0.1:<media port>/file/<file id>/binary?token=<ticket>&client=<site>&name=<file name>
//     http://127.0.0.1:<media port>/file/<file id>/image?token=<ticket>&client=<site>
//
// where the ticket is random, bound to that one path and valid for a short
// time (ticketLifetime). The host answers the bytes only to a GET or HEAD
// whose ticket is known, unexpired and matches the path, and only when the
// request carries no Authorization header: a client that forwards its gateway
// token here gets 401, as on the real media host.
//
// It listens on its own port (another origin than the gateway), so a client
// must decide for itself what goes along when it follows the redirect.
// requestLog() shows what clients really sent here.

#include "LoopbackListener.h"
#include "RecordedRequest.h"
#include "SandboxMediaFile.h"
#include "ScriptedReply.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>


class SandboxMediaHost : public QObject
{
    Q_OBJECT
public:
    explicit SandboxMediaHost(QObject *parent = nullptr);
    ~SandboxMediaHost() override;

    // Listens on 127.0.0.1; port 0 lets the system choose.
    bool start(quint16 port = 0);
    quint16 port() const;
    QUrl baseUrl() const;

    // Hands out a fresh ticket for the file and returns the address to redirect to.
    QUrl publish(const SandboxMediaFile &file, const QString &client);

    std::chrono::milliseconds ticketLifetime() const { return m_ticketLifetime; }
    void setTicketLifetime(std::chrono::milliseconds lifetime) { m_ticketLifetime = lifetime; }

    QList<RecordedRequest> requestLog() const { return m_log; }
    void clearRequestLog() { m_log.clear(); }

private:
    struct Ticket
    {
        QString path;
        SandboxMediaFile file;
        QDeadlineTimer expiry;
    };

    ScriptedReply dispatch(const RecordedRequest &request);
    void dropExpiredTickets();

    LoopbackListener m_listener{[this](const RecordedRequest &request) { return dispatch(request); }};
    QHash<QString, Ticket> m_tickets; // by ticket text
    QList<RecordedRequest> m_log;
    std::chrono::milliseconds m_ticketLifetime{std::chrono::minutes(2)};
};
