#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace QKeychain {
class Job;
}

// One secret in the desktop's keyring (the Secret Service, through
// QtKeychain), under a service name and a key. Reading waits for the answer;
// writing and removing run in the background, one at a time, and only the
// latest change asked for is carried out once the running one ends.
// QtKeychain's plain-text fallback is never used: a keyring that does not
// answer is reported as unavailable. Main thread only.
class SecretKeyring : public QObject
{
    Q_OBJECT

public:
    SecretKeyring(QString service, QString key, QObject *parent = nullptr);
    ~SecretKeyring() override;

    struct Reading
    {
        enum class Outcome { Found, Missing, Unavailable };
        Outcome outcome = Outcome::Unavailable;
        QByteArray data;   // Found
        QString problem;   // Unavailable: what the keyring (or its absence) said
    };

    // Waits, in a local event loop, for the keyring to answer, at most `limit`
    // (an unlock prompt may be on screen meanwhile).
    Reading read(std::chrono::milliseconds limit);

    // Stores `data` as the secret; `stored` runs once the keyring has taken
    // it (not when a later change replaced it before it was sent).
    void write(const QByteArray &data, std::function<void()> stored = {});
    // Removes the secret; `removed` runs once the keyring holds none (also
    // when it held none), not when a later change replaced it before it was sent.
    void remove(std::function<void()> removed = {});
    // Forgets the change waiting behind the running one.
    void dropWaiting();
    bool isBusy() const { return m_running || m_waiting; }
    // Waits, in a local event loop, until nothing is running or waiting, at
    // most `limit`. True when everything was carried out or refused.
    bool waitUntilDone(std::chrono::milliseconds limit);

    QString service() const { return m_service; }
    QString key() const { return m_key; }

signals:
    // The keyring refused a write or a removal (the problem in its words).
    void changeFailed(const QString &problem, bool wasRemoval);
    void idle();

private:
    struct Change
    {
        bool removal = false;
        QByteArray data;
        std::function<void()> stored;
    };

    void startNext();
    void finished(QKeychain::Job *job);

    QString m_service;
    QString m_key;
    QPointer<QObject> m_running; // the QKeychain::Job of the change in flight
    std::optional<Change> m_runningChange;
    std::optional<Change> m_waiting;
};
