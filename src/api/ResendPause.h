#pragma once

#include <QObject>
#include <QPromise>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

// The pauses before the resends of one client. Each runs on the pause
// function (the clock, or a test's); a rate limit's pause holds back every
// other request of the client until it ends, so a 429 pauses all the
// requests in flight. Sends nothing: the client asks before each send.
class ResendPause : public QObject
{
    Q_OBJECT
public:
    // Suspends the calling coroutine for the given time.
    using PauseFunction = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;

    explicit ResendPause(QObject *parent = nullptr);

    // Nothing: the clock.
    void setPauseFunction(PauseFunction pause);

    // Whether a rate limit's pause runs, which a send waits for.
    bool holdsBack() const { return static_cast<bool>(m_rateLimitPause); }
    // Returns once no rate limit's pause runs: one that begins as another
    // ends is waited for too, none once this object is gone.
    QCoro::Task<void> waitUntilClear();
    // Waits `pause`; with `holdOthersBack` (a rate limit), the other sends
    // wait for it as well, unless another rate limit's pause holds them
    // already.
    QCoro::Task<void> pauseBeforeResend(std::chrono::milliseconds pause, bool holdOthersBack);

private:
    PauseFunction m_pause;
    // Set while a rate limit's pause runs.
    std::shared_ptr<QPromise<void>> m_rateLimitPause;
};
