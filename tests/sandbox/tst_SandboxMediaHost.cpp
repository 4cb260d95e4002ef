#include "SandboxServer.h"
#include "SandboxTestClient.h"

#include <QNetworkAccessManager>
#include <QTest>
#include <QUrlQuery>

#include <memory>

// The gateway's attachment routes redirect to the media host on another
// port; the media host serves the bytes for a ticketed address and refuses
// a request that carries the gateway's bearer token.
class tst_SandboxMediaHost : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void contentAndThumbnailRedirect_data();
    void contentAndThumbnailRedirect();
    void mediaHostRefuses_data();
    void mediaHostRefuses();
    void expiredTicket();
    void redirectFalseAnswersBytes();

private:
    QUrl gateway(const QString &rest) const
    {
        QUrl url = m_sandbox->baseUrl();
        url.setPath(QStringLiteral("/ex/jira/") + m_sandbox->cloudId() + QStringLiteral("/rest/api/3/") + rest);
        return url;
    }
    // Uploads a file to HBR-1 through the gateway and returns its attachment id.
    QString upload(const QByteArray &bytes, const QByteArray &type, const QString &name);
    // The media address the gateway redirects `rest` to.
    QUrl redirectOf(const QString &rest);

    std::unique_ptr<SandboxServer> m_sandbox;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<SandboxTestClient> m_client;
    QByteArray m_token;
};

void tst_SandboxMediaHost::init()
{
    m_sandbox = std::make_unique<SandboxServer>();
    QVERIFY(m_sandbox->start());
    m_network = std::make_unique<QNetworkAccessManager>();
    m_client = std::make_unique<SandboxTestClient>(m_network.get());
    m_token = m_sandbox->issueAccessToken().toUtf8();
}

void tst_SandboxMediaHost::cleanup()
{
    m_client.reset();
    m_network.reset();
    m_sandbox.reset();
}

QString tst_SandboxMediaHost::upload(const QByteArray &bytes, const QByteArray &type, const QString &name)
{
    const QByteArray body = "--b\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + name.toUtf8()
                            + "\"\r\nContent-Type: " + type + "\r\n\r\n" + bytes + "\r\n--b--\r\n";
    const SandboxResult result = m_client->send("POST", gateway(QStringLiteral("issue/HBR-1/attachments")), m_token, body, 0,
                                                {{"Content-Type", "multipart/form-data; boundary=b"},
                                                 {"X-Atlassian-Token", "no-check"}});
    if (result.status != 200)
        qWarning("upload answered %d: %s", result.status, result.body.constData());
    return result.array().at(0).toObject().value(QStringLiteral("id")).toString();
}

QUrl tst_SandboxMediaHost::redirectOf(const QString &rest)
{
    const SandboxResult result = m_client->send("GET", gateway(rest), m_token);
    if (result.status != 303)
        qWarning("%s answered %d", qPrintable(rest), result.status);
    return QUrl::fromEncoded(result.headers.value("location"));
}

void tst_SandboxMediaHost::contentAndThumbnailRedirect_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("contentType");
    QTest::newRow("content") << "attachment/content/" << "binary" << QByteArray("image/png");
    QTest::newRow("thumbnail") << "attachment/thumbnail/" << "image" << QByteArray("image/png");
}

void tst_SandboxMediaHost::contentAndThumbnailRedirect()
{
    QFETCH(QString, route);
    QFETCH(QString, kind);
    QFETCH(QByteArray, contentType);
    const QByteArray bytes("\x89PNG not really a picture", 25);
    const QString id = upload(bytes, "image/png", QStringLiteral("shot one.png"));
    QVERIFY(!id.isEmpty());

    const QUrl target = redirectOf(route + id);
    QCOMPARE(target.scheme(), QStringLiteral("http"));
    QCOMPARE(target.host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(target.port(), int(m_sandbox->mediaHost()->port()));
    QVERIFY(target.port() != int(m_sandbox->port()));
    QVERIFY(target.path().startsWith(QStringLiteral("/file/")));
    QVERIFY(target.path().endsWith(u'/' + kind));
    const QString ticket = QUrlQuery(target).queryItemValue(QStringLiteral("token"));
    QVERIFY2(ticket.size() >= 40, qPrintable(ticket)); // 32 random bytes
    QVERIFY(!target.toString().contains(QString::fromUtf8(m_token)));

    // Two redirects for the same file hand out different tickets for the same path.
    const QUrl again = redirectOf(route + id);
    QCOMPARE(again.path(), target.path());
    QVERIFY(QUrlQuery(again).queryItemValue(QStringLiteral("token")) != ticket);

    const SandboxResult served = m_client->send("GET", target);
    QCOMPARE(served.status, 200);
    QCOMPARE(served.body, bytes);
    QCOMPARE(served.headers.value("content-type"), contentType);
    QCOMPARE(m_sandbox->mediaHost()->requestLog().size(), 1);

    // The gateway never served the bytes itself.
    for (const RecordedRequest &request : m_sandbox->requestLog())
        QVERIFY(!request.path.startsWith(QStringLiteral("/file/")));
}

void tst_SandboxMediaHost::mediaHostRefuses_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("status");
    QTest::newRow("bearer token") << "bearer" << 401;
    QTest::newRow("any authorization") << "basic" << 401;
    QTest::newRow("no ticket") << "no ticket" << 401;
    QTest::newRow("forged ticket") << "forged" << 401;
    QTest::newRow("ticket of another file") << "other path" << 401;
    QTest::newRow("post") << "post" << 405;
}

