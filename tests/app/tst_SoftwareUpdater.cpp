/*
 * Tests which feed addresses turn update checks on and what a check makes of the feed's answer.
 * The first pair of methods only builds an updater for each address and, where checks are off,
 * confirms that asking for one starts nothing. The second pair serves a scripted reply from a
 * local sandbox server, runs one check against it and compares the resulting state, message and
 * download link. Each data method feeds the test of the same name, one row per run.
 */
#include "SandboxServer.h"
#include "app/SoftwareUpdater.h"

#include <QSignalSpy>
#include <QTest>

class SoftwareUpdaterTest : public QObject
{
    Q_OBJECT

private slots:
    void feedAddressDecidesWhetherItCanCheck_data()
    {
        QTest::addColumn<QUrl>("feed");
        QTest::addColumn<bool>("canCheck");
        QTest::newRow("none") << QUrl() << false;
        QTest::newRow("https") << QUrl(QStringLiteral("https://updates.example.net/tavolin.json")) << true;
        QTest::newRow("plain http elsewhere") << QUrl(QStringLiteral("http://updates.example.net/tavolin.json")) << false;
        QTest::newRow("local http") << QUrl(QStringLiteral("http://127.0.0.1:8080/feed.json")) << true;
        QTest::newRow("file") << QUrl(QStringLiteral("file:///tmp/feed.json")) << false;
        QTest::newRow("user in address") << QUrl(QStringLiteral("https://me:pw@updates.example.net/f.json")) << false;
    }

    void feedAddressDecidesWhetherItCanCheck()
    {
        QFETCH(QUrl, feed);
        QFETCH(bool, canCheck);
        // An empty feed is expected to turn checks off silently, so no warning is announced for
        // it. For the other refused addresses this line also demands the warning, since Qt Test
        // fails a row whose announced message never comes.
        if (!feed.isEmpty() && !canCheck)
            QTest::ignoreMessage(QtWarningMsg, "Update checks off: the update feed must be an https address");
        SoftwareUpdater updater(feed);
        QCOMPARE(updater.canCheckForUpdates(), canCheck);
        QSignalSpy checking(&updater, &SoftwareUpdater::checkingChanged);
        if (!updater.canCheckForUpdates()) {
            updater.checkForUpdates(); // does nothing
            QCOMPARE(checking.count(), 0);
        }
    }

    void checkComparesVersions_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("available");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QUrl>("download");

        QTest::newRow("newer") << 200 << QByteArray("{\"version\": \"1.3.0\", \"url\": \"https://example.net/tavolin-1.3.0\"}")
                               << true << "Tavolin 1.3.0 is available. You have version 1.2.0."
                               << QUrl(QStringLiteral("https://example.net/tavolin-1.3.0"));
        QTest::newRow("same") << 200 << QByteArray("{\"version\": \"1.2.0\", \"url\": \"https://example.net/x\"}")
                              << false << "Tavolin 1.2.0 is the newest version." << QUrl();
        QTest::newRow("older") << 200 << QByteArray("{\"version\": \"1.1.9\"}")
                               << false << "Tavolin 1.2.0 is the newest version." << QUrl();
        // The update is still reported when its link is not a web address; only the link is
        // dropped, leaving an empty URL.
        QTest::newRow("newer, link not web") << 200 << QByteArray("{\"version\": \"2.0\", \"url\": \"file:///etc/passwd\"}")
                                             << true << "Tavolin 2.0 is available. You have version 1.2.0." << QUrl();
        QTest::newRow("version not text") << 200 << QByteArray("{\"version\": 2}")
                                          << false << "Could not check for updates. Please try again later." << QUrl();
        QTest::newRow("not JSON") << 200 << QByteArray("<html>")
                                  << false << "Could not check for updates. Please try again later." << QUrl();
        // The body alone would count as newer (9.0 against 1.2.0), so this row shows that the
        // status decides first.
        QTest::newRow("server error") << 503 << QByteArray("{\"version\": \"9.0\"}")
                                      << false << "Could not check for updates. Please try again later." << QUrl();
    }

    void checkComparesVersions()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);

        SandboxServer sandbox;
        QVERIFY(sandbox.start());
        ScriptedReply reply;
        reply.status = status;
        reply.headers = {{"Content-Type", "application/json"}};
        reply.body = body;
        sandbox.addRoute("GET", QStringLiteral("/feed.json"), [reply](const SandboxRequest &) { return reply; });
        QUrl feed = sandbox.baseUrl();
        feed.setPath(QStringLiteral("/feed.json"));

        SoftwareUpdater updater(feed);
        // Pinned so that the rows' expected results and texts hold whatever version the
        // application has.
        updater.setCurrentVersion(QVersionNumber(1, 2, 0));
        QSignalSpy finished(&updater, &SoftwareUpdater::checkFinished);
        QSignalSpy canCheck(&updater, &SoftwareUpdater::canCheckForUpdatesChanged);
        // Picks the failing rows by the body's exact spelling: {"version": 2} has no quote after
        // the space, so a warning is expected. A new successful row must start with the same
        // characters, space included, or it fails waiting for a warning.
        if (status != 200 || !body.startsWith("{\"version\": \""))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Update check failed.*")));
        updater.checkForUpdates();
        QVERIFY(updater.isChecking());
        QVERIFY(!updater.canCheckForUpdates()); // no second check while one runs
        QVERIFY(finished.wait(10000));
        QVERIFY(updater.canCheckForUpdates());
        // Once when the check starts and checking becomes unavailable, once when it ends.
        QCOMPARE(canCheck.count(), 2);
        QTEST(updater.updateAvailable(), "available");
        QTEST(updater.resultMessage(), "message");
        QTEST(updater.downloadUrl(), "download");
        // One check sends one request, with no retry even after the 503.
        QCOMPARE(sandbox.requestLog().size(), 1);
    }
};

QTEST_GUILESS_MAIN(SoftwareUpdaterTest)
#include "tst_SoftwareUpdater.moc"
