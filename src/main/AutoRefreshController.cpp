#include "main/AutoRefreshController.h"

#include "board/BoardLogging.h"
#include "services/DetachedTask.h"
#include "main/MainPreferences.h"

#include <chrono>
#include <exception>

AutoRefreshController::AutoRefreshController(MainPreferences *preferences, Refresh refresh, QObject *parent)
    : QObject(parent), m_preferences(preferences), m_refresh(std::move(refresh))
{
    if (preferences)
        connect(preferences, &MainPreferences::autoRefreshChanged, this, &AutoRefreshController::setUp);
}

void AutoRefreshController::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    setUp();
}

qint64 AutoRefreshController::intervalMs() const
{
    return m_timer ? std::chrono::milliseconds(m_timer->intervalAsDuration()).count() : 0;
}

void AutoRefreshController::setUp()
{
    const bool hadTimer = m_timer != nullptr;
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    const qint64 minutes = m_preferences ? m_preferences->autoRefreshInterval() : 0;
    if (!m_active || !m_preferences || !m_preferences->autoRefreshEnabled() || minutes < 1) {
        if (hadTimer)
            emit timerChanged();
        return;
    }
    m_timer = new QTimer(this);
    m_timer->setTimerType(Qt::CoarseTimer);
    m_timer->setInterval(std::chrono::minutes(minutes));
    connect(m_timer, &QTimer::timeout, this, &AutoRefreshController::tick);
    m_timer->start();
    qCDebug(lcBoard, "Auto-refresh enabled with interval: %lld minutes", static_cast<long long>(minutes));
    emit timerChanged();
}

void AutoRefreshController::tick()
{
    if (m_refreshing)
        return;
    runDetached(runRefresh(), lcBoard);
}

QCoro::Task<void> AutoRefreshController::runRefresh()
{
    const QPointer<AutoRefreshController> self(this);
    m_refreshing = true;
    qCInfo(lcBoard, "Auto-refreshing board");
    try {
        auto refresh = m_refresh();
        co_await refresh;
    } catch (const std::exception &error) {
        qCWarning(lcBoard, "Auto-refresh failed: %s", error.what());
    }
    if (self)
        m_refreshing = false;
}
