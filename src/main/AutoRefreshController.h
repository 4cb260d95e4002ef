#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QCoro/QCoroTask>

#include <functional>

class MainPreferences;

// The board's automatic refresh: one repeating timer of N × 60 seconds while
// the window shows, auto-refresh is on and N (whole minutes) is at least 1.
// Either preference changing replaces the timer (the first tick comes one
// interval later). A tick that comes while the previous refresh still runs
// starts nothing.
class AutoRefreshController : public QObject
{
    Q_OBJECT
public:
    using Refresh = std::function<QCoro::Task<void>()>;

    AutoRefreshController(MainPreferences *preferences, Refresh refresh, QObject *parent = nullptr);

    // The window shows or hides; the timer runs only while it shows.
    void setActive(bool active);
    bool isActive() const { return m_active; }

    bool isTimerRunning() const { return m_timer != nullptr; }
    // Milliseconds; 0 without a timer.
    qint64 intervalMs() const;
    bool isRefreshing() const { return m_refreshing; }
    // The timer's tick (tests call it directly).
    void tick();

signals:
    // A timer was started or stopped.
    void timerChanged();

private:
    void setUp();
    QCoro::Task<void> runRefresh();

    QPointer<MainPreferences> m_preferences;
    Refresh m_refresh;
    bool m_active = false;
    bool m_refreshing = false;
    QTimer *m_timer = nullptr;
};
