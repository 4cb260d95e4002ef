#include "SandboxServer.h"
#include "SandboxTestClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <memory>

namespace {

using Result = SandboxResult;

const QString kVerifier = QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");

} // namespace

class SandboxServerTest : public QObject
{
    Q_OBJECT

private:
    SandboxServer *m_sandbox = nullptr;
    QNetworkAccessManager *m_network = nullptr;

    QUrl url(const QString &path, const QString &query = {}) const
    {
        QUrl result = m_sandbox->baseUrl();
        result.setPath(path);
        if (!query.isNull())
            result.setQuery(query);
        return result;
    }

    QString gatewayPath(const QString &rest) const
    {
        return QStringLiteral("/ex/jira/") + m_sandbox->cloudId() + QStringLiteral("/rest/") + rest;
    }

    Result send(const QByteArray &verb, const QUrl &target, const QByteArray &token = {}, const QByteArray &body = {},
                int timeoutMs = 0)
    {
        return SandboxTestClient(m_network).send(verb, target, token, body, timeoutMs);
    }

    // Runs /authorize with the given challenge and returns the code of the redirect.
    QString authorize(const QString &challenge)
    {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("client_id"), QStringLiteral("sandbox-client"));
        query.addQueryItem(QStringLiteral("redirect_uri"), QStringLiteral("tavolin://callback"));
        query.addQueryItem(QStringLiteral("state"), QStringLiteral("S-1"));
        query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
        query.addQueryItem(QStringLiteral("code_challenge"), challenge);
        query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
        const Result result = send("GET", url(QStringLiteral("/authorize"), query.toString(QUrl::FullyEncoded)));
        if (result.status != 302)
            return {};
        const QUrl location = QUrl::fromEncoded(result.headers.value("location"));
        if (location.scheme() != QLatin1String("tavolin") || location.host() != QLatin1String("callback"))
            return {};
        if (QUrlQuery(location).queryItemValue(QStringLiteral("state")) != QLatin1String("S-1"))
            return {};
        return QUrlQuery(location).queryItemValue(QStringLiteral("code"));
    }

    Result tokenRequest(const QJsonObject &body)
    {
        return send("POST", url(QStringLiteral("/oauth/token")), {}, QJsonDocument(body).toJson(QJsonDocument::Compact));
    }

    Result exchange(const QString &code, const QString &verifier)
    {
        return tokenRequest({{QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                             {QStringLiteral("client_id"), QStringLiteral("sandbox-client")},
                             {QStringLiteral("client_secret"), QStringLiteral("sandbox-secret")},
                             {QStringLiteral("code"), code},
                             {QStringLiteral("redirect_uri"), QStringLiteral("tavolin://callback")},
                             {QStringLiteral("code_verifier"), verifier}});
    }

    Result refresh(const QString &refreshToken)
    {
        return tokenRequest({{QStringLiteral("grant_type"), QStringLiteral("refresh_token")},
                             {QStringLiteral("client_id"), QStringLiteral("sandbox-client")},
                             {QStringLiteral("client_secret"), QStringLiteral("sandbox-secret")},
                             {QStringLiteral("refresh_token"), refreshToken}});
    }

private slots:
    void init()
    {
        m_sandbox = new SandboxServer(this);
        QVERIFY(m_sandbox->start());
        QVERIFY(m_sandbox->port() != 0);
        m_network = new QNetworkAccessManager(this);
    }

    void cleanup()
    {
        delete m_network;
        delete m_sandbox;
    }

    void pkceVerifierIsChecked()
    {
        // RFC 7636 appendix B pair.
        QCOMPARE(SandboxAuthServer::challengeFor(kVerifier), QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));

        const QString first = authorize(SandboxAuthServer::challengeFor(kVerifier));
        QVERIFY(!first.isEmpty());
        const Result refused = exchange(first, QStringLiteral("x").repeated(43));
        QCOMPARE(refused.status, 400);
        QCOMPARE(refused.object().value(QStringLiteral("error")).toString(), QStringLiteral("invalid_grant"));
        // A refused code is spent as well.
        QCOMPARE(exchange(first, kVerifier).status, 400);

        const QString second = authorize(SandboxAuthServer::challengeFor(kVerifier));
        const Result granted = exchange(second, kVerifier);
        QCOMPARE(granted.status, 200);
        const QJsonObject tokens = granted.object();
        for (const char *member : {"access_token", "refresh_token", "token_type", "scope"})
            QVERIFY2(!tokens.value(QLatin1String(member)).toString().isEmpty(), member);
        QCOMPARE(tokens.value(QStringLiteral("expires_in")).toInt(), 3600);
        // The code works once only.
        QCOMPARE(exchange(second, kVerifier).status, 400);

        const Result sites = send("GET", url(QStringLiteral("/oauth/token/accessible-resources")),
                                  tokens.value(QStringLiteral("access_token")).toString().toLatin1());
        QCOMPARE(sites.status, 200);
        QCOMPARE(sites.array().size(), 2);
        const QJsonObject site = sites.array().first().toObject();
        QCOMPARE(site.value(QStringLiteral("id")).toString(), m_sandbox->cloudId());
        for (const char *member : {"url", "name", "avatarUrl"})
            QVERIFY2(!site.value(QLatin1String(member)).toString().isEmpty(), member);
        QVERIFY(site.value(QStringLiteral("scopes")).toArray().contains(QStringLiteral("offline_access")));
    }

    void authorizeRejectsBadParameters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::newRow("unknown client") << QStringLiteral("client_id") << QStringLiteral("other");
        QTest::newRow("token response type") << QStringLiteral("response_type") << QStringLiteral("token");
        QTest::newRow("plain challenge method") << QStringLiteral("code_challenge_method") << QStringLiteral("plain");
    }

    void authorizeRejectsBadParameters()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("client_id"), QStringLiteral("sandbox-client"));
        query.addQueryItem(QStringLiteral("redirect_uri"), QStringLiteral("tavolin://callback"));
        query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
        query.addQueryItem(QStringLiteral("code_challenge"), SandboxAuthServer::challengeFor(kVerifier));
        query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
        query.removeQueryItem(name);
        query.addQueryItem(name, value);
        const Result result = send("GET", url(QStringLiteral("/authorize"), query.toString(QUrl::FullyEncoded)));
        QCOMPARE(result.status, 400);
        QVERIFY(!result.headers.contains("location"));
    }

    void refreshTokensRotate()
    {
        const QString code = authorize(SandboxAuthServer::challengeFor(kVerifier));
        const QJsonObject initial = exchange(code, kVerifier).object();
        const QString firstRefresh = initial.value(QStringLiteral("refresh_token")).toString();
        QVERIFY(!firstRefresh.isEmpty());

        const Result rotated = refresh(firstRefresh);
        QCOMPARE(rotated.status, 200);
        const QString secondRefresh = rotated.object().value(QStringLiteral("refresh_token")).toString();
        QVERIFY(!secondRefresh.isEmpty());
        QVERIFY(secondRefresh != firstRefresh);
        const QByteArray newAccess = rotated.object().value(QStringLiteral("access_token")).toString().toLatin1();
        QCOMPARE(send("GET", url(gatewayPath(QStringLiteral("api/3/myself"))), newAccess).status, 200);

        const Result reused = refresh(firstRefresh);
        QCOMPARE(reused.status, 403); // as Cloud refuses a rotated-away token
        QCOMPARE(reused.object().value(QStringLiteral("error")).toString(), QStringLiteral("invalid_grant"));

        QCOMPARE(refresh(secondRefresh).status, 200);
        QCOMPARE(refresh(QStringLiteral("never-issued")).status, 403);
    }

    void formEncodedTokenRequestsAndWrongSecret()
    {
        const QString code = authorize(SandboxAuthServer::challengeFor(kVerifier));
        QNetworkRequest request(url(QStringLiteral("/oauth/token")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        QUrlQuery form;
        form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("authorization_code"));
        form.addQueryItem(QStringLiteral("client_id"), QStringLiteral("sandbox-client"));
        form.addQueryItem(QStringLiteral("client_secret"), QStringLiteral("wrong"));
        form.addQueryItem(QStringLiteral("code"), code);
        form.addQueryItem(QStringLiteral("redirect_uri"), QStringLiteral("tavolin%3A%2F%2Fcallback"));
        form.addQueryItem(QStringLiteral("code_verifier"), kVerifier);
        std::unique_ptr<QNetworkReply> refused(m_network->post(request, form.toString(QUrl::FullyEncoded).toLatin1()));
        QSignalSpy refusedDone(refused.get(), &QNetworkReply::finished);
        QVERIFY(refusedDone.wait());
        QCOMPARE(refused->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);

        const QString fresh = authorize(SandboxAuthServer::challengeFor(kVerifier));
        form.removeQueryItem(QStringLiteral("client_secret"));
        form.removeQueryItem(QStringLiteral("code"));
        form.addQueryItem(QStringLiteral("client_secret"), QStringLiteral("sandbox-secret"));
        form.addQueryItem(QStringLiteral("code"), fresh);
        std::unique_ptr<QNetworkReply> granted(m_network->post(request, form.toString(QUrl::FullyEncoded).toLatin1()));
        QSignalSpy grantedDone(granted.get(), &QNetworkReply::finished);
        QVERIFY(grantedDone.wait());
        QCOMPARE(granted->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    }

    void bearerIsChecked_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("missing") << 0;
        QTest::newRow("unknown") << 1;
        QTest::newRow("expired") << 2;
    }

    void bearerIsChecked()
    {
        QFETCH(int, kind);
        QByteArray token;
        if (kind == 1)
            token = "not-a-token";
        else if (kind == 2)
            token = m_sandbox->issueAccessToken(-1).toLatin1();
        const Result result = send("GET", url(gatewayPath(QStringLiteral("api/3/myself"))), token);
        QCOMPARE(result.status, 401);
        QCOMPARE(result.error, QNetworkReply::AuthenticationRequiredError);
        QCOMPARE(send("GET", url(QStringLiteral("/oauth/token/accessible-resources")), token).status, 401);
    }

    void scriptedRateLimitAndDroppedConnection()
    {
        const QString path = gatewayPath(QStringLiteral("api/3/myself"));
        const QByteArray token = m_sandbox->issueAccessToken().toLatin1();
        ScriptedReply limited = ScriptedReply::json(QJsonObject{{QStringLiteral("errorMessages"), QJsonArray{}}}, 429);
        limited.addHeader("Retry-After", "7");
        m_sandbox->scriptReply("GET", path, limited);
        ScriptedReply dropped = ScriptedReply::json(QJsonObject{{QStringLiteral("padding"), QString(200, QLatin1Char('x'))}});
        dropped.dropMidBody = true;
        m_sandbox->scriptReply("GET", path, dropped);
        ScriptedReply droppedEmpty;
        droppedEmpty.dropMidBody = true;
        m_sandbox->scriptReply("GET", path, droppedEmpty);
        m_sandbox->scriptReply("GET", path, {503, {{"Retry-After", "1"}}, "{}"});

        const Result first = send("GET", url(path), token);
        QCOMPARE(first.status, 429);
        QCOMPARE(first.headers.value("retry-after"), QByteArrayLiteral("7"));

        const Result second = send("GET", url(path), token);
        QCOMPARE(second.error, QNetworkReply::RemoteHostClosedError);
        QCOMPARE(send("GET", url(path), token).error, QNetworkReply::RemoteHostClosedError);
        const Result unavailable = send("GET", url(path), token);
        QCOMPARE(unavailable.status, 503);
        QCOMPARE(unavailable.headers.value("retry-after"), QByteArrayLiteral("1"));

        // The queue is used up: the normal handler answers again.
        QCOMPARE(send("GET", url(path), token).status, 200);
        QCOMPARE(m_sandbox->requestLog().size(), 5);
    }

    void scriptedDelayAndSilence()
    {
        const QString path = gatewayPath(QStringLiteral("api/3/myself"));
        const QByteArray token = m_sandbox->issueAccessToken().toLatin1();
        ScriptedReply silent;
        silent.neverAnswer = true;
        m_sandbox->scriptReply("GET", path, silent);
        QCOMPARE(send("GET", url(path), token, {}, 300).error, QNetworkReply::OperationCanceledError);

        ScriptedReply slow = ScriptedReply::json(QJsonObject{});
        slow.delayMs = 1500;
        m_sandbox->scriptReply("GET", path, slow);
        QCOMPARE(send("GET", url(path), token, {}, 300).error, QNetworkReply::OperationCanceledError);
        m_sandbox->scriptReply("GET", path, slow);
        QCOMPARE(send("GET", url(path), token, {}, 5000).status, 200);
    }

    void requestLogAndTestRoutes()
    {
        const QByteArray token = m_sandbox->issueAccessToken().toLatin1();
        m_sandbox->addRoute("POST", QStringLiteral("/ex/jira/{cloudId}/rest/api/3/issue/{key}/votes"),
                            [](const SandboxRequest &request) {
                                return ScriptedReply::json(QJsonObject{{QStringLiteral("key"), request.param(QStringLiteral("key"))}}, 201);
                            });
        m_sandbox->clearRequestLog();
        const QString path = gatewayPath(QStringLiteral("api/3/issue/SBX-1/votes"));
        const Result result = send("POST", url(path, QStringLiteral("a=1%2B1&b=x+y")), token, "{\"v\":1}");
        QCOMPARE(result.status, 201);
        QCOMPARE(result.object().value(QStringLiteral("key")).toString(), QStringLiteral("SBX-1"));

        const QList<RecordedRequest> log = m_sandbox->requestLog();
        QCOMPARE(log.size(), 1);
        QCOMPARE(log.first().method, QByteArrayLiteral("POST"));
        QCOMPARE(log.first().path, path);
        QCOMPARE(log.first().rawQuery, QByteArrayLiteral("a=1%2B1&b=x+y"));
        QCOMPARE(log.first().query.queryItemValue(QStringLiteral("a"), QUrl::FullyDecoded), QStringLiteral("1+1"));
        QCOMPARE(log.first().query.queryItemValue(QStringLiteral("b"), QUrl::FullyDecoded), QStringLiteral("x y"));
        QCOMPARE(log.first().headers.value("authorization"), "Bearer " + token);
        QCOMPARE(log.first().body, QByteArrayLiteral("{\"v\":1}"));

        m_sandbox->clearRequestLog();
        QVERIFY(m_sandbox->requestLog().isEmpty());
        QCOMPARE(send("GET", url(gatewayPath(QStringLiteral("api/3/no/such/route"))), token).status, 404);
    }
};

QTEST_GUILESS_MAIN(SandboxServerTest)
#include "tst_SandboxServer.moc"
