// Board issues fetched page by page together over the agile API: the same
// issues in the same order as one page after another, whatever the server
// does with page sizes, totals, failures and rate limits.

#include "ServiceHarness.h"

#include "api/RequestWatch.h"
#include "services/BoardService.h"

#include <QSignalSpy>

#include <QElapsedTimer>
#include <QLocale>

#include <map>

namespace {

// How the sandbox answers one board's issue pages.
struct PageScript
{
    int total = 0;
    int cap = 50;                      // most issues in one page
    QList<int> totalAfterFirst;        // totals of the later answers, in arrival order (last repeats)
    std::map<int, int> shortAt;        // start → issues that page brings at most
    std::map<int, int> failuresAt;     // start → how many 500 answers before a good one
    std::map<int, int> rateLimitsAt;   // start → how many 429s (Retry-After: 1) before a good one
    int laterDelayMs = 0;              // delay of every page but the first
    int firstDelayMs = 0;              // delay of page 0
};

// Where keepCriticals() puts the critical lines logged while it is installed.
QStringList *criticalLines = nullptr;

void keepCriticals(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg && criticalLines)
        criticalLines->append(message);
}

} // namespace

Q_DECLARE_METATYPE(PageScript)

class tst_BoardIssuePages : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServiceHarness> h;
    std::unique_ptr<BoardService> service;
    QList<qint64> receivedMs;
    QElapsedTimer clock;

    static QString route() { return QStringLiteral("/ex/jira/{cloudId}/rest/agile/1.0/board/{boardId}/issue"); }

    void serve(PageScript script)
    {
        auto answers = std::make_shared<int>(0);
        auto shared = std::make_shared<PageScript>(std::move(script));
        h->sandbox.addRoute("GET", route(), [this, answers, shared](const SandboxRequest &r) {
            receivedMs.append(clock.elapsed());
            PageScript &s = *shared;
            const int startAt = r.query.queryItemValue("startAt").toInt();
            const int maxResults = r.query.queryItemValue("maxResults").toInt();
            if (s.failuresAt[startAt] > 0) {
                --s.failuresAt[startAt];
                return ServiceHarness::json("{}", 500);
            }
            if (s.rateLimitsAt[startAt] > 0) {
                --s.rateLimitsAt[startAt];
                ScriptedReply limited = ServiceHarness::json("{}", 429);
                limited.addHeader("Retry-After", "1");
                return limited;
            }
            int total = s.total;
            if (startAt > 0 && !s.totalAfterFirst.isEmpty())
                total = s.totalAfterFirst.at(std::min(*answers, int(s.totalAfterFirst.size()) - 1));
            if (startAt > 0)
                ++*answers;
            int n = std::max(0, std::min({s.cap, maxResults, total - startAt}));
            if (s.shortAt.count(startAt))
                n = std::min(n, s.shortAt[startAt]);
            ScriptedReply reply = ScriptedReply::json(QJsonObject{
                {"startAt", startAt}, {"maxResults", maxResults}, {"total", total},
                {"issues", ServiceHarness::issues(startAt + 1, n)}});
            reply.delayMs = startAt > 0 ? s.laterDelayMs : s.firstDelayMs;
            return reply;
        });
    }

    static QList<int> startsOf(const QList<RecordedRequest> &requests)
    {
        QList<int> starts;
        for (const RecordedRequest &r : requests)
            starts.append(r.query.queryItemValue("startAt").toInt());
        std::sort(starts.begin(), starts.end());
        return starts;
    }

    static void verifyRun(const QList<JiraIssue> &issues, int count)
    {
        QCOMPARE(issues.size(), count);
        for (int i = 0; i < issues.size(); ++i)
            QCOMPARE(issues.at(i).key(), QStringLiteral("K-%1").arg(i + 1));
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void init()
    {
        service.reset();
        h = std::make_unique<ServiceHarness>();
        QVERIFY(h->start());
        service = std::make_unique<BoardService>(h->client.get());
        receivedMs.clear();
        clock.start();
    }

    void pageSequences_data()
    {
        QTest::addColumn<PageScript>("script");
        QTest::addColumn<int>("count");

        QTest::newRow("2,000 issues in 40 pages") << PageScript{2000} << 2000;
        QTest::newRow("one short page") << PageScript{30} << 30;
        PageScript capped{95};
        capped.cap = 30; // the server's page size is smaller than asked
        QTest::newRow("server pages of 30") << capped << 95;
        PageScript irregular{300};
        irregular.shortAt = {{100, 20}, {170, 7}};
        QTest::newRow("short pages mid-way") << irregular << 300;
        PageScript shrinks{500};
        shrinks.totalAfterFirst = {120};
        QTest::newRow("total shrinks") << shrinks << 120;
        PageScript grows{120};
        grows.totalAfterFirst = {260};
        QTest::newRow("total grows") << grows << 260;
        PageScript emptyPage{400};
        emptyPage.shortAt = {{150, 0}};
        QTest::newRow("empty page below total ends the load") << emptyPage << 150;
        PageScript flaky{400};
        flaky.failuresAt = {{100, 1}, {250, 2}};
        QTest::newRow("pages retried after server errors") << flaky << 400;
    }
    void pageSequences()
    {
        QFETCH(PageScript, script);
        QFETCH(int, count);
        serve(script);
        const QList<JiraIssue> issues = await(service->fetchBoardIssues(5, std::nullopt));
        verifyRun(issues, count);
        // The agile answer was enough: no fallback search.
        QVERIFY(h->requests("GET", "api/3/search/jql").isEmpty());
    }

    void aBoundedNumberOfPagesInFlight()
    {
        PageScript slow{450};
        slow.laterDelayMs = 1500;
        serve(slow);
        auto loading = service->fetchBoardIssues(5, std::nullopt);
        // Page 0, then as many as may run at once, and no more until one
        // answers (1.5 s after it was asked).
        QTRY_COMPARE_WITH_TIMEOUT(h->requests("GET", "agile/1.0/board/5/issue").size(), 1 + 6, 5000);
        QTest::qWait(200); // a page asked too early would have gone out by now
        QCOMPARE(h->requests("GET", "agile/1.0/board/5/issue").size(), 1 + 6);
        verifyRun(await(std::move(loading)), 450);
    }

    void reloads_data()
    {
        QTest::addColumn<PageScript>("before");
        QTest::addColumn<PageScript>("now");
        QTest::addColumn<int>("count");

        QTest::newRow("same board") << PageScript{450} << PageScript{450} << 450;
        QTest::newRow("board shrank to one page") << PageScript{450} << PageScript{30} << 30;
        QTest::newRow("board shrank mid-page") << PageScript{450} << PageScript{170} << 170;
        QTest::newRow("board grew") << PageScript{120} << PageScript{450} << 450;
        QTest::newRow("board was one page") << PageScript{30} << PageScript{450} << 450;
        PageScript smaller{450};
        smaller.cap = 30;
        QTest::newRow("server pages got smaller") << PageScript{450} << smaller << 450;
        QTest::newRow("server pages got larger") << smaller << PageScript{450} << 450;
        PageScript emptyPage{450};
        emptyPage.shortAt = {{150, 0}};
        QTest::newRow("empty page below total ends the load") << PageScript{450} << emptyPage << 150;
        PageScript flaky{450};
        flaky.failuresAt = {{400, 1}};
        QTest::newRow("pages retried after server errors") << PageScript{450} << flaky << 450;
    }
    // A reload asks for pages the way the board paged last time; the pages
    // as they are now decide what comes out.
    void reloads()
    {
        QFETCH(PageScript, before);
        QFETCH(PageScript, now);
        QFETCH(int, count);
        serve(before);
        verifyRun(await(service->fetchBoardIssues(5, std::nullopt)), before.total);
        serve(now);
        verifyRun(await(service->fetchBoardIssues(5, std::nullopt)), count);
        QVERIFY(h->requests("GET", "api/3/search/jql").isEmpty());
    }

    void aReloadAsksForPagesWithoutWaitingForTheFirst()
    {
        PageScript board{450};
        serve(board);
        verifyRun(await(service->fetchBoardIssues(5, std::nullopt)), 450);

        // Page 0 answers late: the reload asks for the pages after it
        // meanwhile, every one of last time's, as the others answer.
        board.firstDelayMs = 4000;
        serve(board);
        h->sandbox.clearRequestLog();
        auto reloading = service->fetchBoardIssues(5, std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(h->requests("GET", "agile/1.0/board/5/issue").size(), 9, 3500);
        QTest::qWait(200); // the last of the pages asked at once would have gone out by now
        QCOMPARE(startsOf(h->requests("GET", "agile/1.0/board/5/issue")),
                 (QList<int>{0, 50, 100, 150, 200, 250, 300, 350, 400}));
        verifyRun(await(std::move(reloading)), 450);

        // Another filter is another board: page 0 first.
        board.firstDelayMs = 1500;
        serve(board);
        h->sandbox.clearRequestLog();
        auto filtered = service->fetchBoardIssues(5, QStringLiteral("status = 1"));
        QTRY_COMPARE(h->requests("GET", "agile/1.0/board/5/issue").size(), 1);
        QTest::qWait(300); // a page asked too early would have gone out by now
        QCOMPARE(h->requests("GET", "agile/1.0/board/5/issue").size(), 1);
        verifyRun(await(std::move(filtered)), 450);

        // So is the board of a new session.
        service->clearSession();
        h->sandbox.clearRequestLog();
        auto afterSignIn = service->fetchBoardIssues(5, std::nullopt);
        QTRY_COMPARE(h->requests("GET", "agile/1.0/board/5/issue").size(), 1);
        QTest::qWait(300); // a page asked too early would have gone out by now
        QCOMPARE(h->requests("GET", "agile/1.0/board/5/issue").size(), 1);
        verifyRun(await(std::move(afterSignIn)), 450);
    }

    void aRateLimitPausesEveryPage()
    {
        // Real pauses: the 429 on page 2 holds back every request after it.
        h->client->setPauseFunction({});
        PageScript limited{1000};
        limited.rateLimitsAt = {{100, 1}};
        limited.laterDelayMs = 30;
        serve(limited);
        const QList<JiraIssue> issues = await(service->fetchBoardIssues(5, std::nullopt));
        verifyRun(issues, 1000);
        qint64 longestGap = 0;
        for (int i = 1; i < receivedMs.size(); ++i)
            longestGap = std::max(longestGap, receivedMs.at(i) - receivedMs.at(i - 1));
        QVERIFY2(longestGap >= 900, qPrintable(QString::number(longestGap)));
    }

    // A watched load tells how far it has got and that bytes arrive; given
    // up, its transfers end at once (not when the site answers or the
    // client's timeout ends them) and nothing more is asked for: no resend,
    // no further page, no fallback search, no failure in the log.
    void aWatchedLoadReportsAndGivesItsTransfersUp()
    {
        PageScript stalled{1000};
        stalled.laterDelayMs = 60000; // far longer than the test waits
        serve(stalled);
        RequestWatch watch;
        QSignalSpy activity(&watch, &RequestWatch::activity);
        QSignalSpy progress(&watch, &RequestWatch::progressed);
        QStringList criticals;
        criticalLines = &criticals;
        const QtMessageHandler previous = qInstallMessageHandler(keepCriticals);
        auto loading = service->fetchBoardIssues(5, std::nullopt, &watch);
        QTRY_COMPARE(progress.size(), 1);
        QCOMPARE(progress.first().at(0).toLongLong(), 50);
        QCOMPARE(progress.first().at(1).toLongLong(), 1000);
        QVERIFY(!activity.isEmpty());
        QTRY_COMPARE(h->requests("GET", "agile/1.0/board/5/issue").size(), 1 + 6);

        watch.abort();
        // Waited for well below the pages' delay and the client's idle
        // timeout (60 s): only ended transfers let the load end within it.
        const auto outcome = runTask(std::move(loading), 20000);
        qInstallMessageHandler(previous);
        criticalLines = nullptr;
        QVERIFY(outcome.finished);
        QVERIFY(outcome.error);
        QCOMPARE(h->requests("GET", "agile/1.0/board/5/issue").size(), 1 + 6);
        QVERIFY(h->requests("GET", "api/3/search/jql").isEmpty());
        QVERIFY2(criticals.isEmpty(), qPrintable(criticals.join(u'\n')));
    }

    void aNewerLoadEndsTheOlderOne()
    {
        PageScript slow{1000};
        slow.laterDelayMs = 300;
        serve(slow);
        QStringList criticals;
        criticalLines = &criticals;
        const QtMessageHandler previous = qInstallMessageHandler(keepCriticals);
        auto first = service->fetchBoardIssues(5, std::nullopt);
        QTest::qWait(100); // the first load is under way, its pages still slow to answer
        const QList<JiraIssue> second = await(service->fetchBoardIssues(5, std::nullopt));
        verifyRun(second, 1000);
        const auto outcome = runTask(std::move(first));
        qInstallMessageHandler(previous);
        criticalLines = nullptr;
        QVERIFY(outcome.finished);
        QVERIFY(outcome.error); // nothing of the superseded load is applied
        // No fallback search for a load nobody waits for, and no failure in
        // the log: nothing failed.
        QVERIFY(h->requests("GET", "api/3/search/jql").isEmpty());
        QVERIFY2(criticals.isEmpty(), qPrintable(criticals.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(tst_BoardIssuePages)
#include "tst_BoardIssuePages.moc"
