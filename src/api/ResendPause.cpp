#include "api/ResendPause.h"

#include <QFuture>
#include <QPointer>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>

namespace {

QCoro::Task<void> sleepFor(std::chrono::milliseconds duration)
{
    QCoro::Task<> sleeping = QCoro::sleepFor(duration);
    co_await std::move(sleeping);
}

} // namespace

ResendPause::ResendPause(QObject *parent) : QObject(parent), m_pause(&sleepFor) {}

void ResendPause::setPauseFunction(PauseFunction pause)
{
    m_pause = pause ? std::move(pause) : PauseFunction(&sleepFor);
}

QCoro::Task<void> ResendPause::waitUntilClear()
{
    QPointer<ResendPause> self(this);
    while (self && self->m_rateLimitPause) {
        const std::shared_ptr<QPromise<void>> gate = self->m_rateLimitPause;
        QFuture<void> gateOpen = gate->future();
        co_await gateOpen;
        // Another pause may have begun as this one ended: wait for it too.
        if (self && self->m_rateLimitPause == gate)
            break;
    }
}

QCoro::Task<void> ResendPause::pauseBeforeResend(std::chrono::milliseconds pause, bool holdOthersBack)
{
    QPointer<ResendPause> self(this);
    std::shared_ptr<QPromise<void>> gate;
    if (holdOthersBack && !m_rateLimitPause) {
        gate = std::make_shared<QPromise<void>>();
        gate->start();
        m_rateLimitPause = gate;
    }
    const PauseFunction sleep = m_pause;
    QCoro::Task<void> pausing = sleep(pause);
    co_await std::move(pausing);
    if (gate) {
        gate->finish();
        if (self && self->m_rateLimitPause == gate)
            self->m_rateLimitPause.reset();
    }
}