void tst_SandboxMediaHost::mediaHostRefuses()
{
    QFETCH(QString, change);
    QFETCH(int, status);
    const QString id = upload("secret bytes", "text/plain", QStringLiteral("notes.txt"));
    QUrl target = redirectOf(QStringLiteral("attachment/content/") + id);
    QVERIFY(target.isValid());

    QByteArray token;
    QByteArray verb = "GET";
    QList<QPair<QByteArray, QByteArray>> headers;
    QUrlQuery query(target);
    if (change == QLatin1String("bearer")) {
        token = m_token;
    } else if (change == QLatin1String("basic")) {
        headers.append(qMakePair(QByteArray("Authorization"), QByteArray("Basic dXNlcjpwYXNz")));
    } else if (change == QLatin1String("no ticket")) {
        query.removeAllQueryItems(QStringLiteral("token"));
    } else if (change == QLatin1String("forged")) {
        query.removeAllQueryItems(QStringLiteral("token"));
        query.addQueryItem(QStringLiteral("token"), QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"));
    } else if (change == QLatin1String("other path")) {
        target.setPath(QStringLiteral("/file/00000000-0000-5000-8000-000000000000/binary"));
    } else if (change == QLatin1String("post")) {
        verb = "POST";
    }
    target.setQuery(query);
    const SandboxResult refused = m_client->send(verb, target, token, {}, 0, headers);
    QCOMPARE(refused.status, status);
    QVERIFY(!refused.body.contains("secret bytes"));
    QCOMPARE(m_sandbox->mediaHost()->requestLog().size(), 1);
}

void tst_SandboxMediaHost::expiredTicket()
{
    m_sandbox->mediaHost()->setTicketLifetime(std::chrono::milliseconds(50));
    const QString id = upload("bytes", "text/plain", QStringLiteral("a.txt"));
    const QUrl target = redirectOf(QStringLiteral("attachment/content/") + id);
    QTest::qWait(100); // twice the ticket's lifetime
    QCOMPARE(m_client->send("GET", target).status, 401);
    // A fresh redirect works again.
    m_sandbox->mediaHost()->setTicketLifetime(std::chrono::minutes(1));
    QCOMPARE(m_client->send("GET", redirectOf(QStringLiteral("attachment/content/") + id)).body, QByteArray("bytes"));
}

void tst_SandboxMediaHost::redirectFalseAnswersBytes()
{
    const QString id = upload("direct", "text/plain", QStringLiteral("a.txt"));
    QUrl url = gateway(QStringLiteral("attachment/content/") + id);
    url.setQuery(QStringLiteral("redirect=false"));
    const SandboxResult direct = m_client->send("GET", url, m_token);
    QCOMPARE(direct.status, 200);
    QCOMPARE(direct.body, QByteArray("direct"));
    QVERIFY(m_sandbox->mediaHost()->requestLog().isEmpty());

    // Unknown attachments and a missing token still fail on the gateway.
    QCOMPARE(m_client->send("GET", gateway(QStringLiteral("attachment/content/999999")), m_token).status, 404);
    QCOMPARE(m_client->send("GET", gateway(QStringLiteral("attachment/content/") + id)).status, 401);
}

QTEST_GUILESS_MAIN(tst_SandboxMediaHost)
#include "tst_SandboxMediaHost.moc"
