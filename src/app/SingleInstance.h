#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

// Keeps Tavolin to one process per user. The first process takes a lock
// file and listens on a local socket, both in the user's runtime folder
// (user-only), and holds the lock for its whole life; a later process,
// typically started by the desktop's scheme handler as
// `tavolin tavolin://callback?...`, finds the lock taken, hands its URL to
// the first and exits. Two starts at the same moment cannot both become the
// first: only one gets the lock.
//
//     SingleInstance instance;
//     if (!instance.listen())
//         return instance.handOver(urlArgument) ? 0 : 1;
//     QObject::connect(&instance, &SingleInstance::urlReceived, ...);
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // The longest URL a hand-off may carry, in bytes (UTF-8, without its newline).
    static constexpr qint64 maxMessageBytes = 16 * 1024;

    explicit SingleInstance(QString socketPath = defaultSocketPath(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // <runtime folder>/io.tavolin.Tavolin.sock
    static QString defaultSocketPath();
    QString socketPath() const { return m_socketPath; }
    // Beside the socket: io.tavolin.Tavolin.lock.
    QString lockPath() const { return m_lockPath; }

    // Becomes the primary instance. False when another live instance holds
    // the lock or already listens (the lock and the socket of a crashed one
    // are replaced).
    bool listen();
    bool isListening() const;

    // Hands `url` (may be empty: just "another start") to the primary
    // instance and waits for its acknowledgement; a primary that is still
    // setting up its socket is waited for. Blocking, for the short-lived
    // second process only.
    bool handOver(const QString &url, int timeoutMs = 5000) const;

signals:
    // A second start handed over this URL, as raw text (empty when it was
    // started without one).
    void urlReceived(const QString &url);

private:
    void acceptConnection();
    void readMessage(QLocalSocket *socket);

    QString m_socketPath;
    QString m_lockPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
