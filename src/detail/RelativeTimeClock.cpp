#include "detail/RelativeTimeClock.h"

#include <QMetaMethod>

RelativeTimeClock::RelativeTimeClock(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(tickMs);
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &RelativeTimeClock::tick);
}

QDateTime RelativeTimeClock::now() const
{
    // A binding reading the time keeps the clock going.
    if (!m_timer.isActive())
        m_timer.start();
    return QDateTime::currentDateTime();
}

void RelativeTimeClock::tick()
{
    if (!isSignalConnected(QMetaMethod::fromSignal(&RelativeTimeClock::nowChanged))) {
        m_timer.stop();
        return;
    }
    emit nowChanged();
}
