// Sign-in and token refresh against the sandbox over real HTTP: authorize
// (followed without a browser) -> token -> sites -> select, and the shared
// refresh with its failures.
#include "auth/AuthTestSupport.h"
#include "auth/CloudSiteListModel.h"
#include "auth/SignInMessages.h"
#include "SandboxServer.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace {

QList<RecordedRequest> requestsTo(const SandboxServer &sandbox, const QString &path)
{
    QList<RecordedRequest> out;
    for (const RecordedRequest &request : sandbox.requestLog()) {
        if (request.path == path)
            out.append(request);
    }
    return out;
}

QJsonArray sitesJson(int count)
{
    QJsonArray array;
    for (int i = 1; i <= count; ++i) {
        array.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("cloud-%1").arg(i)},
                                 {QStringLiteral("url"), QStringLiteral("https://site%1.atlassian.net").arg(i)},
                                 {QStringLiteral("name"), QStringLiteral("Site %1").arg(i)},
                                 {QStringLiteral("scopes"), QJsonArray{QStringLiteral("read:jira-work")}}});
    }
    return array;
}

ScriptedReply rawReply(int status, const QByteArray &body, const QByteArray &retryAfter = QByteArray(),
                       bool cut = false)
{
    ScriptedReply reply;
    reply.status = status;
    reply.addHeader("Content-Type", "application/json");
    if (!retryAfter.isEmpty())
        reply.addHeader("Retry-After", retryAfter);
    reply.body = body;
    reply.dropMidBody = cut;
    return reply;
}

// Starts ensureValidToken without waiting for it; `onEnd` gets "" when it
// succeeded, the message of its error otherwise.
QCoro::Task<void> ensureValidTokenThen(OAuthManager &manager, std::function<void(const QString &)> onEnd)
{
    QString error;
    try {
        auto ensuring = manager.ensureValidToken();
        co_await ensuring;
    } catch (const UserFacingError &e) {
        error = e.message();
    }
    onEnd(error);
}

const QByteArray validTokens =
    "{\"access_token\":\"a\",\"refresh_token\":\"r\",\"expires_in\":3600,\"token_type\":\"Bearer\",\"scope\":\"s\"}";

} // namespace

class SignInFlowTest : public QObject
{
    Q_OBJECT

private:
    // Waits until the sign-in has left "authenticating".
    static bool settled(OAuthManager &manager)
    {
        return QTest::qWaitFor([&] { return manager.authState().kind() != AuthStateKind::Authenticating; }, 20000);
    }

    // A full sign-in that ends with the first site chosen.
    static bool signIn(OAuthManager &manager)
    {
        manager.startAuthorization();
        if (!settled(manager))
            return false;
        if (manager.authState().kind() == AuthStateKind::SelectingSite)
            manager.selectSiteAt(0);
        return QTest::qWaitFor([&] { return manager.authState().kind() == AuthStateKind::Authenticated; }, 5000);
    }

private slots:
    void fullSignInAgainstTheSandbox()
    {
        SandboxServer sandbox;
        QVERIFY(sandbox.start());
        AuthFixture fixture(sandbox.baseUrl());
        OAuthManager &manager = fixture.make();
        QVERIFY(OAuthManager::authServerIsLocal(sandbox.baseUrl()));

        manager.startAuthorization();
        QCOMPARE(manager.authState(), AuthState::authenticating());
        QVERIFY(settled(manager));

        // The sandbox lists its sites: the user chooses, in the reply's order.
        QCOMPARE(manager.authState().kind(), AuthStateKind::SelectingSite);
        QStringList ids;
        for (const CloudSite &site : manager.authState().sites())
            ids.append(site.id);
        QCOMPARE(ids, sandbox.cloudIds());
        QCOMPARE(manager.siteModel()->rowCount(), ids.size());
        QVERIFY(fixture.analytics.events.isEmpty());

        // authorize: nine items in order; token: the verifier that matches the challenge.
        const QList<RecordedRequest> authorize = requestsTo(sandbox, QStringLiteral("/authorize"));
        QCOMPARE(authorize.size(), 1);
        QStringList names;
        for (const QByteArray &pair : authorize.first().rawQuery.split('&'))
            names.append(QString::fromLatin1(pair.left(pair.indexOf('='))));
        QCOMPARE(names, (QStringList{QStringLiteral("audience"), QStringLiteral("client_id"), QStringLiteral("scope"),
                                     QStringLiteral("redirect_uri"), QStringLiteral("state"),
                                     QStringLiteral("response_type"), QStringLiteral("prompt"),
                                     QStringLiteral("code_challenge"), QStringLiteral("code_challenge_method")}));
        QVERIFY(authorize.first().rawQuery.contains("scope=read:jira-work%20write:jira-work%20"));
        const QList<RecordedRequest> tokens = requestsTo(sandbox, QStringLiteral("/oauth/token"));
        QCOMPARE(tokens.size(), 1);
        QCOMPARE(tokens.first().header("content-type"), QByteArray("application/json"));
        QVERIFY(tokens.first().header("authorization").isEmpty());
        const QJsonObject body = QJsonDocument::fromJson(tokens.first().body).object();
        QCOMPARE(body.keys().size(), 6);
        QCOMPARE(body.value(QLatin1String("grant_type")).toString(), QStringLiteral("authorization_code"));
        QCOMPARE(body.value(QLatin1String("redirect_uri")).toString(), QStringLiteral("tavolin://callback"));
        QCOMPARE(OAuthManager::codeChallenge(body.value(QLatin1String("code_verifier")).toString()),
                 authorize.first().query.queryItemValue(QStringLiteral("code_challenge")));

        const TokenStore::AuthData stored = manager.tokenStore()->load();
        QVERIFY(stored.accessToken && stored.refreshToken && stored.expiresAt);
        QCOMPARE(stored.scopeHash.value_or(QString()), TokenStore::scopeHash(OAuthManager::scopeString()));
        const QList<RecordedRequest> sites = requestsTo(sandbox, QStringLiteral("/oauth/token/accessible-resources"));
        QCOMPARE(sites.size(), 1);
        QCOMPARE(sites.first().header("authorization"), "Bearer " + stored.accessToken->toUtf8());

        manager.selectSiteAt(1);
        QTRY_COMPARE(manager.authState(), AuthState::authenticated());
        QCOMPARE(manager.tokenStore()->load().cloudId.value_or(QString()), sandbox.cloudIds().at(1));
        QCOMPARE(fixture.analytics.events, QStringList{QStringLiteral("signed_in")});

        // A replayed callback after the exchange changes nothing.
        QSignalSpy changes(&manager, &OAuthManager::authStateChanged);
        const QUrl redirect = QUrl(QStringLiteral("tavolin://callback?code=again&state=")
                                   + authorize.first().query.queryItemValue(QStringLiteral("state")));
        manager.handleOpenURL(redirect.toString());
        QCOMPARE(changes.count(), 0);
        QCOMPARE(requestsTo(sandbox, QStringLiteral("/oauth/token")).size(), 1);
    }

