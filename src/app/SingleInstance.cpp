#include "app/SingleInstance.h"

#include "core/AppIdentity.h"
#include "app/AppLogging.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLockFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

// One message is one line of UTF-8 of at most this many bytes before its
// newline; anything longer is not a callback URL and is refused whole.
constexpr qint64 maxMessageBytes = SingleInstance::maxMessageBytes;
constexpr int readTimeoutMs = 5000;

// The peer must be this same user. The socket's folder is user-only already;
// this also holds where the runtime folder is shared by mistake.
bool peerIsSameUser(QLocalSocket *socket)
{
#ifdef Q_OS_LINUX
    struct ucred credentials = {};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::geteuid();
#else
    Q_UNUSED(socket)
    return true;
#endif
}

} // namespace

SingleInstance::SingleInstance(QString socketPath, QObject *parent)
    : QObject(parent), m_socketPath(std::move(socketPath))
{
    QString base = m_socketPath;
    if (base.endsWith(QLatin1String(".sock")))
        base.chop(5);
    m_lockPath = base + QStringLiteral(".lock");
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close(); // removes the socket file
    // The lock goes last: a start that takes it finds no socket of ours.
    m_lock.reset();
}

QString SingleInstance::defaultSocketPath()
{
    // Qt makes the runtime folder (XDG_RUNTIME_DIR or a private fallback)
    // and insists that it is owned by the user with mode 0700.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QLatin1Char('/') + QLatin1String(AppIdentity::identifier) + QStringLiteral(".sock");
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

bool SingleInstance::listen()
{
    if (isListening())
        return true;
    // The lock decides which start is the primary, also when two come at
    // the same moment: it is taken before anything else and held for the
    // process's life. A lock whose process has gone is taken over.
    if (!m_lock) {
        auto lock = std::make_unique<QLockFile>(m_lockPath);
        lock->setStaleLockTime(0); // stale only when its process is gone, never by age
        if (lock->tryLock(0)) {
            m_lock = std::move(lock);
        } else if (lock->error() == QLockFile::LockFailedError) {
            return false;
        } else {
            // Run alone rather than not at all.
            qCWarning(lcAppState, "Cannot take the lock file %s (error %d): going on without it",
                      qPrintable(m_lockPath), int(lock->error()));
        }
    }
    // A live instance answers on the socket (one that took no lock). The
    // server below replaces an existing socket file, so this check comes first.
    {
        QLocalSocket probe;
        probe.connectToServer(m_socketPath);
        if (probe.waitForConnected(1000)) {
            probe.disconnectFromServer();
            m_lock.reset();
            return false;
        }
    }
    // Nobody answers: whatever is left there belongs to a crashed instance.
    QLocalServer::removeServer(m_socketPath);
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    }
    if (!m_server->listen(m_socketPath)) {
        // Run alone rather than not at all.
        qCWarning(lcAppState, "Cannot listen for other starts: %s", qPrintable(m_server->errorString()));
    }
    return true;
}

bool SingleInstance::handOver(const QString &url, int timeoutMs) const
{
    // The primary may hold the lock and not listen yet: its socket is
    // waited for until the time is up.
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(int(std::max<qint64>(0, deadline.remainingTime()))))
            break;
        const QLocalSocket::LocalSocketError error = socket.error();
        socket.abort();
        if ((error != QLocalSocket::ServerNotFoundError && error != QLocalSocket::ConnectionRefusedError)
            || deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    QByteArray message = url.toUtf8();
    message.replace('\n', ' ').replace('\r', ' ');
    message.append('\n');
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    return socket.readLine().trimmed() == "ok";
}

void SingleInstance::acceptConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(socket)) {
            qCWarning(lcAppState, "Refusing a hand-off from another user");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        QTimer::singleShot(readTimeoutMs, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readMessage(socket); });
        if (socket->bytesAvailable() > 0)
            readMessage(socket);
    }
}

void SingleInstance::readMessage(QLocalSocket *socket)
{
    // Judged before anything is taken: a message whose newline does not come
    // within the limit is refused whole, never cut to what fits.
    const QByteArray head = socket->peek(maxMessageBytes + 1);
    const qsizetype newline = head.indexOf('\n');
    if (newline < 0) {
        if (head.size() > maxMessageBytes) {
            qCWarning(lcAppState, "Refusing a hand-off longer than %lld bytes", qlonglong(maxMessageBytes));
            socket->disconnect(this);
            socket->abort();
        }
        return;
    }
    const QByteArray line = socket->read(newline + 1).trimmed();
    socket->disconnect(this);
    const QString url = QString::fromUtf8(line);
    if (!line.isEmpty() && !QUrl(url, QUrl::StrictMode).isValid()) {
        socket->abort();
        return;
    }
    socket->write("ok\n");
    socket->flush();
    socket->disconnectFromServer();
    emit urlReceived(url);
}
