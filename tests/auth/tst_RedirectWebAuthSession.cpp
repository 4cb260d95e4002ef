#include "SandboxServer.h"
#include "auth/RedirectWebAuthSession.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

// The browserless session used with the local sandbox: it ends with the
// callback only when the authorize address redirects to the app's scheme.
class tst_RedirectWebAuthSession : public QObject
{
    Q_OBJECT

    static ScriptedReply reply(int status, const QByteArray &location = {})
    {
        ScriptedReply r = ScriptedReply::empty(status);
        if (!location.isEmpty())
            r.addHeader("Location", location);
        return r;
    }

private slots:
    void outcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("callback");
        using O = WebAuthSession::Outcome;
        QTest::newRow("redirect to the app") << 302 << QByteArray("tavolin://callback?code=abc&state=s")
                                             << int(O::Callback) << "tavolin://callback?code=abc&state=s";
        QTest::newRow("scheme compared without case") << 303 << QByteArray("TAVOLIN://callback?code=x")
                                                      << int(O::Callback) << "tavolin://callback?code=x";
        QTest::newRow("redirect elsewhere") << 302 << QByteArray("https://example.invalid/login")
                                            << int(O::Failed) << "";
        QTest::newRow("redirect without location") << 302 << QByteArray() << int(O::Failed) << "";
        QTest::newRow("a page instead of a redirect") << 200 << QByteArray() << int(O::Failed) << "";
        QTest::newRow("server error") << 500 << QByteArray() << int(O::Failed) << "";
    }
    void outcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, location);
        QFETCH(int, outcome);
        QFETCH(QString, callback);

        SandboxServer sandbox;
        QVERIFY(sandbox.start());
        sandbox.scriptReply("GET", QStringLiteral("/authorize"), reply(status, location));
        QNetworkAccessManager network;
        RedirectWebAuthSession session(&network);
        QSignalSpy completed(&session, &WebAuthSession::completed);
        QUrl url = sandbox.baseUrl();
        url.setPath(QStringLiteral("/authorize"));
        session.start(url, QStringLiteral("tavolin"));
        QVERIFY(completed.wait(10000));
        QCOMPARE(completed.size(), 1);
        QCOMPARE(completed.at(0).at(0).value<WebAuthSession::Outcome>(), WebAuthSession::Outcome(outcome));
        QCOMPARE(completed.at(0).at(1).toUrl(), QUrl(callback));
        if (outcome == int(WebAuthSession::Outcome::Failed))
            QVERIFY(!completed.at(0).at(2).toString().isEmpty());
    }

    void cancelEndsOnceAndIgnoresTheLateReply()
    {
        SandboxServer sandbox;
        QVERIFY(sandbox.start());
        ScriptedReply slow = reply(302, "tavolin://callback?code=late");
        slow.delayMs = 300;
        sandbox.scriptReply("GET", QStringLiteral("/authorize"), slow);
        QNetworkAccessManager network;
        RedirectWebAuthSession session(&network);
        QSignalSpy completed(&session, &WebAuthSession::completed);
        QUrl url = sandbox.baseUrl();
        url.setPath(QStringLiteral("/authorize"));
        session.start(url, QStringLiteral("tavolin"));
        session.cancel();
        session.cancel();
        QTest::qWait(600); // a second completion would have come by now
        QCOMPARE(completed.size(), 1);
        QCOMPARE(completed.at(0).at(0).value<WebAuthSession::Outcome>(), WebAuthSession::Outcome::Cancelled);
    }

    void unreachableServerFails()
    {
        QNetworkAccessManager network;
        RedirectWebAuthSession session(&network);
        QSignalSpy completed(&session, &WebAuthSession::completed);
        session.start(QUrl(QStringLiteral("http://127.0.0.1:1/authorize")), QStringLiteral("tavolin"));
        QVERIFY(completed.wait(10000));
        QCOMPARE(completed.at(0).at(0).value<WebAuthSession::Outcome>(), WebAuthSession::Outcome::Failed);
    }
};

QTEST_GUILESS_MAIN(tst_RedirectWebAuthSession)
#include "tst_RedirectWebAuthSession.moc"
