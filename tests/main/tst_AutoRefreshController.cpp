/*
 * Drives an AutoRefreshController with fake preferences and a refresh coroutine that counts its
 * runs, and checks when the timer runs, at which interval, and that refreshes do not overlap. No
 * test waits for a timeout: the timer is judged by the state the controller reports, and ticks are
 * called directly. Each test builds its own Fixture, so neither settings nor counts carry over.
 */
#include "main/AutoRefreshController.h"
#include "main/MainTestFakes.h"

#include <QSignalSpy>
#include <QTest>

namespace {

struct Fixture
{
    TestMainPreferences preferences;
    int refreshes = 0;
    GatePtr gate; // holds each refresh until released, when set
    // Declared last because members are destroyed in reverse order: the controller goes before the
    // preferences, the gate and the counter that it and its callback use.
    AutoRefreshController controller{&preferences, [this]() -> QCoro::Task<void> { return refresh(); }};

    QCoro::Task<void> refresh()
    {
        // Counted before the wait, so a refresh held at the gate already shows in the count.
        ++refreshes;
        if (gate)
            co_await gate->wait();
    }
};

} // namespace

class AutoRefreshControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void timerFollowsThePreferences_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<qint64>("intervalMs"); // 0: no timer
        QTest::newRow("default five minutes") << true << qint64(5) << qint64(300000);
        QTest::newRow("one minute") << true << qint64(1) << qint64(60000);
        QTest::newRow("interval 0") << true << qint64(0) << qint64(0);
        QTest::newRow("negative interval") << true << qint64(-3) << qint64(0);
        QTest::newRow("switched off") << false << qint64(5) << qint64(0);
    }

    void timerFollowsThePreferences()
    {
        QFETCH(bool, enabled);
        QFETCH(qint64, minutes);
        QFETCH(qint64, intervalMs);
        Fixture f;
        f.preferences.values.autoRefreshEnabled = enabled;
        f.preferences.values.autoRefreshInterval = minutes;
        QVERIFY(!f.controller.isTimerRunning()); // not before the window shows
        f.controller.setActive(true);
        QCOMPARE(f.controller.isTimerRunning(), intervalMs > 0);
        QCOMPARE(f.controller.intervalMs(), intervalMs);
        f.controller.setActive(false);
        QVERIFY(!f.controller.isTimerRunning());
    }

    // Each change of either preference replaces the timer: one at a time.
    void changingThePreferencesReplacesTheTimer()
    {
        Fixture f;
        f.controller.setActive(true);
        QSignalSpy changed(&f.controller, &AutoRefreshController::timerChanged);
        f.preferences.setAutoRefresh(true, 10);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(f.controller.intervalMs(), qint64(600000));
        const QList<QTimer *> timers = f.controller.findChildren<QTimer *>();
        // Stopped timers may still be children of the controller, so only active ones are counted.
        QCOMPARE(std::count_if(timers.cbegin(), timers.cend(), [](QTimer *t) { return t->isActive(); }), 1);
        f.preferences.setAutoRefresh(false, 10);
        QVERIFY(!f.controller.isTimerRunning());
        f.preferences.setAutoRefresh(true, 10);
        QCOMPARE(f.controller.intervalMs(), qint64(600000));
    }

    void aTickRefreshesAndOverlappingTicksDoNotStack()
    {
        Fixture f;
        f.gate = makeGate();
        f.controller.setActive(true);
        f.controller.tick();
        QCOMPARE(f.refreshes, 1);
        QVERIFY(f.controller.isRefreshing());
        f.controller.tick(); // the first refresh still runs
        QCOMPARE(f.refreshes, 1);
        // No event loop runs before the next check, so it relies on release() resuming the waiting
        // refresh before it returns.
        f.gate->release();
        QVERIFY(!f.controller.isRefreshing());
        // Without a gate the next refresh runs straight through.
        f.gate.reset();
        f.controller.tick();
        QCOMPARE(f.refreshes, 2);
    }
};

QTEST_GUILESS_MAIN(AutoRefreshControllerTest)
#include "tst_AutoRefreshController.moc"