    void numberOfSitesDecides_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("one site is chosen at once") << 1 << QStringLiteral("authenticated")
                                                    << QStringList{QStringLiteral("signed_in")};
        QTest::newRow("three sites are offered") << 3 << QStringLiteral("selectingSite") << QStringList{};
        QTest::newRow("no site") << 0 << QStringLiteral("error") << QStringList{};
    }

    void numberOfSitesDecides()
    {
        QFETCH(int, count);
        QFETCH(QString, state);
        QFETCH(QStringList, events);
        SandboxServer sandbox;
        QVERIFY(sandbox.start());
        sandbox.scriptReply("GET", QStringLiteral("/oauth/token/accessible-resources"),
                            ScriptedReply::json(sitesJson(count)));
        AuthFixture fixture(sandbox.baseUrl());
        OAuthManager &manager = fixture.make();
        manager.startAuthorization();
        QVERIFY(settled(manager));
        QCOMPARE(manager.stateName(), state);
        QCOMPARE(fixture.analytics.events, events);
        if (count == 1)
            QCOMPARE(manager.tokenStore()->load().cloudId.value_or(QString()), QStringLiteral("cloud-1"));
        if (count == 3) {
            QStringList ids;
            for (const CloudSite &site : manager.authState().sites())
                ids.append(site.id);
            QCOMPARE(ids, (QStringList{QStringLiteral("cloud-1"), QStringLiteral("cloud-2"), QStringLiteral("cloud-3")}));
        }
        if (count == 0)
            QCOMPARE(manager.errorMessage(), QStringLiteral("No Jira Cloud sites available for this account."));
    }

    // What the user reads for each failed answer of the token endpoint: the
    // status and what the server said in words (its error_description, its
    // error code or a plain excerpt of an error page), never the raw reply,
    // nor the parser's or the network layer's wording.
    void failedTokenRepliesBecomeTheErrorState_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("retryAfter");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<QString>("message");

        const QString unreadable = QStringLiteral("Invalid response from authentication server.");
        QTest::newRow("201 is not success") << 201 << validTokens << QByteArray() << false
                                            << QStringLiteral("Token exchange failed (HTTP 201): Unknown error");
        QTest::newRow("400 with an OAuth error")
            << 400 << QByteArray("{\"error\":\"invalid_grant\",\"error_description\":\"PKCE verification failed.\",\"trace\":\"x\"}")
            << QByteArray() << false << QStringLiteral("Token exchange failed (HTTP 400): PKCE verification failed.");
        QTest::newRow("400 with an error code alone") << 400 << QByteArray("{\"error\":\"invalid_grant\"}") << QByteArray()
                                                      << false << QStringLiteral("Token exchange failed (HTTP 400): invalid_grant");
        QTest::newRow("body not UTF-8") << 400 << QByteArray("{\"error\":\"\xff\xfe\"}") << QByteArray() << false
                                        << QStringLiteral("Token exchange failed (HTTP 400): Unknown error");
        QTest::newRow("HTML error page")
            << 502
            << QByteArray("<html><head><title>502</title><style>p{color:red}</style></head>"
                          "<body><h1>Bad gateway</h1>\n<p>The upstream server\tdid not answer.</p></body></html>")
            << QByteArray() << false
            << QStringLiteral("Token exchange failed (HTTP 502): Bad gateway The upstream server did not answer.");
        QTest::newRow("long plain text")
            << 503 << QByteArray("Service unavailable ") + QByteArray(400, 'x') << QByteArray() << false
            << QStringLiteral("Token exchange failed (HTTP 503): Service unavailable ") + QString(100, QLatin1Char('x'))
                   + QStringLiteral("…");
        // Throttled: when to try again, in words, from its Retry-After.
        const QString busy = QStringLiteral("Jira is getting too many sign-in requests right now: try again %1.");
        QTest::newRow("429 with Retry-After 30") << 429 << QByteArray("{\"error\":\"too_many_requests\"}")
                                                 << QByteArray("30") << false << busy.arg(QStringLiteral("in 30 seconds"));
        QTest::newRow("429 with Retry-After 90") << 429 << QByteArray("{}") << QByteArray("90") << false
                                                 << busy.arg(QStringLiteral("in 2 minutes"));
        QTest::newRow("429 with Retry-After 3600") << 429 << QByteArray("{}") << QByteArray("3600") << false
                                                   << busy.arg(QStringLiteral("in an hour"));
        QTest::newRow("429 without Retry-After") << 429 << QByteArray() << QByteArray() << false
                                                 << busy.arg(QStringLiteral("in a few minutes"));
        const QByteArray inFiveMinutes =
            QLocale::c()
                .toString(QDateTime::currentDateTimeUtc().addSecs(300), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
                .toLatin1();
        QTest::newRow("429 with an HTTP date") << 429 << QByteArray("{}") << inFiveMinutes << false
                                               << busy.arg(QStringLiteral("in 5 minutes"));
        QTest::newRow("200 without scope")
            << 200 << QByteArray("{\"access_token\":\"a\",\"refresh_token\":\"r\",\"expires_in\":3600,\"token_type\":\"Bearer\"}")
            << QByteArray() << false << unreadable;
        QTest::newRow("200 cut off midway") << 200 << validTokens << QByteArray() << true << unreadable;
        QTest::newRow("200 not JSON") << 200 << QByteArray("<html>") << QByteArray() << false << unreadable;
    }

    void failedTokenRepliesBecomeTheErrorState()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, retryAfter);
        QFETCH(bool, cut);
        QFETCH(QString, message);
        SandboxServer sandbox;
        QVERIFY(sandbox.start());
        sandbox.scriptReply("POST", QStringLiteral("/oauth/token"), rawReply(status, body, retryAfter, cut));
        AuthFixture fixture(sandbox.baseUrl());
        OAuthManager &manager = fixture.make();
        manager.startAuthorization();
        QVERIFY(settled(manager));
        QCOMPARE(manager.authState().kind(), AuthStateKind::Error);
        QCOMPARE(manager.errorMessage(), message);
        QVERIFY(!manager.tokenStore()->load().accessToken);
        QVERIFY(requestsTo(sandbox, QStringLiteral("/oauth/token/accessible-resources")).isEmpty());
    }

    void longServerErrorsAreCut()
    {
        SandboxServer sandbox;
        QVERIFY(sandbox.start());
        const QString description = QString(5000, QLatin1Char('x')) + QStringLiteral("\nsecond line");
        sandbox.scriptReply("POST", QStringLiteral("/oauth/token"),
                            ScriptedReply::json(QJsonObject{{QStringLiteral("error"), QStringLiteral("server_error")},
                                                            {QStringLiteral("error_description"), description}},
                                                500));
        AuthFixture fixture(sandbox.baseUrl());
        OAuthManager &manager = fixture.make();
        manager.startAuthorization();
        QVERIFY(settled(manager));
        QVERIFY(manager.errorMessage().startsWith(QStringLiteral("Token exchange failed (HTTP 500): xxx")));
        QVERIFY(manager.errorMessage().size() < 400);
        QVERIFY(!manager.errorMessage().contains(QLatin1Char('\n')));
    }

    void callbackWithForeignStateChangesNothing()
    {
        SandboxServer sandbox;
        QVERIFY(sandbox.start());
        AuthFixture fixture(sandbox.baseUrl());
        OAuthManager &manager = fixture.make();
        fixture.useScriptedSessions();
        manager.startAuthorization();
        const QUrl authorizeUrl = fixture.lastSession->url;

        // What the browser would get back for a sign-in with another state.
        auto redirectFor = [&](const QUrl &url) {
            QNetworkRequest request(url);
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
            std::unique_ptr<QNetworkReply> reply(fixture.network.get(request));
            QSignalSpy finished(reply.get(), &QNetworkReply::finished);
            finished.wait(10000);
            return QString::fromUtf8(reply->rawHeader("Location"));
        };
        QUrlQuery forged(authorizeUrl);
        forged.removeQueryItem(QStringLiteral("state"));
        forged.addQueryItem(QStringLiteral("state"), QStringLiteral("11111111-2222-3333-4444-555555555555"));
        QUrl forgedUrl = authorizeUrl;
        forgedUrl.setQuery(forged);
        QUrlQuery withoutState(authorizeUrl);
        withoutState.removeQueryItem(QStringLiteral("state"));
        QUrl withoutStateUrl = authorizeUrl;
        withoutStateUrl.setQuery(withoutState);

        QSignalSpy changes(&manager, &OAuthManager::authStateChanged);
        for (const QUrl &url : {forgedUrl, withoutStateUrl}) {
            const QString location = redirectFor(url);
            QVERIFY2(location.startsWith(QStringLiteral("tavolin://callback?")), qPrintable(location));
            manager.handleOpenURL(location);
        }
        QTest::qWait(100); // a token request the forged redirects started would have gone out by now
        QCOMPARE(changes.count(), 0);
        QCOMPARE(manager.authState(), AuthState::authenticating());
        QVERIFY(requestsTo(sandbox, QStringLiteral("/oauth/token")).isEmpty());

        // The sign-in's own redirect still completes it.
        manager.handleOpenURL(redirectFor(authorizeUrl));
        QVERIFY(settled(manager));
        QCOMPARE(manager.authState().kind(), AuthStateKind::SelectingSite);
    }

    void concurrentCallersShareOneRefresh()
    {
        SandboxServer sandbox;
        QVERIFY(sandbox.start());
        AuthFixture fixture(sandbox.baseUrl());
        OAuthManager &manager = fixture.make();
        QVERIFY(signIn(manager));
        const QString oldToken = *manager.tokenStore()->load().accessToken;
        const QString oldRefresh = *manager.tokenStore()->load().refreshToken;
        sandbox.clearRequestLog();

        // Ten requests are built at the same moment, four minutes before expiry.
        double now = QDateTime::currentMSecsSinceEpoch() / 1000.0 + 3600 - 240;
        manager.tokenStore()->setClock([&now] { return now; });
        QSignalSpy refreshing(&manager, &OAuthManager::isRefreshingChanged);
        QList<QString> outcomes;
        int finished = 0;
        for (int i = 0; i < 10; ++i) {
            [](OAuthManager &m, QList<QString> &out, int &count) -> QCoro::Task<void> {
                QString token;
                try {
                    co_await m.ensureValidToken();
                    token = co_await m.currentAccessToken();
                } catch (const UserFacingError &e) {
                    token = QStringLiteral("error: ") + e.message();
                }
                out.append(token);
                ++count;
            }(manager, outcomes, finished);
        }
        QVERIFY(manager.isRefreshing());
        QTRY_COMPARE_WITH_TIMEOUT(finished, 10, 20000);
        QVERIFY(!manager.isRefreshing());
        QCOMPARE(refreshing.count(), 2);

        const QList<RecordedRequest> refreshes = requestsTo(sandbox, QStringLiteral("/oauth/token"));
        QCOMPARE(refreshes.size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(refreshes.first().body).object();
        QCOMPARE(body.value(QLatin1String("grant_type")).toString(), QStringLiteral("refresh_token"));
        QCOMPARE(body.value(QLatin1String("refresh_token")).toString(), oldRefresh);
        QCOMPARE(body.keys().size(), 4);

        const QString newToken = *manager.tokenStore()->load().accessToken;
        QVERIFY(newToken != oldToken);
        QVERIFY(*manager.tokenStore()->load().refreshToken != oldRefresh);
        QCOMPARE(outcomes, QList<QString>(10, newToken));
        QCOMPARE(manager.authState(), AuthState::authenticated());

        // Fresh now: the next call sends nothing.
        QCOMPARE(runForError(manager.ensureValidToken()), QString());
        QCOMPARE(requestsTo(sandbox, QStringLiteral("/oauth/token")).size(), 1);
    }

    // Every refusal of the token endpoint ends the session at once, whatever
    // its 4xx status: the sandbox's own (a revoked token, 403 as Cloud sends
    // it) and scripted ones.
    void refusedRefreshSignsOutOnce_data()
    {
        QTest::addColumn<int>("status"); // 0: the sandbox refuses the revoked token itself
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("message");
        QTest::newRow("revoked token")
            << 0 << QString()
            << QStringLiteral("Token exchange failed (HTTP 403): Unknown or invalid refresh token.");
        QTest::newRow("400 invalid_grant") << 400 << QStringLiteral("invalid_grant")
                                           << QStringLiteral("Token exchange failed (HTTP 400): invalid_grant");
        QTest::newRow("401 invalid_client") << 401 << QStringLiteral("invalid_client")
                                            << QStringLiteral("Token exchange failed (HTTP 401): invalid_client");
        QTest::newRow("403 invalid_grant") << 403 << QStringLiteral("invalid_grant")
                                           << QStringLiteral("Token exchange failed (HTTP 403): invalid_grant");
        QTest::newRow("403 unauthorized_client")
            << 403 << QStringLiteral("unauthorized_client")
            << QStringLiteral("Token exchange failed (HTTP 403): unauthorized_client");
        QTest::newRow("404") << 404 << QStringLiteral("not_found")
                             << QStringLiteral("Token exchange failed (HTTP 404): not_found");
    }

    void refusedRefreshSignsOutOnce()
    {
        QFETCH(int, status);
        QFETCH(QString, error);
        QFETCH(QString, message);
        SandboxServer sandbox;
        QVERIFY(sandbox.start());
        AuthFixture fixture(sandbox.baseUrl());
        OAuthManager &manager = fixture.make();
        QVERIFY(signIn(manager));
        if (status == 0)
            sandbox.revokeAllTokens(); // the stored refresh token is now unknown
        else
            sandbox.scriptReply("POST", QStringLiteral("/oauth/token"),
                                ScriptedReply::json(QJsonObject{{QStringLiteral("error"), error}}, status));
        sandbox.clearRequestLog();
        fixture.analytics.events.clear();
        manager.tokenStore()->setClock([] { return 4e9; });

        QList<QString> errors;
        for (int i = 0; i < 10; ++i) {
            ensureValidTokenThen(manager, [&errors](const QString &error) { errors.append(error); });
        }
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 10, 20000);
        QCOMPARE(errors, QList<QString>(10, message));
        QCOMPARE(requestsTo(sandbox, QStringLiteral("/oauth/token")).size(), 1);
        QCOMPARE(manager.authState(), AuthState::loggedOut());
        QVERIFY(!QFile::exists(fixture.storagePath()));
        QCOMPARE(fixture.analytics.events, QStringList{QStringLiteral("signed_out")});
        QCOMPARE(runForError(manager.currentAccessToken()), QStringLiteral("OAuth credentials not configured."));
    }

    void serverTroubleDuringRefreshKeepsTheSession_data()
    {
        QTest::addColumn<QList<int>>("statuses"); // scripted before the real answer
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("refreshed");
        QTest::newRow("503 three times") << QList<int>{503, 503, 503} << 3 << false;
        QTest::newRow("429 then success") << QList<int>{429} << 2 << true;
        QTest::newRow("408 then success") << QList<int>{408} << 2 << true;
        QTest::newRow("500, 503, success") << QList<int>{500, 503} << 3 << true;
    }

    void serverTroubleDuringRefreshKeepsTheSession()
    {
        QFETCH(QList<int>, statuses);
        QFETCH(int, requests);
        QFETCH(bool, refreshed);
        SandboxServer sandbox;
        QVERIFY(sandbox.start());
        AuthFixture fixture(sandbox.baseUrl());
        OAuthManager &manager = fixture.make();
        manager.setRefreshPauses(std::chrono::milliseconds(20), std::chrono::milliseconds(40));
        QVERIFY(signIn(manager));
        const TokenStore::AuthData before = manager.tokenStore()->load();
        sandbox.clearRequestLog();
        fixture.analytics.events.clear();
        for (int status : statuses)
            sandbox.scriptReply("POST", QStringLiteral("/oauth/token"),
                                ScriptedReply::json(QJsonObject{{QStringLiteral("error"), QStringLiteral("temporarily_unavailable")}},
                                                    status));
        manager.tokenStore()->setClock([] { return 4e9; });

        const QString error = runForError(manager.ensureValidToken());
        QCOMPARE(requestsTo(sandbox, QStringLiteral("/oauth/token")).size(), requests);
        QCOMPARE(manager.authState(), AuthState::authenticated());
        QVERIFY(fixture.analytics.events.isEmpty());
        QVERIFY(QFile::exists(fixture.storagePath()));
        if (refreshed) {
            QCOMPARE(error, QString());
            QVERIFY(manager.tokenStore()->load().accessToken != before.accessToken);
        } else {
            QCOMPARE(error, SignInMessages::renewalFailed(503));
            QCOMPARE(manager.tokenStore()->load().accessToken, before.accessToken);
            QCOMPARE(manager.tokenStore()->load().refreshToken, before.refreshToken);
        }
    }

    // The start-up refresh gives up within its budget, honours Retry-After,
    // and keeps the session when the server merely could not be reached.
    void startupRefreshIsBounded_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("times");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("atLeastMs");
        QTest::addColumn<QString>("error");
        QTest::newRow("never answers") << QStringLiteral("hang") << 3 << 1 << 1900
                                       << QStringLiteral("Jira did not answer in time. Check your connection and try again.");
        QTest::newRow("busy for longer than the budget")
            << QStringLiteral("retry-after=30") << 1 << 1 << 0
            << QStringLiteral("Jira is getting too many sign-in requests right now: try again in 30 seconds.");
        QTest::newRow("busy for a second") << QStringLiteral("retry-after=1") << 1 << 2 << 1000 << QString();
        QTest::newRow("server errors") << QStringLiteral("503") << 3 << 3 << 0
                                       << SignInMessages::renewalFailed(503);
        QTest::newRow("cut replies") << QStringLiteral("drop-mid-body") << 3 << 3 << 0
                                     << QStringLiteral("Invalid response from authentication server.");
    }

    void startupRefreshIsBounded()
    {
        QFETCH(QString, fault);
        QFETCH(int, times);
        QFETCH(int, requests);
        QFETCH(int, atLeastMs);
        QFETCH(QString, error);
        SandboxServer sandbox;
        QVERIFY(sandbox.start());
        AuthFixture fixture(sandbox.baseUrl());
        OAuthManager &manager = fixture.make();
        manager.setRefreshPauses(std::chrono::milliseconds(20), std::chrono::milliseconds(40));
        QVERIFY(signIn(manager));
        sandbox.clearRequestLog();
        for (int i = 0; i < times; ++i) {
            ScriptedReply reply;
            if (fault == QLatin1String("hang")) {
                reply.neverAnswer = true;
            } else if (fault.startsWith(QLatin1String("retry-after="))) {
                reply = rawReply(429, "{}", fault.mid(12).toLatin1());
            } else if (fault == QLatin1String("drop-mid-body")) {
                reply = rawReply(200, validTokens, QByteArray(), true);
            } else {
                reply = rawReply(fault.toInt(), "{}");
            }
            sandbox.scriptReply("POST", QStringLiteral("/oauth/token"), reply);
        }
        manager.tokenStore()->setClock([] { return 4e9; });

        QElapsedTimer clock;
        clock.start();
        const QString actual = runForError(manager.refreshIfNeededWithin(std::chrono::milliseconds(2000)));
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(actual, error);
        QCOMPARE(requestsTo(sandbox, QStringLiteral("/oauth/token")).size(), requests);
        QVERIFY2(elapsed >= atLeastMs && elapsed < 2000 + 1000, qPrintable(QString::number(elapsed)));
        QCOMPARE(manager.authState(), AuthState::authenticated());
        QVERIFY(!manager.isRefreshing());
    }

    // The requests of the main window may start the refresh first; the
    // start-up check that joins it still ends within its own budget.
    void startupCheckJoiningARunningRefreshIsBounded()
    {
        SandboxServer sandbox;
        QVERIFY(sandbox.start());
        AuthFixture fixture(sandbox.baseUrl());
        OAuthManager &manager = fixture.make();
        QVERIFY(signIn(manager));
        ScriptedReply hang;
        hang.neverAnswer = true;
        sandbox.scriptReply("POST", QStringLiteral("/oauth/token"), hang);
        manager.tokenStore()->setClock([] { return 4e9; });

        QString unbounded = QStringLiteral("<running>");
        ensureValidTokenThen(manager, [&unbounded](const QString &message) { unbounded = message; });
        QVERIFY(manager.isRefreshing());
        QElapsedTimer clock;
        clock.start();
        const QString error = runForError(manager.refreshIfNeededWithin(std::chrono::milliseconds(1000)));
        QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(error, QStringLiteral("Jira did not answer in time. Check your connection and try again."));
        QTRY_COMPARE(unbounded, error); // the one refresh they shared
        QCOMPARE(manager.authState(), AuthState::authenticated());
    }

    // A refresh whose answer arrived is never sent again: a token file that
    // can't be written keeps the new tokens in memory and says so, with its path.
    void unwritableTokenFileKeepsTheSession()
    {
        SandboxServer sandbox;
        QVERIFY(sandbox.start());
        AuthFixture fixture(sandbox.baseUrl());
        OAuthManager &manager = fixture.make();
        // The folder turns into a plain file: nothing can be written there.
        QVERIFY(QDir(fixture.folder.path()).removeRecursively());
        {
            QFile blocker(fixture.folder.path());
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        QVERIFY(signIn(manager));
        QVERIFY2(manager.storageProblem().contains(fixture.storagePath()), qPrintable(manager.storageProblem()));

        for (double now : {4e9, 5e9}) {
            manager.tokenStore()->setClock([now] { return now; });
            const QString before = *manager.tokenStore()->load().refreshToken;
            sandbox.clearRequestLog();
            QCOMPARE(runForError(manager.ensureValidToken()), QString());
            const QList<RecordedRequest> sent = requestsTo(sandbox, QStringLiteral("/oauth/token"));
            QCOMPARE(sent.size(), 1);
            QCOMPARE(QJsonDocument::fromJson(sent.first().body).object().value(QLatin1String("refresh_token")).toString(),
                     before);
            QCOMPARE(manager.authState(), AuthState::authenticated());
            QVERIFY(*manager.tokenStore()->load().refreshToken != before);
        }
        QVERIFY(manager.storageProblem().contains(fixture.storagePath()));
        QFile::remove(fixture.folder.path());
    }

    // The token endpoint rotates the refresh token, then its answer breaks
    // off. Jira takes the old refresh token again for ten minutes and
    // answers with a new pair; a server without that leeway refuses it, and
    // the session then lasts as long as its access token, never sending the
    // spent refresh token again.
    void lostRefreshAnswerKeepsTheSession_data()
    {
        QTest::addColumn<int>("leewaySeconds");
        QTest::addColumn<QString>("endedBy"); // how a session that can't be renewed ends
        QTest::newRow("reuse leeway: renewed") << 600 << QString();
        QTest::newRow("no leeway: ends when the token expires") << 0 << QStringLiteral("expiry");
        QTest::newRow("no leeway: ends when Jira refuses the token") << 0 << QStringLiteral("rejection");
    }

    void lostRefreshAnswerKeepsTheSession()
    {
        QFETCH(int, leewaySeconds);
        QFETCH(QString, endedBy);
        SandboxServer sandbox;
        QVERIFY(sandbox.start());
        sandbox.setRefreshReuseLeeway(leewaySeconds);
        AuthFixture fixture(sandbox.baseUrl());
        OAuthManager &manager = fixture.make();
        manager.setRefreshPauses(std::chrono::milliseconds(20), std::chrono::milliseconds(40));
        manager.setUncertainRefreshDelay(std::chrono::milliseconds(0));
        double now = QDateTime::currentMSecsSinceEpoch() / 1000.0;
        manager.tokenStore()->setClock([&now] { return now; });
        QVERIFY(signIn(manager));
        QSignalSpy expired(&manager, &OAuthManager::sessionExpired);
        const TokenStore::AuthData before = manager.tokenStore()->load();
        sandbox.clearRequestLog();
        fixture.analytics.events.clear();
        QString error;
        sandbox.addFault(*SandboxFault::parse(QStringLiteral("POST /oauth/token=rotate-then-cut*1"), &error));

        // Four minutes left: refreshed, and the first answer is lost.
        now += 3600 - 240;
        QCOMPARE(runForError(manager.ensureValidToken()), QString());
        const QList<RecordedRequest> sent = requestsTo(sandbox, QStringLiteral("/oauth/token"));
        QCOMPARE(sent.size(), 2);
        for (const RecordedRequest &request : sent)
            QCOMPARE(QJsonDocument::fromJson(request.body).object().value(QLatin1String("refresh_token")).toString(),
                     *before.refreshToken);
        QCOMPARE(manager.authState(), AuthState::authenticated());
        QCOMPARE(expired.count(), 0);
        QVERIFY(fixture.analytics.events.isEmpty());
        QVERIFY(QFile::exists(fixture.storagePath()));

        if (endedBy.isEmpty()) {
            // Renewed by the second try; the next refresh uses that answer's token.
            const TokenStore::AuthData renewed = manager.tokenStore()->load();
            QVERIFY(renewed.refreshToken != before.refreshToken);
            QVERIFY(renewed.accessToken != before.accessToken);
            now += 3600 - 240;
            QCOMPARE(runForError(manager.ensureValidToken()), QString());
            const QList<RecordedRequest> all = requestsTo(sandbox, QStringLiteral("/oauth/token"));
            QCOMPARE(all.size(), 3);
            QCOMPARE(QJsonDocument::fromJson(all.last().body).object().value(QLatin1String("refresh_token")).toString(),
                     *renewed.refreshToken);
            QVERIFY(manager.tokenStore()->load().refreshToken != renewed.refreshToken);
            QCOMPARE(manager.authState(), AuthState::authenticated());
            return;
        }

        // The rotation is lost: requests go on with the token there is, and
        // the spent refresh token is not sent again.
        QCOMPARE(manager.tokenStore()->load(), before);
        QCOMPARE(runForError(manager.currentAccessToken()), QString());
        now += 60;
        QCOMPARE(runForError(manager.ensureValidToken()), QString());
        QCOMPARE(requestsTo(sandbox, QStringLiteral("/oauth/token")).size(), 2);
        QCOMPARE(manager.authState(), AuthState::authenticated());

        if (endedBy == QLatin1String("expiry")) {
            now += 240;
            QVERIFY(!runForError(manager.ensureValidToken()).isEmpty());
        } else {
            bool ended = false;
            [](OAuthManager &m, QString token, bool &done) -> QCoro::Task<void> {
                try {
                    auto asking = m.tokenAfterRejection(token, false);
                    co_await asking;
                } catch (const UserFacingError &) {
                }
                done = true;
            }(manager, *before.accessToken, ended);
            QTRY_VERIFY(ended);
        }
        QCOMPARE(requestsTo(sandbox, QStringLiteral("/oauth/token")).size(), 2);
        QCOMPARE(manager.authState(), AuthState::loggedOut());
        QCOMPARE(expired.count(), 1);
        QVERIFY(!QFile::exists(fixture.storagePath()));
    }

    void signOutDuringRefreshWritesNoTokens()
    {
        SandboxServer sandbox;
        QVERIFY(sandbox.start());
        AuthFixture fixture(sandbox.baseUrl());
        OAuthManager &manager = fixture.make();
        QVERIFY(signIn(manager));
        manager.tokenStore()->setClock([] { return 4e9; });
        // A real answer, slowly.
        sandbox.addRoute("POST", QStringLiteral("/oauth/token"), [&sandbox](const SandboxRequest &) {
            ScriptedReply reply = ScriptedReply::json(QJsonObject{
                {QStringLiteral("access_token"), sandbox.issueAccessToken(3600)},
                {QStringLiteral("refresh_token"), QStringLiteral("rotated")},
                {QStringLiteral("expires_in"), 3600},
                {QStringLiteral("token_type"), QStringLiteral("Bearer")},
                {QStringLiteral("scope"), QStringLiteral("offline_access")}});
            reply.delayMs = 300;
            return reply;
        });

        QString error = QStringLiteral("<running>");
        ensureValidTokenThen(manager, [&error](const QString &message) { error = message; });
        QTRY_COMPARE(requestsTo(sandbox, QStringLiteral("/oauth/token")).size(), 2); // sign-in + refresh
        manager.logout();
        QTRY_VERIFY_WITH_TIMEOUT(error != QStringLiteral("<running>"), 10000);
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(fixture.storagePath()));
        QCOMPARE(manager.tokenStore()->load(), TokenStore::AuthData{});
        QCOMPARE(manager.authState(), AuthState::loggedOut());
    }

    // A sign-in that ends without a site leaves no tokens behind, and says
    // why in a sentence; the log names the site list, not the exchange.
    void sitesReplyErrors_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("retryAfter");
        QTest::addColumn<QString>("message");
        const QString unreadable = QStringLiteral("Invalid response from authentication server.");
        QTest::newRow("401") << 401 << QByteArray("{}") << QByteArray()
                             << QStringLiteral("Failed to fetch Jira sites (HTTP 401).");
        QTest::newRow("201") << 201 << QByteArray("[]") << QByteArray()
                             << QStringLiteral("Failed to fetch Jira sites (HTTP 201).");
        QTest::newRow("500") << 500 << QByteArray("{}") << QByteArray()
                             << QStringLiteral("Failed to fetch Jira sites (HTTP 500).");
        QTest::newRow("429") << 429 << QByteArray("{}") << QByteArray("12")
                             << QStringLiteral("Jira is getting too many sign-in requests right now: try again in 12 seconds.");
        QTest::newRow("bad JSON") << 200 << QByteArray("[{\"id\":") << QByteArray() << unreadable;
        QTest::newRow("site without scopes")
            << 200 << QByteArray("[{\"id\":\"1\",\"url\":\"https://a\",\"name\":\"A\"}]") << QByteArray() << unreadable;
        QTest::newRow("empty list") << 200 << QByteArray("[]") << QByteArray()
                                    << QStringLiteral("No Jira Cloud sites available for this account.");
    }

    void sitesReplyErrors()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, retryAfter);
        QFETCH(QString, message);
        SandboxServer sandbox;
        QVERIFY(sandbox.start());
        sandbox.scriptReply("GET", QStringLiteral("/oauth/token/accessible-resources"), rawReply(status, body, retryAfter));
        AuthFixture fixture(sandbox.baseUrl());
        OAuthManager &manager = fixture.make();
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^Listing the accessible sites failed: ")));
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^Token exchange failed")));
        manager.startAuthorization();
        QVERIFY(settled(manager));
        QCOMPARE(manager.authState().kind(), AuthStateKind::Error);
        QCOMPARE(manager.errorMessage(), message);
        QCOMPARE(manager.tokenStore()->load(), TokenStore::AuthData{});
        QVERIFY(!QFile::exists(fixture.storagePath()));
    }

    void cancelWhileSitesLoadLeavesNoTokens()
    {
        SandboxServer sandbox;
        QVERIFY(sandbox.start());
        ScriptedReply slow = ScriptedReply::json(sitesJson(2));
        slow.delayMs = 400;
        sandbox.scriptReply("GET", QStringLiteral("/oauth/token/accessible-resources"), slow);
        AuthFixture fixture(sandbox.baseUrl());
        OAuthManager &manager = fixture.make();
        manager.startAuthorization();
        QTRY_VERIFY(!requestsTo(sandbox, QStringLiteral("/oauth/token/accessible-resources")).isEmpty());
        QVERIFY(manager.tokenStore()->load().accessToken);
        manager.cancelAuthorization();
        QCOMPARE(manager.authState(), AuthState::loggedOut());
        QCOMPARE(manager.tokenStore()->load(), TokenStore::AuthData{});
        QVERIFY(!QFile::exists(fixture.storagePath()));
        // The late answer brings nothing back.
        QTest::qWait(600); // longer than the sites' answer is held back
        QCOMPARE(manager.authState(), AuthState::loggedOut());
        QCOMPARE(manager.tokenStore()->load(), TokenStore::AuthData{});
    }

    void siteAvatarIsOptional()
    {
        const auto sites = decodeJson<QList<CloudSite>>(QByteArray(
            "[{\"id\":\"1\",\"url\":\"https://a\",\"name\":\"A\",\"scopes\":[],\"avatarUrl\":null},"
            "{\"id\":\"2\",\"url\":\"https://b\",\"name\":\"B\",\"scopes\":[\"x\"],\"avatarUrl\":\"https://b/a.png\",\"extra\":1}]"));
        QCOMPARE(sites.size(), 2);
        QVERIFY(!sites[0].avatarUrl);
        QCOMPARE(sites[1].avatarUrl.value_or(QString()), QStringLiteral("https://b/a.png"));
        QVERIFY(!encodeJson(sites[0]).contains("avatarUrl"));
    }
};

QTEST_GUILESS_MAIN(SignInFlowTest)
#include "tst_SignInFlow.moc"
