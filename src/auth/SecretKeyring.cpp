/*
 * Reads, stores and removes one keyring secret through QtKeychain jobs. read() blocks in a local
 * event loop on a job of its own, outside the queue of changes. write() and remove() fill the
 * single m_waiting slot, startNext() moves it to m_runningChange when no job is in flight, and
 * finished() reports the result and starts what waits next. idle() marks the queue as empty, which
 * is what waitUntilDone() listens for.
 */
#include "auth/SecretKeyring.h"

#include "auth/AuthLogging.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <limits>

#include <qt6keychain/keychain.h>

namespace {

// Fits a limit into the int that the timer takes: -5 ms becomes 0, and anything above the int
// maximum becomes that maximum.
int clampedMs(std::chrono::milliseconds limit)
{
    return int(std::clamp<std::chrono::milliseconds::rep>(limit.count(), 0, std::numeric_limits<int>::max()));
}

} // namespace

SecretKeyring::SecretKeyring(QString service, QString key, QObject *parent)
    : QObject(parent), m_service(std::move(service)), m_key(std::move(key))
{
}

SecretKeyring::~SecretKeyring()
{
    // A job still running finishes on its own and deletes itself; what it
    // reports no longer reaches this object.
    if (m_running)
        m_running->disconnect(this);
}

SecretKeyring::Reading SecretKeyring::read(std::chrono::milliseconds limit)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(m_key);
    job->setInsecureFallback(false);
    job->setAutoDelete(true);

    std::optional<Reading> answer;
    QEventLoop loop;
    // The loop is the connection's context, so an answer after the time limit finds no connection
    // and can't write to locals that are gone.
    connect(job, &QKeychain::Job::finished, &loop, [&answer, &loop](QKeychain::Job *finished) {
        Reading reading;
        switch (finished->error()) {
        case QKeychain::NoError:
            reading.outcome = Reading::Outcome::Found;
            reading.data = static_cast<QKeychain::ReadPasswordJob *>(finished)->binaryData();
            break;
        case QKeychain::EntryNotFound:
            reading.outcome = Reading::Outcome::Missing;
            break;
        default:
            reading.outcome = Reading::Outcome::Unavailable;
            reading.problem = finished->errorString();
            break;
        }
        answer = std::move(reading);
        loop.quit();
    });
    QTimer::singleShot(clampedMs(limit), &loop, &QEventLoop::quit);
    job->start();
    // A job that finished inside start() has already called quit(), which does nothing before
    // exec(); entering the loop then would wait out the whole limit.
    if (!answer)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!answer) {
        Reading silent;
        // The outcome keeps its default, Unavailable. The seconds are cut, so a limit of 2500 ms
        // is reported as 2.
        silent.problem = tr("The keyring did not answer within %1 seconds.")
                             .arg(std::chrono::duration_cast<std::chrono::seconds>(limit).count());
        return silent;
    }
    return *answer;
}

void SecretKeyring::write(const QByteArray &data, std::function<void()> stored)
{
    // Overwrites a change not yet sent, along with its callback: with A running, write(B) and then
    // remove() means B is never sent.
    m_waiting = Change{false, data, std::move(stored)};
    startNext();
}

void SecretKeyring::remove(std::function<void()> removed)
{
    m_waiting = Change{true, QByteArray(), std::move(removed)};
    startNext();
}

void SecretKeyring::dropWaiting()
{
    m_waiting.reset();
}

void SecretKeyring::startNext()
{
    if (m_running || !m_waiting)
        return;
    m_runningChange = std::move(m_waiting);
    // A moved-from optional still holds a value; without the reset isBusy() would stay true and
    // the emptied change would be sent next.
    m_waiting.reset();
    QKeychain::Job *job = nullptr;
    if (m_runningChange->removal) {
        auto *removing = new QKeychain::DeletePasswordJob(m_service);
        removing->setKey(m_key);
        job = removing;
    } else {
        auto *writing = new QKeychain::WritePasswordJob(m_service);
        writing->setKey(m_key);
        // The data has to be UTF-8 text, since invalid bytes would be stored as replacement
        // characters.
        writing->setTextData(QString::fromUtf8(m_runningChange->data));
        job = writing;
    }
    job->setInsecureFallback(false);
    job->setAutoDelete(true);
    m_running = job;
    connect(job, &QKeychain::Job::finished, this, &SecretKeyring::finished);
    job->start();
}

void SecretKeyring::finished(QKeychain::Job *job)
{
    if (static_cast<QObject *>(job) != m_running.data())
        return;
    // The running state is cleared before the callback or signal, so a write() or remove() made
    // from there can start at once; the startNext() below then finds a job running and returns.
    m_running = nullptr;
    std::optional<Change> change = std::move(m_runningChange);
    m_runningChange.reset();
    const bool removal = change && change->removal;
    // Removing what is not there leaves the keyring as asked.
    const bool done = job->error() == QKeychain::NoError || (removal && job->error() == QKeychain::EntryNotFound);
    if (done) {
        if (change && change->stored)
            change->stored();
    } else {
        qCWarning(lcAuth, "The keyring refused to %s the sign-in: %s", removal ? "remove" : "store",
                  qPrintable(job->errorString()));
        emit changeFailed(job->errorString(), removal);
    }
    // A refused change is not retried, and the waiting one is sent either way.
    startNext();
    if (!isBusy())
        emit idle();
}

bool SecretKeyring::waitUntilDone(std::chrono::milliseconds limit)
{
    if (!isBusy())
        return true;
    QEventLoop loop;
    connect(this, &SecretKeyring::idle, &loop, &QEventLoop::quit);
    QTimer::singleShot(clampedMs(limit), &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Asks the queue itself, because the loop ends in the same way on idle() and on the time
    // limit.
    return !isBusy();
}
