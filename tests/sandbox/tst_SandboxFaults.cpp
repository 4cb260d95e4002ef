// Faults a person sets from outside the sandbox: on its command line, through
// its control route, and the token file that survives a restart.
#include "SandboxServer.h"
#include "SandboxTestClient.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QUrlQuery>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

// The in-process tests make their own SandboxServer, so faults, tokens and site changes don't pass
// from one test to the next. That server answers in the test's own event loop: while a test blocks
// without running the loop, no answer can come. The command line tests start the real executable
// instead and learn its address from its output.
class SandboxFaultsTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs a text for SandboxFault::parse with what describe() must give back: the same
    // text with the method in capitals.
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("described"); // "" when refused
        // The number after the last * is how often the fault strikes; rows without one strike
        // until the fault is removed.
        QTest::newRow("status, three times") << "POST /oauth/token=503*3" << "POST /oauth/token=503*3";
        QTest::newRow("hang for ever") << "GET /oauth/token/accessible-resources=hang"
                                       << "GET /oauth/token/accessible-resources=hang";
        QTest::newRow("lower-case method, wildcard") << "get /ex/jira/*/rest/api/3/myself=drop-mid-body*1"
                                                     << "GET /ex/jira/*/rest/api/3/myself=drop-mid-body*1";
        // The fault has an = of its own, so the text can't be cut at its last one: the path is
        // /oauth/token and the fault is retry-after=30.
        QTest::newRow("retry-after") << "POST /oauth/token=retry-after=30" << "POST /oauth/token=retry-after=30";
        // The path ends in a * and the text in *1: the first has to stay a wildcard and the second
        // has to become the count.
        QTest::newRow("slow, once") << "PUT /ex/jira/*/rest/api/3/issue/*=slow=3000*1"
                                    << "PUT /ex/jira/*/rest/api/3/issue/*=slow=3000*1";
        QTest::newRow("slow without a delay") << "PUT /x=slow=" << "";
        // Read as the item startAt with the value 50, then the fault 500, four times.
        QTest::newRow("one page by its start")
            << "GET /ex/jira/*/rest/agile/1.0/board/1/issue?startAt=50=500*4"
            << "GET /ex/jira/*/rest/agile/1.0/board/1/issue?startAt=50=500*4";
        // The value stays percent-encoded in describe(). The %3D in it is part of the value, while
        // the plain = after HBR begins the fault.
        QTest::newRow("two query items, encoded value")
            << "GET /ex/jira/*/rest/api/3/search/jql?maxResults=50&jql=project%20%3D%20HBR=hang"
            << "GET /ex/jira/*/rest/api/3/search/jql?maxResults=50&jql=project%20%3D%20HBR=hang";
        QTest::newRow("act, then drop") << "POST /ex/jira/*/rest/api/3/issue=act-then-drop*1"
                                        << "POST /ex/jira/*/rest/api/3/issue=act-then-drop*1";
        QTest::newRow("act, then cut") << "post /ex/jira/*/rest/api/3/issue/*/comment=act-then-cut"
                                       << "POST /ex/jira/*/rest/api/3/issue/*/comment=act-then-cut";
        QTest::newRow("act, then answer late") << "POST /ex/jira/*/rest/api/3/issue/*/transitions=slow=1500*2"
                                               << "POST /ex/jira/*/rest/api/3/issue/*/transitions=slow=1500*2";
        QTest::newRow("slow without time") << "POST /x=slow=" << "";
        QTest::newRow("act, then hold the answer") << "DELETE /ex/jira/*/rest/api/3/issue/*=hold*1"
                                                   << "DELETE /ex/jira/*/rest/api/3/issue/*=hold*1";
        // Two = in a row: the first ends the name jql, the value between them is empty, and the
        // second begins the fault 503.
        QTest::newRow("query item with an empty value") << "GET /x?jql==503" << "GET /x?jql==503";
        QTest::newRow("query without an item") << "GET /x?=503" << "";
        // The one = can't both give startAt a value and begin the fault, so the text is refused
        // instead of guessed at.
        QTest::newRow("query item without =") << "GET /x?startAt=503" << "";
        QTest::newRow("no path") << "POST=503" << "";
        QTest::newRow("unknown fault") << "POST /oauth/token=explode" << "";
        QTest::newRow("status out of range") << "POST /oauth/token=999" << "";
        // A count of zero would make a fault that can't strike, so it is refused like a wrong
        // status.
        QTest::newRow("zero times") << "POST /oauth/token=503*0" << "";
    }

    // Runs one row. A refusal must also leave a message in error, since that is what a person who
    // mistyped a fault gets to read.
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QString, described);
        QString error;
        const std::optional<SandboxFault> fault = SandboxFault::parse(text, &error);
        QCOMPARE(fault.has_value(), !described.isEmpty());
        if (fault)
            QCOMPARE(fault->describe(), described);
        else
            QVERIFY(!error.isEmpty());
    }

    // What the client sees, request after request, under one fault.
    void faultsChangeTheAnswers_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QList<int>>("statuses"); // 0: no HTTP answer
        // The requests carry the body {}, which the token route refuses with 401 once the fault is
        // used up: 503, 503, then 401.
        QTest::newRow("503 twice, then the real refusal") << "POST /oauth/token=503*2" << QList<int>{503, 503, 401};
        QTest::newRow("every time") << "POST /oauth/token=500" << QList<int>{500, 500, 500};
        QTest::newRow("retry-after") << "POST /oauth/token=retry-after=30*1" << QList<int>{429, 401};
        // No head arrives, so the client's own timeout ends the first request with status 0; the
        // second one gets the usual 401.
        QTest::newRow("hang") << "POST /oauth/token=hang*1" << QList<int>{0, 401};
        // The head with 200 arrives before the break, so the status alone looks like success and
        // the loss shows in the reply's error.
        QTest::newRow("drop mid-body") << "POST /oauth/token=drop-mid-body*1" << QList<int>{200, 401};
    }

    void faultsChangeTheAnswers()
    {
        QFETCH(QString, fault);
        QFETCH(QList<int>, statuses);
        SandboxServer sandbox;
        QVERIFY(sandbox.start());
        QNetworkAccessManager network;
        SandboxTestClient client(&network);
        // Set through the control route, as a person with curl would.
        const QUrl control = sandbox.baseUrl().resolved(QUrl(QStringLiteral("/sandbox/faults")));
        // This call must add nothing, though its text is a valid fault: the count of 1 checked
        // below covers both posts.
        QCOMPARE(client.send("POST", control, {}, fault.toUtf8()).status, 403); // without the header
        const SandboxResult set = client.send("POST", control, {}, fault.toUtf8(), 0, {{"X-Sandbox-Control", "1"}});
        QCOMPARE(set.status, 200);
        QCOMPARE(sandbox.faults().size(), 1);

        const QUrl token = sandbox.baseUrl().resolved(QUrl(QStringLiteral("/oauth/token")));
        for (int expected : statuses) {
            // The timeout of 1000 ms matters for the hang row, which would otherwise wait until
            // send() gives up on the whole test.
            const SandboxResult result = client.send("POST", token, {}, "{}", 1000);
            QCOMPARE(result.status, expected);
            if (expected == 429)
                QCOMPARE(result.headers.value("retry-after"), QByteArray("30"));
            if (expected == 200)
                QVERIFY(result.error != QNetworkReply::NoError); // the body broke off
        }
        // Counted faults are gone by now, but the row without a count still has its fault in
        // place, so this also shows that DELETE clears the list.
        QCOMPARE(client.send("DELETE", control, {}, {}, 0, {{"X-Sandbox-Control", "1"}}).status, 200);
        QVERIFY(sandbox.faults().isEmpty());
    }

    // A fault with query items hits only the requests that carry them: one
    // page of a paged load, the others answered as usual.
    void queryItemsPickOnePage()
    {
        SandboxServer sandbox;
        QVERIFY(sandbox.start());
        QNetworkAccessManager network;
        SandboxTestClient client(&network);
        const QUrl control = sandbox.baseUrl().resolved(QUrl(QStringLiteral("/sandbox/faults")));
        QCOMPARE(client.send("POST", control, {},
                             "GET /ex/jira/*/rest/agile/1.0/board/1/issue?startAt=20=502*2",
                             0, {{"X-Sandbox-Control", "1"}}).status, 200);

        const QByteArray token = sandbox.issueAccessToken().toUtf8();
        // Asks for one page of the board with a good token, so that an answer other than 200 can
        // be put down to the fault.
        const auto page = [&](const QString &query) {
            QUrl url = sandbox.baseUrl();
            url.setPath(QStringLiteral("/ex/jira/") + sandbox.cloudId() + QStringLiteral("/rest/agile/1.0/board/1/issue"));
            url.setQuery(query);
            return client.send("GET", url, token).status;
        };
        QCOMPARE(page(QStringLiteral("startAt=0&maxResults=20")), 200);
        // The items stand in another order than a client might send them; the match goes by name
        // and value, not by position. First of the two uses.
        QCOMPARE(page(QStringLiteral("maxResults=20&startAt=20")), 502);
        QCOMPARE(page(QStringLiteral("startAt=200&maxResults=20")), 200); // the whole value must match
        // A request without the item doesn't match either, whatever page the server then picks.
        QCOMPARE(page(QStringLiteral("maxResults=20")), 200);
        // The second and last use. The three requests that didn't match took nothing from the
        // count of 2.
        QCOMPARE(page(QStringLiteral("startAt=20&maxResults=20")), 502);
        QCOMPARE(page(QStringLiteral("startAt=20&maxResults=20")), 200); // used up
        // A fault that has been used up leaves the list by itself, without a DELETE on the control
        // route.
        QVERIFY(sandbox.faults().isEmpty());
    }

    // The acting faults let the request change the site, then spoil the
    // answer: none at all, half of it, or a late one. One raw request each,
    // so no client resends behind the test's back.
    void actingFaultsChangeTheSiteButSpoilTheAnswer_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("drop") << "act-then-drop";
        QTest::newRow("cut") << "act-then-cut";
        // The delay is far longer than the 200 ms the test waits before checking that nothing has
        // come, and well below the 5 seconds it then allows.
        QTest::newRow("late") << "slow=1500";
        QTest::newRow("held") << "hold";
    }

    // Sends one edit over a bare socket, waits until the site shows it, and only then looks at the
    // answer, which each fault spoils in its own way.
    void actingFaultsChangeTheSiteButSpoilTheAnswer()
    {
        QFETCH(QString, what);
        SandboxServer sandbox;
        QVERIFY(sandbox.start());
        // The fault names PUT and one issue, and strikes once, so the GET that the hold row sends
        // later is answered normally.
        const QString fault = QStringLiteral("PUT /ex/jira/*/rest/api/3/issue/HBR-1=") + what + QStringLiteral("*1");
        sandbox.addFault(*SandboxFault::parse(fault, nullptr));
        const QByteArray body = R"({"fields":{"summary":"Changed behind a fault"}})";
        // Content-Length is counted from the body itself. A smaller number would cut the JSON
        // short, and a larger one would leave the sandbox waiting for bytes that don't come.
        const QByteArray request = "PUT /ex/jira/" + sandbox.cloudId().toUtf8() + "/rest/api/3/issue/HBR-1 HTTP/1.1\r\n"
                                   "Host: 127.0.0.1\r\nAuthorization: Bearer " + sandbox.issueAccessToken().toUtf8()
                                   + "\r\nContent-Type: application/json\r\nContent-Length: "
                                   + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, sandbox.port());
        // This blocks without running the event loop. It still works because the system completes
        // the connection for a listening port before the sandbox has accepted it.
        QVERIFY(socket.waitForConnected(5000));
        socket.write(request);
        // Reads the site object directly instead of over HTTP, so polling it adds nothing to the
        // request log that is counted at the end.
        const auto summary = [&] {
            const QJsonObject issue = sandbox.site(sandbox.cloudId())->issueJson(QStringLiteral("HBR-1"));
            return issue.value(QStringLiteral("fields")).toObject().value(QStringLiteral("summary")).toString();
        };
        // The waiting runs the event loop, which is what sends the buffered request and lets the
        // sandbox handle it.
        QTRY_COMPARE(summary(), QStringLiteral("Changed behind a fault"));
        QByteArray answer;
        int requests = 1;
        if (what == QLatin1String("hold")) {
            // Carried out, and no answer while the sandbox holds it, though a
            // request sent after it has had its own.
            QTcpSocket later;
            later.connectToHost(QHostAddress::LocalHost, sandbox.port());
            QVERIFY(later.waitForConnected(5000));
            later.write("GET /ex/jira/" + sandbox.cloudId().toUtf8() + "/rest/api/3/issue/HBR-1 HTTP/1.1\r\n"
                        "Host: 127.0.0.1\r\nAuthorization: Bearer " + sandbox.issueAccessToken().toUtf8() + "\r\n\r\n");
            ++requests;
            // Once the later request has its answer, the sandbox has plainly had the time to
            // answer the first, so an empty first socket means held and not merely slow.
            QTRY_VERIFY_WITH_TIMEOUT(later.bytesAvailable() > 0, 5000);
            QVERIFY(later.readAll().startsWith("HTTP/1.1 200 "));
            QCOMPARE(socket.bytesAvailable(), 0);
            sandbox.releaseHeldReplies();
            QTRY_VERIFY_WITH_TIMEOUT(socket.bytesAvailable() > 0, 5000);
            answer = socket.readAll();
            QVERIFY(answer.startsWith("HTTP/1.1 204 "));
            // Releasing the answer doesn't close the connection, unlike the drop and cut faults.
            QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
        } else if (what.startsWith(QLatin1String("slow"))) {
            // Carried out, and still no answer (the sandbox shares this thread's event loop).
            QTest::qWait(200); // an answer sent at once would have come by now
            QCOMPARE(socket.bytesAvailable(), 0);
            QTRY_VERIFY_WITH_TIMEOUT(socket.bytesAvailable() > 0, 5000);
            answer = socket.readAll();
            QVERIFY(answer.startsWith("HTTP/1.1 204 "));
            QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
        } else {
            // The end of the connection is the signal here, because a dropped answer brings no
            // bytes to wait for. What came before the close stays in the socket's buffer and can
            // still be read.
            QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 5000);
            answer = socket.readAll();
            if (what == QLatin1String("act-then-drop")) {
                QVERIFY(answer.isEmpty());
            } else {
                // Half of a bodiless answer: the head promises bytes that never come.
                QVERIFY(answer.startsWith("HTTP/1.1 204 "));
                QVERIFY(answer.contains("Content-Length: 1024\r\n"));
                // The bytes end with the blank line after the head, so not one of the 1024
                // promised bytes was sent.
                QVERIFY(answer.endsWith("\r\n\r\n"));
            }
        }
        // One request, or two in the hold row. More would mean that something was sent again,
        // fewer that the spoiled request wasn't logged.
        QCOMPARE(sandbox.requestLog().size(), requests);
        QVERIFY(sandbox.faults().isEmpty());
    }

    // The first line is a valid fault and would be accepted alone. The second spoils the whole
    // post, so the first must not take effect either.
    void badFaultsAreRefusedByTheControlRoute()
    {
        SandboxServer sandbox;
        QVERIFY(sandbox.start());
        QNetworkAccessManager network;
        SandboxTestClient client(&network);
        const QUrl control = sandbox.baseUrl().resolved(QUrl(QStringLiteral("/sandbox/faults")));
        const SandboxResult result =
            client.send("POST", control, {}, "POST /oauth/token=503\nnonsense", 0, {{"X-Sandbox-Control", "1"}});
        QCOMPARE(result.status, 400);
        QVERIFY(sandbox.faults().isEmpty()); // all or nothing
    }

    // Tokens outlive a restart only when asked to.
    void tokensSurviveARestartOnlyWithATokenFile_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::newRow("kept") << true;
        QTest::newRow("forgotten") << false;
    }

    // Signs in at one sandbox, destroys it and tries both tokens at a second. With the file they
    // work, 200 and 200; without it the access token gets 401 and the refresh token 403.
    void tokensSurviveARestartOnlyWithATokenFile()
    {
        QFETCH(bool, keep);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("tokens.json"));
        QNetworkAccessManager network;
        SandboxTestClient client(&network);
        QString refreshToken;
        QString accessToken;
        auto first = std::make_unique<SandboxServer>();
        // This reference ends with first.reset() below; after that only second may be used.
        SandboxServer &sandbox = *first;
        if (keep)
            QVERIFY(sandbox.setTokenFile(file, nullptr));
        QVERIFY(sandbox.start());
        // 43 characters is the shortest verifier PKCE allows. The challenge sent now is derived
        // from it, and the exchange below must send the same verifier to prove that both come from
        // one client.
        const QString verifier(43, QLatin1Char('v'));
        QUrl authorize = sandbox.baseUrl().resolved(QUrl(QStringLiteral("/authorize")));
        authorize.setQuery(QStringLiteral("client_id=sandbox-client&redirect_uri=tavolin://callback&response_type=code"
                                          "&code_challenge_method=S256&code_challenge=")
                           + SandboxAuthServer::challengeFor(verifier) + QStringLiteral("&state=s"));
        // The answer is a redirect to the app's own scheme, which no HTTP client could follow. The
        // code is read from the query of its location header.
        const SandboxResult redirect = client.send("GET", authorize);
        const QUrlQuery back(QUrl(QString::fromUtf8(redirect.headers.value("location"))));
        const QByteArray exchange =
            QJsonDocument(QJsonObject{{"grant_type", "authorization_code"}, {"client_id", "sandbox-client"},
                                      {"client_secret", "sandbox-secret"}, {"code", back.queryItemValue("code")},
                                      {"redirect_uri", "tavolin://callback"}, {"code_verifier", verifier}})
                .toJson();
        const SandboxResult tokens =
            client.send("POST", sandbox.baseUrl().resolved(QUrl(QStringLiteral("/oauth/token"))), {}, exchange);
        QCOMPARE(tokens.status, 200);
        accessToken = tokens.object().value("access_token").toString();
        refreshToken = tokens.object().value("refresh_token").toString();
        // The whole object is destroyed, so nothing in its memory can carry the tokens over and
        // the file is the one way left.
        first.reset(); // the sandbox stops

        SandboxServer second;
        if (keep)
            QVERIFY(second.setTokenFile(file, nullptr));
        QVERIFY(second.start());
        QUrl myself = second.baseUrl();
        myself.setPath(QStringLiteral("/ex/jira/") + second.cloudId() + QStringLiteral("/rest/api/3/myself"));
        // The access token is tried before the refresh, so a 200 here comes from the kept token
        // and not from one issued a moment ago.
        QCOMPARE(client.send("GET", myself, accessToken.toUtf8()).status, keep ? 200 : 401);
        const QByteArray refresh =
            QJsonDocument(QJsonObject{{"grant_type", "refresh_token"}, {"client_id", "sandbox-client"},
                                      {"client_secret", "sandbox-secret"}, {"refresh_token", refreshToken}})
                .toJson();
        const SandboxResult refreshed =
            client.send("POST", second.baseUrl().resolved(QUrl(QStringLiteral("/oauth/token"))), {}, refresh);
        QCOMPARE(refreshed.status, keep ? 200 : 403);
        // Without setTokenFile() nothing may have been written at that path.
        QCOMPARE(QFile::exists(file), keep);
    }

    // The executable takes its faults from the command line.
    void commandLineFaults()
    {
        QProcess sandbox;
        // Port 0 lets the system pick a free port, so the test can't clash with a sandbox already
        // running. The first printed line tells which port it became.
        sandbox.start(QStringLiteral(TAVOLIN_SANDBOX_BINARY),
                      {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--fault"),
                       QStringLiteral("POST /oauth/token=503*1")});
        QVERIFY(sandbox.waitForStarted(10000));
        // The lines come in a fixed order: base address, cloud id, then the fault. Each is awaited
        // separately because they needn't arrive together.
        QTRY_VERIFY_WITH_TIMEOUT(sandbox.canReadLine(), 10000);
        const QUrl base(QString::fromUtf8(sandbox.readLine().trimmed()));
        QVERIFY2(base.port() > 0, qPrintable(base.toString()));
        QTRY_VERIFY(sandbox.canReadLine());
        sandbox.readLine(); // cloud id
        QTRY_VERIFY(sandbox.canReadLine());
        QCOMPARE(sandbox.readLine().trimmed(), QByteArray("fault: POST /oauth/token=503*1"));

        QNetworkAccessManager network;
        SandboxTestClient client(&network);
        const QUrl token = base.resolved(QUrl(QStringLiteral("/oauth/token")));
        QCOMPARE(client.send("POST", token, {}, "{}").status, 503);
        QCOMPARE(client.send("POST", token, {}, "{}").status, 401);
        // The executable serves until it is stopped. Waiting afterwards lets the process end
        // before its QProcess is destroyed.
        sandbox.kill();
        sandbox.waitForFinished();

        QProcess wrong;
        wrong.start(QStringLiteral(TAVOLIN_SANDBOX_BINARY), {QStringLiteral("--fault"), QStringLiteral("nonsense")});
        QVERIFY(wrong.waitForFinished(10000));
        // A bad fault ends the program before it serves, with exit code 2 and a message on the
        // error stream that a script can tell from a crash.
        QCOMPARE(wrong.exitCode(), 2);
        QVERIFY(wrong.readAllStandardError().contains("Not a fault"));
    }

    // The executable keeps its state in --state-dir: a change made before it
    // stops is there when it starts again, and a signed-in token still works.
    void commandLineStateDir()
    {
        QTemporaryDir dir;
        QFile tokens(dir.filePath(QStringLiteral("tokens.json")));
        QVERIFY(tokens.open(QIODevice::WriteOnly));
        // Maps a token to the time it expires, an hour ahead. The executable finds this file in
        // its state folder, so the test needs no sign-in.
        tokens.write(QJsonDocument(QJsonObject{{"accessTokens",
                                                QJsonObject{{"kept-token", QDateTime::currentDateTimeUtc().addSecs(3600).toString(Qt::ISODate)}}}})
                         .toJson());
        // Closing flushes the text to disk, where the other process has to find it.
        tokens.close();
        QNetworkAccessManager network;
        SandboxTestClient client(&network);

        // Starts the executable on the shared folder and returns the address of ORB-3 there.
        // QVERIFY can't be used in a lambda that returns a value, so the callers check the port,
        // which is -1 if no address was printed.
        auto startSandbox = [&](QProcess &process) {
            process.start(QStringLiteral(TAVOLIN_SANDBOX_BINARY),
                          {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--state-dir"), dir.path()});
            auto line = [&process] {
                // Output may arrive in pieces, so this waits for a whole line. Ten seconds of
                // silence end the loop and give an empty text.
                while (!process.canReadLine() && process.waitForReadyRead(10000)) {
                }
                return QString::fromUtf8(process.readLine().trimmed());
            };
            const QUrl base(line());
            // The id is the last word of the second line; the words before it don't matter.
            const QString cloudId = line().section(QLatin1Char(' '), -1);
            return base.resolved(QUrl(QStringLiteral("/ex/jira/") + cloudId + QStringLiteral("/rest/api/3/issue/ORB-3")));
        };
        QProcess first;
        const QUrl issue = startSandbox(first);
        QVERIFY2(issue.port() > 0, qPrintable(issue.toString()));
        const QByteArray edit = R"({"fields":{"summary":"Kept by the state folder"}})";
        QCOMPARE(client.send("PUT", issue, "kept-token", edit).status, 204);
        // kill() gives the process no chance to save on its way out, so the edit must already have
        // been on disk.
        first.kill();
        first.waitForFinished();

        QProcess second;
        // The address is built anew because the second process may listen on another port.
        const QUrl again = startSandbox(second);
        QVERIFY2(again.port() > 0, qPrintable(again.toString()));
        const SandboxResult read = client.send("GET", again, "kept-token");
        QCOMPARE(read.status, 200);
        QCOMPARE(read.object()["fields"].toObject()["summary"].toString(), QStringLiteral("Kept by the state folder"));
        second.kill();
        second.waitForFinished();
    }

    // The token control route gives a person with curl (or a test) the
    // hand of another user: with it, a comment added and an issue deleted
    // change the site the app reads.
    void theTokenRouteChangesTheSiteBehindTheAppsBack()
    {
        SandboxServer sandbox;
        QVERIFY(sandbox.start());
        QNetworkAccessManager network;
        SandboxTestClient client(&network);
        const QUrl control = sandbox.baseUrl().resolved(QUrl(QStringLiteral("/sandbox/token")));
        QCOMPARE(client.send("POST", control).status, 403); // without the header
        const SandboxResult taken = client.send("POST", control, {}, {}, 0, {{"X-Sandbox-Control", "1"}});
        QCOMPARE(taken.status, 200);
        const QByteArray token = taken.object()[QStringLiteral("access_token")].toString().toUtf8();
        QVERIFY(!token.isEmpty());
        // The reply also names the site, so a caller can build the gateway path without asking for
        // it elsewhere.
        QCOMPARE(taken.object()[QStringLiteral("cloud_id")].toString(), sandbox.cloudId());

        // Both markers are filled by one arg() call, so text put in for the first isn't searched
        // for the second. The tail /comment gives an address ending in HBR-9/comment, an empty
        // tail the issue itself.
        const auto issueUrl = [&](const QString &tail) {
            QUrl url = sandbox.baseUrl();
            url.setPath(QStringLiteral("/ex/jira/%1/rest/api/3/issue/HBR-9%2").arg(sandbox.cloudId(), tail));
            return url;
        };
        const QByteArray comment = R"({"body":{"type":"doc","version":1,"content":[{"type":"paragraph",)"
                                   R"("content":[{"type":"text","text":"Added elsewhere"}]}]}})";
        QCOMPARE(client.send("POST", issueUrl(QStringLiteral("/comment")), token, comment).status, 201);
        // The total of 1 relies on HBR-9 having no comment in the seed.
        QCOMPARE(client.send("GET", issueUrl(QStringLiteral("/comment")), token).object()[QStringLiteral("total")].toInt(), 1);
        QCOMPARE(client.send("DELETE", issueUrl(QString()), token).status, 204);
        QCOMPARE(client.send("GET", issueUrl(QString()), token).status, 404);
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc include after it is required
// because the Q_OBJECT class lives in this source file.
QTEST_GUILESS_MAIN(SandboxFaultsTest)
#include "tst_SandboxFaults.moc"
