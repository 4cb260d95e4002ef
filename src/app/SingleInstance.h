#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// Keeps Tavolin to one process per user. The first process listens on a
// local socket in the user's runtime folder (user-only); a later process,
// typically started by the desktop's scheme handler as
// `tavolin tavolin://callback?...`, hands its URL to the first and exits.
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

    // Becomes the primary instance. False when another live instance
    // already listens (a socket left behind by a crashed one is replaced).
    bool listen();
    bool isListening() const;

    // Hands `url` (may be empty: just "another start") to the primary
    // instance and waits for its acknowledgement. Blocking, for the short-
    // lived second process only.
    bool handOver(const QString &url, int timeoutMs = 5000) const;

signals:
    // A second start handed over this URL, as raw text (empty when it was
    // started without one).
    void urlReceived(const QString &url);

private:
    void acceptConnection();
    void readMessage(QLocalSocket *socket);

    QString m_socketPath;
    QLocalServer *m_server = nullptr;
};
