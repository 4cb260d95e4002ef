#include "api/ResendPause.h"

#include <QFuture>
#include <QPromise>
#include <QTest>

#include <QCoro/QCoroFuture>

#include <memory>
#include <vector>

using namespace std::chrono_literals;

// Pauses that end when the test releases them.
struct HeldPauses
{
    std::vector<std::shared_ptr<QPromise<void>>> pending;
    QList<qint64> asked;

    void release(std::size_t index) { pending.at(index)->finish(); }
};

namespace {

QCoro::Task<void> heldPause(HeldPauses *pauses, std::chrono::milliseconds pause)
{
    auto ends = std::make_shared<QPromise<void>>();
    ends->start();
    pauses->pending.push_back(ends);
    pauses->asked.append(pause.count());
    QFuture<void> ended = ends->future();
    co_await ended;
}

QCoro::Task<void> pauseThenMark(ResendPause *pause, std::chrono::milliseconds length, bool holdOthersBack, bool *done)
{
    QCoro::Task<void> pausing = pause->pauseBeforeResend(length, holdOthersBack);
    co_await std::move(pausing);
    *done = true;
}

QCoro::Task<void> waitThenMark(ResendPause *pause, bool *done)
{
    QCoro::Task<void> waiting = pause->waitUntilClear();
    co_await std::move(waiting);
    *done = true;
}

// A request that waited for a rate limit and is limited again at once.
QCoro::Task<void> waitThenPause(ResendPause *pause, bool *waited, bool *done)
{
    QCoro::Task<void> waiting = pause->waitUntilClear();
    co_await std::move(waiting);
    *waited = true;
    QCoro::Task<void> pausing = pause->pauseBeforeResend(3000ms, true);
    co_await std::move(pausing);
    *done = true;
}

} // namespace

// The pauses before resends: a rate limit's pause holds back the client's
// other sends until it ends; any other pause holds back only its own.
class tst_ResendPause : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void aRateLimitHoldsTheOthersBack();
    void otherPausesHoldNobody();
    void theFirstRateLimitKeepsTheGate();
    void aPauseThatBeginsAsOneEndsIsWaitedForToo();
    void waitersOutliveTheirClient();

private:
    std::unique_ptr<ResendPause> m_pause;
    HeldPauses m_held;
};

void tst_ResendPause::init()
{
    m_held = {};
    m_pause = std::make_unique<ResendPause>();
    m_pause->setPauseFunction([this](std::chrono::milliseconds pause) { return heldPause(&m_held, pause); });
}

void tst_ResendPause::cleanup()
{
    // Every pause ends, so no coroutine is left waiting on the test's data.
    for (const auto &pending : m_held.pending)
        pending->finish();
    QCoreApplication::processEvents();
    m_pause.reset();
}

void tst_ResendPause::aRateLimitHoldsTheOthersBack()
{
    QVERIFY(!m_pause->holdsBack());
    bool paused = false;
    bool waited = false;
    QCoro::Task<void> pauser = pauseThenMark(m_pause.get(), 2000ms, true, &paused);
    QVERIFY(m_pause->holdsBack());
    QCoro::Task<void> waiter = waitThenMark(m_pause.get(), &waited);
    QCOMPARE(m_held.asked, QList<qint64>{2000});
    QTest::qWait(20); // a waiter the pause failed to hold would have gone on by now
    QVERIFY(!waited);

    m_held.release(0);
    QTRY_VERIFY(paused && waited);
    QVERIFY(!m_pause->holdsBack());
    // Nothing holds a send back now: the wait is over at once.
    bool clear = false;
    QCoro::Task<void> later = waitThenMark(m_pause.get(), &clear);
    QVERIFY(clear);
}

void tst_ResendPause::otherPausesHoldNobody()
{
    bool paused = false;
    bool waited = false;
    QCoro::Task<void> pauser = pauseThenMark(m_pause.get(), 1000ms, false, &paused);
    QVERIFY(!m_pause->holdsBack());
    QCoro::Task<void> waiter = waitThenMark(m_pause.get(), &waited);
    QVERIFY(waited);
    QVERIFY(!paused);
    m_held.release(0);
    QTRY_VERIFY(paused);
}

void tst_ResendPause::theFirstRateLimitKeepsTheGate()
{
    bool first = false;
    bool second = false;
    bool waited = false;
    QCoro::Task<void> firstPauser = pauseThenMark(m_pause.get(), 2000ms, true, &first);
    QCoro::Task<void> secondPauser = pauseThenMark(m_pause.get(), 30000ms, true, &second);
    QCoro::Task<void> waiter = waitThenMark(m_pause.get(), &waited);
    QCOMPARE(m_held.asked, (QList<qint64>{2000, 30000}));

    // The others go when the first pause ends, though the second still runs.
    m_held.release(0);
    QTRY_VERIFY(waited);
    QVERIFY(first);
    QVERIFY(!second);
    QVERIFY(!m_pause->holdsBack());
    m_held.release(1);
    QTRY_VERIFY(second);
}

void tst_ResendPause::aPauseThatBeginsAsOneEndsIsWaitedForToo()
{
    bool paused = false;
    bool firstWaited = false;
    bool firstDone = false;
    bool secondWaited = false;
    QCoro::Task<void> pauser = pauseThenMark(m_pause.get(), 2000ms, true, &paused);
    // The first waiter is limited again as soon as it goes; the second,
    // woken by the same end, waits for that pause too.
    QCoro::Task<void> firstWaiter = waitThenPause(m_pause.get(), &firstWaited, &firstDone);
    QCoro::Task<void> secondWaiter = waitThenMark(m_pause.get(), &secondWaited);

    m_held.release(0);
    QTRY_VERIFY(firstWaited);
    QCOMPARE(m_held.asked, (QList<qint64>{2000, 3000}));
    QTest::qWait(20); // a second waiter the new pause failed to hold would have gone on by now
    QVERIFY(m_pause->holdsBack());
    QVERIFY(!secondWaited);

    m_held.release(1);
    QTRY_VERIFY(secondWaited && firstDone);
}

void tst_ResendPause::waitersOutliveTheirClient()
{
    bool paused = false;
    bool waited = false;
    QCoro::Task<void> pauser = pauseThenMark(m_pause.get(), 2000ms, true, &paused);
    QCoro::Task<void> waiter = waitThenMark(m_pause.get(), &waited);
    m_pause.reset();
    m_held.release(0);
    QTRY_VERIFY(paused && waited);
}

QTEST_GUILESS_MAIN(tst_ResendPause)
#include "tst_ResendPause.moc"
