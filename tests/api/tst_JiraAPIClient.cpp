#include "ClientTestHelpers.h"

#include "api/JiraAPIClient.h"
#include "model/JiraTransitionsResponse.h"
#include "model/JiraUser.h"

#include "SandboxFault.h"
#include "SandboxServer.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QLocale>
#include <QCryptographicHash>
#include <QtEndian>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QThread>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryFile>
#include <QTest>

#include <memory>

// A reply type that records the thread it was decoded on.
// Times a caller was told a reply's bytes were in (see bigRepliesDecodeOffTheMainThread).
int bytesInTold = 0;

struct ThreadProbe
{
    QThread *decodedOn = nullptr;
    int toldBeforeDecoding = 0;
};

template<>
struct JsonCodec<ThreadProbe>
{
    static ThreadProbe decode(const QJsonValue &, const CodingPath &) { return {QThread::currentThread(), bytesInTold}; }
    static QJsonValue encode(const ThreadProbe &, const CodingPath &) { return QJsonValue(); }
    static bool equal(const ThreadProbe &, const ThreadProbe &) { return true; }
};

// The client against the sandbox site over real HTTP on 127.0.0.1.
class tst_JiraAPIClient : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void getDecodesRecordWithAuthorizationAndAccept();
    void bodyTravelsAsJson();
    void bigRepliesDecodeOffTheMainThread();
    void statusTable_data();
    void statusTable();
    void retryTable_data();
    void retryTable();
    void retryLogLines();
    void realPauseBeforeResend();
    void buildRequestChecksInOrder();
    void clearedDuringRefreshIsUnauthorized();
    void providerErrorsPassThrough();
    void idleTimeout();
    void wholeTransferCap();
    void droppedConnection();
    void refusedPostIsRetried();
    void changesAreSentOnce_data();
    void changesAreSentOnce();
    void deleteIsSentOnce_data();
    void deleteIsSentOnce();
    void rateLimitedChangesGoOnceMore_data();
    void rateLimitedChangesGoOnceMore();
    void rateLimitedChangeWaitsUntilTheDate();
    void uploadBytesAndHeaders();
    void uploadWithoutTypeAndRefused();
    void uploadChecks();
    void uploadFromDiskStreamsTheFile();
    void aSlowUploadRunsWhileBytesMove();
    void aSilentUploadTimesOut();
    void aFileThatShrinksFailsItsUpload();
    void download();
    void uploadThenDownloadThroughTheSite();
    void downloadRefusesForeignAddresses_data();
    void downloadRefusesForeignAddresses();
    void redirectsNeverTakeTheTokenElsewhere();
    void tokenNeverLogged();

private:
    QString apiPath(const QString &rest) const
    {
        return QStringLiteral("/ex/jira/") + m_sandbox->cloudId() + QStringLiteral("/rest/api/3/") + rest;
    }
    QUrl sandboxUrl(const QString &path) const
    {
        QUrl url = m_sandbox->baseUrl();
        url.setPath(path);
        return url;
    }
    QList<RecordedRequest> requestsTo(const QString &path) const
    {
        QList<RecordedRequest> result;
        for (const RecordedRequest &r : m_sandbox->requestLog()) {
            if (r.path == path)
                result.append(r);
        }
        return result;
    }
    // A file of `size` bytes that differ from place to place (a file of one
    // repeated byte would hide bytes sent out of order).
    static QString writePatternFile(const QTemporaryDir &folder, const QString &name, qint64 size)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
        QByteArray block(64 * 1024, Qt::Uninitialized);
        for (qint64 written = 0, n = 0; written < size; ++n) {
            for (qsizetype i = 0; i < block.size(); i += 8)
                qToLittleEndian<quint64>(quint64(n * block.size() + i) * 0x9E3779B97F4A7C15ULL, block.data() + i);
            const qint64 take = std::min<qint64>(block.size(), size - written);
            file.write(block.constData(), take);
            written += take;
        }
        return path;
    }
    static QByteArray sha256Of(const QString &path)
    {
        QFile file(path);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
            return {};
        return hash.result();
    }
    static ScriptedReply userReply(const QString &accountId, int status = 200)
    {
        return ScriptedReply::json(
            QJsonObject{{QStringLiteral("accountId"), accountId}, {QStringLiteral("displayName"), QStringLiteral("U")}},
            status);
    }

    std::unique_ptr<SandboxServer> m_sandbox;
    std::unique_ptr<FakeTokenProvider> m_provider;
    std::unique_ptr<JiraAPIClient> m_client;
    QList<qint64> m_pauses;
};

Q_DECLARE_METATYPE(APIError::Kind)

void tst_JiraAPIClient::init()
{
    m_sandbox = std::make_unique<SandboxServer>();
    QVERIFY(m_sandbox->start());
    ServerConfiguration configuration;
    configuration.gatewayBaseUrl = m_sandbox->baseUrl();
    m_client = std::make_unique<JiraAPIClient>(configuration);
    m_provider = std::make_unique<FakeTokenProvider>();
    m_provider->token = m_sandbox->issueAccessToken();
    m_client->configure(m_sandbox->cloudId(), m_provider.get());
    m_pauses.clear();
    m_client->setPauseFunction([this](std::chrono::milliseconds pause) -> QCoro::Task<void> {
        m_pauses.append(pause.count());
        co_return;
    });
}

void tst_JiraAPIClient::cleanup()
{
    m_client.reset();
    m_provider.reset();
    m_sandbox.reset();
}

void tst_JiraAPIClient::getDecodesRecordWithAuthorizationAndAccept()
{
    const auto outcome = runTask(m_client->request<JiraUser>(JiraEndpoint::myself()));
    QVERIFY(outcome.finished);
    QVERIFY(!outcome.error);
    QVERIFY(!outcome.value->accountId.isEmpty());
    QCOMPARE(m_provider->ensureCalls, 1);

    const QList<RecordedRequest> sent = requestsTo(apiPath(QStringLiteral("myself")));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].method, QByteArray("GET"));
    QCOMPARE(sent[0].header("Authorization"), "Bearer " + m_provider->token.toUtf8());
    QCOMPARE(sent[0].header("Accept"), QByteArray("application/json"));
    QVERIFY(!sent[0].headers.contains("content-type"));
    QVERIFY(sent[0].body.isEmpty());
}

void tst_JiraAPIClient::bodyTravelsAsJson()
{
    const QString path = apiPath(QStringLiteral("issue/ABC-1/comment"));
    m_sandbox->scriptReply("POST", path, ScriptedReply::json(QJsonObject{}, 201));
    const auto outcome = runTask(m_client->requestOnce<EmptyResponse>(
        JiraEndpoint::addComment(QStringLiteral("ABC-1")),
        JiraAPIClient::jsonBody(QJsonObject{{QStringLiteral("body"), QStringLiteral("a+b")}})));
    QVERIFY(outcome.finished);
    QVERIFY(!outcome.error);
    const QList<RecordedRequest> sent = requestsTo(path);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(sent[0].header("Accept"), QByteArray("application/json"));
    QCOMPARE(sent[0].body, QByteArray(R"({"body":"a+b"})"));

    // A query value with "+" reaches the server as "+", not as a blank.
    m_sandbox->scriptReply("GET", apiPath(QStringLiteral("user/search")), ScriptedReply::json(QJsonArray{}));
    const auto search = runTask(m_client->requestOnce<QList<JiraUser>>(JiraEndpoint::userSearch(QStringLiteral("a+b c&d"))));
    QVERIFY(!search.error);
    const QList<RecordedRequest> searches = requestsTo(apiPath(QStringLiteral("user/search")));
    QCOMPARE(searches.size(), 1);
    QCOMPARE(searches[0].rawQuery, QByteArray("query=a%2Bb%20c%26d"));
}

// A big reply is decoded on a worker, a small one (up to 64 KB) where it
// arrives.
void tst_JiraAPIClient::bigRepliesDecodeOffTheMainThread()
{
    const auto small = runTask(m_client->request<ThreadProbe>(JiraEndpoint::myself()));
    QVERIFY(!small.error);
    QCOMPARE(small.value->decodedOn, QCoreApplication::instance()->thread());
    for (const qsizetype padding : {qsizetype(60 * 1024), qsizetype(70 * 1024)}) {
        m_sandbox->scriptReply("GET", apiPath(QStringLiteral("myself")),
                               ScriptedReply::json(QJsonObject{{"padding", QString(padding, u'x')}}));
        const auto outcome = runTask(m_client->request<ThreadProbe>(JiraEndpoint::myself()));
        QVERIFY(!outcome.error);
        QVERIFY(outcome.value->decodedOn);
        QCOMPARE(outcome.value->decodedOn != QCoreApplication::instance()->thread(), padding > 64 * 1024);
    }

    // A caller asking to be told when the bytes are in hears it once, on the
    // main thread, before the decoding starts; not for a reply that is retried.
    m_sandbox->scriptReply("GET", apiPath(QStringLiteral("myself")), ScriptedReply::json(QJsonObject{}, 500));
    bytesInTold = 0;
    QThread *toldOn = nullptr;
    const auto told = runTask(m_client->request<ThreadProbe>(JiraEndpoint::myself(), {}, [&toldOn] {
        ++bytesInTold;
        toldOn = QThread::currentThread();
    }));
    QVERIFY(!told.error);
    QCOMPARE(requestsTo(apiPath(QStringLiteral("myself"))).size(), 5);
    QCOMPARE(bytesInTold, 1);
    QCOMPARE(told.value->toldBeforeDecoding, 1);
    QCOMPARE(toldOn, QCoreApplication::instance()->thread());
}

void tst_JiraAPIClient::statusTable_data()
{
    QTest::addColumn<QString>("endpoint"); // "issue", "transitions" (JiraUser) or "edit" (EmptyResponse)
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("retryAfter");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<APIError::Kind>("kind");
    QTest::addColumn<QString>("message");

    using K = APIError::Kind;
    const QByteArray jiraError(R"({"errorMessages":["A"],"errors":{"summary":"B"}})");
    QTest::newRow("401 with details") << "issue" << 401 << QByteArray() << QByteArray(R"({"errorMessages":["Token expired"]})")
                                      << false << K::Unauthorized << "Authentication failed. Please log in again.";
    QTest::newRow("403 without body") << "issue" << 403 << QByteArray() << QByteArray() << false << K::HttpError
                                      << "HTTP error 403";
    QTest::newRow("403 with Jira error") << "issue" << 403 << QByteArray() << jiraError << false << K::HttpError
                                         << "HTTP 403: A. B";
    QTest::newRow("404 issue") << "issue" << 404 << QByteArray() << QByteArray() << false << K::NotFound
                               << "ABC-1 not found.";
    QTest::newRow("404 transitions") << "transitions" << 404 << QByteArray() << QByteArray() << false << K::NotFound
                                     << "transitions not found.";
    QTest::newRow("429 Retry-After 30") << "issue" << 429 << QByteArray("30") << QByteArray() << false << K::RateLimited
                                        << "Rate limited. Retry after 30 seconds.";
    QTest::newRow("429 Retry-After 1.5") << "issue" << 429 << QByteArray("1.5") << QByteArray() << false
                                         << K::RateLimited << "Rate limited. Retry after 1 seconds.";
    QTest::newRow("429 Retry-After date past") << "issue" << 429 << QByteArray("Wed, 21 Oct 2015 07:28:00 GMT")
                                               << QByteArray() << false << K::RateLimited
                                               << "Rate limited. Retry after 0 seconds.";
    QTest::newRow("429 Retry-After not a date") << "issue" << 429 << QByteArray("soon") << QByteArray() << false
                                                << K::RateLimited << "Rate limited by Jira API.";
    QTest::newRow("429 without header") << "issue" << 429 << QByteArray() << QByteArray() << false << K::RateLimited
                                        << "Rate limited by Jira API.";
    QTest::newRow("500 with Jira error") << "issue" << 500 << QByteArray() << jiraError << false << K::ServerError
                                         << "Server error (500): A. B";
    QTest::newRow("502 HTML page") << "issue" << 502 << QByteArray() << QByteArray("<html><h1>Bad gateway</h1></html>")
                                   << false << K::ServerError << "Server error (502)";
    QTest::newRow("409 with message") << "edit" << 409 << QByteArray() << QByteArray(R"({"errorMessages":["Conflict"]})")
                                      << false << K::HttpError << "HTTP 409: Conflict";
    QTest::newRow("400 field errors") << "edit" << 400 << QByteArray()
                                      << QByteArray(R"({"errorMessages":[],"errors":{"summary":"Summary is required."}})")
                                      << false << K::HttpError << "HTTP 400: Summary is required.";
    QTest::newRow("600") << "issue" << 600 << QByteArray() << QByteArray() << false << K::HttpError << "HTTP error 600";
    QTest::newRow("200 not JSON") << "issue" << 200 << QByteArray() << QByteArray("<html>") << false
                                  << K::DecodingError << QString();
    QTest::newRow("200 empty for a record") << "issue" << 200 << QByteArray() << QByteArray() << false
                                            << K::DecodingError << QString();
    QTest::newRow("200 record missing a key") << "issue" << 200 << QByteArray() << QByteArray(R"({"accountId":"x"})")
                                              << false << K::DecodingError << QString();
    QTest::newRow("204 empty, no content") << "edit" << 204 << QByteArray() << QByteArray() << true << K::HttpError
                                           << QString();
    QTest::newRow("200 empty, no content") << "edit" << 200 << QByteArray() << QByteArray() << true << K::HttpError
                                           << QString();
    QTest::newRow("200 {}, no content") << "edit" << 200 << QByteArray() << QByteArray("{}") << true << K::HttpError
                                        << QString();
    QTest::newRow("200 [], no content") << "edit" << 200 << QByteArray() << QByteArray("[]") << true << K::HttpError
                                        << QString();
    QTest::newRow("200 scalar, no content") << "edit" << 200 << QByteArray() << QByteArray("true") << true
                                            << K::HttpError << QString();
    QTest::newRow("200 not JSON, no content") << "edit" << 200 << QByteArray() << QByteArray("OK") << false
                                              << K::DecodingError << QString();
}

void tst_JiraAPIClient::statusTable()
{
    QFETCH(QString, endpoint);
    QFETCH(int, status);
    QFETCH(QByteArray, retryAfter);
    QFETCH(QByteArray, body);
    QFETCH(bool, succeeds);
    QFETCH(APIError::Kind, kind);
    QFETCH(QString, message);

    ScriptedReply reply;
    reply.status = status;
    reply.body = body;
    if (!retryAfter.isEmpty())
        reply.addHeader("Retry-After", retryAfter);

    const QString key = QStringLiteral("ABC-1");
    std::exception_ptr error;
    if (endpoint == QLatin1String("edit")) {
        m_sandbox->scriptReply("PUT", apiPath(QStringLiteral("issue/ABC-1")), reply);
        const auto outcome = runTask(m_client->requestNoContent(JiraEndpoint::editIssue(key),
                                                                JiraAPIClient::jsonBody(QJsonObject{})));
        QVERIFY(outcome.finished);
        error = outcome.error;
    } else {
        const bool transitions = endpoint == QLatin1String("transitions");
        m_sandbox->scriptReply("GET", apiPath(transitions ? QStringLiteral("issue/ABC-1/transitions")
                                                          : QStringLiteral("issue/ABC-1")),
                               reply);
        // One send as it is mapped (requestOnce would renew a refused token
        // and send again).
        const auto built = runTask(m_client->buildRequest(transitions ? JiraEndpoint::transitions(key)
                                                                      : JiraEndpoint::issue(key)));
        QVERIFY(built.value);
        const auto outcome = runTask(m_client->performRequest<JiraUser>(*built.value));
        QVERIFY(outcome.finished);
        error = outcome.error;
    }

    QCOMPARE(m_sandbox->requestLog().size(), 1);
    if (succeeds) {
        QVERIFY(!error);
        return;
    }
    QVERIFY(error);
    TaskOutcome<bool> holder;
    holder.error = error;
    const std::optional<APIError> apiError = holder.errorAs<APIError>();
    QVERIFY(apiError);
    QCOMPARE(apiError->kind(), kind);
    if (!message.isNull())
        QCOMPARE(apiError->message(), message);
    if (kind == APIError::Kind::RateLimited && retryAfter == "30")
        QCOMPARE(apiError->retryAfter(), std::optional<double>(30.0));
    if (kind == APIError::Kind::DecodingError)
        QVERIFY(apiError->message().startsWith(QLatin1String("Failed to decode response: ")));
}

void tst_JiraAPIClient::retryTable_data()
{
    QTest::addColumn<QByteArray>("verb");       // GET myself, POST createIssue, PUT archiveIssues
    QTest::addColumn<QStringList>("replies");   // "503", "429", "429=30" (Retry-After), "drop", "200"
    QTest::addColumn<int>("sends");
    QTest::addColumn<QList<qint64>>("pauses");  // milliseconds
    QTest::addColumn<int>("kind");              // -1: success, else APIError::Kind

    const QByteArray get("GET"), post("POST"), put("PUT");
    auto kind = [](APIError::Kind k) { return int(k); };
    QTest::newRow("success at once") << get << QStringList{"200"} << 1 << QList<qint64>{} << -1;
    QTest::newRow("503 x3 then 200") << get << QStringList{"503", "503", "503", "200"} << 4
                                     << QList<qint64>{1000, 2000, 3000} << -1;
    QTest::newRow("503 x4") << get << QStringList{"503", "503", "503", "503"} << 4 << QList<qint64>{1000, 2000, 3000}
                            << kind(APIError::Kind::ServerError);
    QTest::newRow("429 Retry-After 30") << get << QStringList{"429=30", "200"} << 2 << QList<qint64>{30000} << -1;
    QTest::newRow("429 Retry-After 30 before third retry")
        << get << QStringList{"503", "503", "429=30", "200"} << 4 << QList<qint64>{1000, 2000, 30000} << -1;
    QTest::newRow("429 without Retry-After") << get << QStringList{"429", "429", "429", "429"} << 4
                                             << QList<qint64>{2000, 4000, 6000} << kind(APIError::Kind::RateLimited);
    QTest::newRow("429 Retry-After date past") << get << QStringList{"429=Fri, 31 Dec 1999 23:59:59 GMT", "200"} << 2
                                               << QList<qint64>{0} << -1;
    QTest::newRow("429 Retry-After neither number nor date") << get << QStringList{"429=Fri, 31 Dec later", "200"}
                                                             << 2 << QList<qint64>{2000} << -1;
    QTest::newRow("429 Retry-After date years ahead")
        << get << QStringList{"429=Thu, 31 Dec 2099 23:59:59 GMT", "200"} << 2 << QList<qint64>{120000} << -1;
    QTest::newRow("429 Retry-After negative") << get << QStringList{"429=-5", "200"} << 2 << QList<qint64>{0} << -1;
    QTest::newRow("429 Retry-After absurd") << get << QStringList{"429=1e300", "200"} << 2 << QList<qint64>{120000}
                                            << -1;
    QTest::newRow("429 Retry-After infinite") << get << QStringList{"429=inf", "200"} << 2 << QList<qint64>{120000}
                                              << -1;
    QTest::newRow("401 x4") << get << QStringList{"401", "401", "401", "401"} << 4 << QList<qint64>{1000, 1000, 1000}
                            << kind(APIError::Kind::Unauthorized);
    QTest::newRow("404 once") << get << QStringList{"404"} << 1 << QList<qint64>{} << kind(APIError::Kind::NotFound);
    QTest::newRow("403 once") << get << QStringList{"403"} << 1 << QList<qint64>{} << kind(APIError::Kind::HttpError);
    QTest::newRow("undecodable once") << get << QStringList{"200=garbage"} << 1 << QList<qint64>{}
                                      << kind(APIError::Kind::DecodingError);
    QTest::newRow("503 then 404") << get << QStringList{"503", "404"} << 2 << QList<qint64>{1000}
                                  << kind(APIError::Kind::NotFound);
    QTest::newRow("503 x3 then 429") << get << QStringList{"503", "503", "503", "429"} << 4
                                     << QList<qint64>{1000, 2000, 3000} << kind(APIError::Kind::RateLimited);
    // An archive may have happened on the server too: sent once after 5xx,
    // again after a rate limit.
    QTest::newRow("archive PUT 503") << put << QStringList{"503", "200"} << 1 << QList<qint64>{}
                                     << kind(APIError::Kind::ServerError);
    QTest::newRow("archive PUT 429 then 200") << put << QStringList{"429", "200"} << 2 << QList<qint64>{2000} << -1;
    // A create may have happened on the server: never sent twice after 5xx or a cut connection.
    QTest::newRow("create POST 503") << post << QStringList{"503", "200"} << 1 << QList<qint64>{}
                                     << kind(APIError::Kind::ServerError);
    QTest::newRow("create POST dropped") << post << QStringList{"drop", "200"} << 1 << QList<qint64>{}
                                         << kind(APIError::Kind::OutcomeUnknown);
    QTest::newRow("create POST 429 then 201") << post << QStringList{"429", "201"} << 2 << QList<qint64>{2000} << -1;
    QTest::newRow("create POST 401 then 201") << post << QStringList{"401", "201"} << 2 << QList<qint64>{1000} << -1;
}

void tst_JiraAPIClient::retryTable()
{
    QFETCH(QByteArray, verb);
    QFETCH(QStringList, replies);
    QFETCH(int, sends);
    QFETCH(QList<qint64>, pauses);
    QFETCH(int, kind);

    JiraEndpoint endpoint = JiraEndpoint::myself();
    if (verb == "POST")
        endpoint = JiraEndpoint::createIssue();
    else if (verb == "PUT")
        endpoint = JiraEndpoint::archiveIssues();
    const QString path = QStringLiteral("/ex/jira/") + m_sandbox->cloudId() + QStringLiteral("/rest/")
                         + endpoint.apiBase() + QLatin1Char('/') + endpoint.path();

    for (int i = 0; i < replies.size(); ++i) {
        const QString spec = replies[i];
        const QString status = spec.section(QLatin1Char('='), 0, 0);
        const QString value = spec.section(QLatin1Char('='), 1);
        ScriptedReply reply;
        if (status == QLatin1String("drop")) {
            reply = userReply(QStringLiteral("dropped"));
            reply.dropMidBody = true;
        } else if (status.startsWith(QLatin1Char('2'))) {
            reply = userReply(QStringLiteral("u-%1").arg(i), status.toInt());
            if (!value.isEmpty())
                reply.body = value.toUtf8();
        } else {
            reply.status = status.toInt();
            reply.body = QByteArray(R"({"errorMessages":["reply )") + QByteArray::number(i) + "\"]}";
            if (!value.isEmpty())
                reply.addHeader("Retry-After", value.toUtf8());
        }
        m_sandbox->scriptReply(verb, path, reply);
    }

    const QJsonObject body{{QStringLiteral("fields"), QJsonObject{{QStringLiteral("summary"), QStringLiteral("x")}}}};
    const auto outcome = runTask(m_client->request<JiraUser>(
        endpoint, verb == "GET" ? JiraAPIClient::BodyEncoder() : JiraAPIClient::jsonBody(body)));
    QVERIFY(outcome.finished);

    const QList<RecordedRequest> sent = requestsTo(path);
    QCOMPARE(sent.size(), sends);
    QCOMPARE(m_pauses, pauses);
    QCOMPARE(m_provider->ensureCalls, 1); // built once: no refresh between sends
    for (const RecordedRequest &resend : sent) {
        QCOMPARE(resend.method, sent[0].method);
        QCOMPARE(resend.rawQuery, sent[0].rawQuery);
        QCOMPARE(resend.body, sent[0].body);
        QCOMPARE(resend.header("Authorization"), sent[0].header("Authorization"));
        QCOMPARE(resend.header("Content-Type"), sent[0].header("Content-Type"));
        QCOMPARE(resend.header("Accept"), sent[0].header("Accept"));
    }

    if (kind < 0) {
        QVERIFY(!outcome.error);
        QCOMPARE(outcome.value->accountId, QStringLiteral("u-%1").arg(sends - 1));
        return;
    }
    const std::optional<APIError> error = outcome.errorAs<APIError>();
    QVERIFY(error);
    QCOMPARE(int(error->kind()), kind);
    if (error->kind() == APIError::Kind::ServerError) // the last reply's error, unchanged
        QCOMPARE(error->message(), QStringLiteral("Server error (503): reply %1").arg(sends - 1));
}

void tst_JiraAPIClient::retryLogLines()
{
    const QString path = apiPath(QStringLiteral("myself"));
    for (int i = 0; i < 3; ++i)
        m_sandbox->scriptReply("GET", path, ScriptedReply::empty(503));
    ScriptedReply limited = ScriptedReply::empty(429);
    limited.addHeader("Retry-After", "-2");
    m_sandbox->scriptReply("GET", path, limited);
    for (const char *line : {"Transient error, retrying after 1.000000 seconds (attempt 1/3)",
                             "Transient error, retrying after 2.000000 seconds (attempt 2/3)",
                             "Transient error, retrying after 3.000000 seconds (attempt 3/3)"})
        QTest::ignoreMessage(QtInfoMsg, line);
    const auto exhausted = runTask(m_client->request<JiraUser>(JiraEndpoint::myself()));
    QCOMPARE(exhausted.errorAs<APIError>()->kind(), APIError::Kind::RateLimited); // no pause, no line of its own

    m_sandbox->scriptReply("GET", path, limited);
    m_sandbox->scriptReply("GET", path, userReply(QStringLiteral("u")));
    QTest::ignoreMessage(QtInfoMsg, "Rate limited, retrying after -2.000000 seconds (attempt 1/3)");
    const auto limitedOnce = runTask(m_client->request<JiraUser>(JiraEndpoint::myself()));
    QVERIFY(!limitedOnce.error);
    QCOMPARE(m_pauses, (QList<qint64>{1000, 2000, 3000, 0}));
}

void tst_JiraAPIClient::realPauseBeforeResend()
{
    m_client->setPauseFunction({}); // the real clock
    const QString path = apiPath(QStringLiteral("myself"));
    ScriptedReply limited;
    limited.status = 429;
    limited.addHeader("Retry-After", "0.3");
    m_sandbox->scriptReply("GET", path, limited);
    m_sandbox->scriptReply("GET", path, userReply(QStringLiteral("after-pause")));

    QElapsedTimer clock;
    clock.start();
    const auto outcome = runTask(m_client->request<JiraUser>(JiraEndpoint::myself()));
    QVERIFY(!outcome.error);
    QCOMPARE(outcome.value->accountId, QStringLiteral("after-pause"));
    QVERIFY2(clock.elapsed() >= 280, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(requestsTo(path).size(), 2);
}

void tst_JiraAPIClient::buildRequestChecksInOrder()
{
    // No cloud id (and no provider): the cloud id is checked first.
    m_client->clearConfiguration();
    auto noCloud = runTask(m_client->buildRequest(JiraEndpoint::issue(QStringLiteral(".."))));
    QCOMPARE(noCloud.errorAs<APIError>()->kind(), APIError::Kind::InvalidCloudId);

    // A URL that cannot be formed fails before the provider is asked.
    m_client->configure(m_sandbox->cloudId(), m_provider.get());
    auto badUrl = runTask(m_client->buildRequest(JiraEndpoint::issue(QStringLiteral(".."))));
    QCOMPARE(badUrl.errorAs<APIError>()->kind(), APIError::Kind::InvalidRequest);
    QCOMPARE(badUrl.errorAs<APIError>()->message(),
             QStringLiteral("Invalid request: Invalid URL for endpoint: GET /rest/api/3/issue/.."));
    QCOMPARE(m_provider->ensureCalls, 0);

    // Cloud id without provider: unauthorized after the URL was formed.
    m_client->configure(m_sandbox->cloudId(), nullptr);
    auto noProvider = runTask(m_client->buildRequest(JiraEndpoint::myself()));
    QCOMPARE(noProvider.errorAs<APIError>()->kind(), APIError::Kind::Unauthorized);
    auto badUrlNoProvider = runTask(m_client->buildRequest(JiraEndpoint::project(QString())));
    QCOMPARE(badUrlNoProvider.errorAs<APIError>()->kind(), APIError::Kind::InvalidRequest);

    // A cloud id that cannot be a path segment cannot form a URL either.
    m_client->configure(QStringLiteral("../other"), m_provider.get());
    auto traversal = runTask(m_client->buildRequest(JiraEndpoint::myself()));
    QVERIFY(!traversal.errorAs<APIError>()); // "../other" is one segment: "..%2Fother"
    QVERIFY(traversal.value->url().toEncoded().contains("/ex/jira/..%2Fother/rest/api/3/myself"));

    // Built request: method, headers, 60 s idle timeout; nothing sent.
    m_client->configure(m_sandbox->cloudId(), m_provider.get());
    m_sandbox->clearRequestLog();
    auto built = runTask(m_client->buildRequest(JiraEndpoint::doTransition(QStringLiteral("ABC-1")),
                                                JiraAPIClient::jsonBody(QJsonObject{})));
    QVERIFY(!built.error);
    QCOMPARE(built.value->verb, QByteArray("POST"));
    QCOMPARE(built.value->body, QByteArray("{}"));
    QCOMPARE(built.value->request.rawHeader("Content-Type"), QByteArray("application/json"));
    QCOMPARE(built.value->request.transferTimeout(), 60000);
    QCOMPARE(built.value->request.attribute(QNetworkRequest::RedirectPolicyAttribute).toInt(),
             int(QNetworkRequest::SameOriginRedirectPolicy));
    QVERIFY(m_sandbox->requestLog().isEmpty());
}

void tst_JiraAPIClient::clearedDuringRefreshIsUnauthorized()
{
    m_provider->onEnsure = [this] { m_client->clearConfiguration(); };
    auto outcome = runTask(m_client->buildRequest(JiraEndpoint::myself()));
    QCOMPARE(outcome.errorAs<APIError>()->kind(), APIError::Kind::Unauthorized);
    QCOMPARE(m_provider->tokenCalls, 0);
}

void tst_JiraAPIClient::providerErrorsPassThrough()
{
    struct RefreshRefused : std::runtime_error
    {
        RefreshRefused() : std::runtime_error("refresh refused") {}
    };
    m_provider->onEnsure = [] { throw RefreshRefused(); };
    auto refused = runTask(m_client->request<JiraUser>(JiraEndpoint::myself()));
    QVERIFY(refused.errorAs<RefreshRefused>());
    QVERIFY(!refused.errorAs<APIError>());

    m_provider->onEnsure = {};
    m_provider->onToken = [] { throw RefreshRefused(); };
    auto noToken = runTask(m_client->buildRequest(JiraEndpoint::myself()));
    QVERIFY(noToken.errorAs<RefreshRefused>());

    // The encoder's error too, after the token was read.
    m_provider->onToken = {};
    auto unencodable = runTask(m_client->buildRequest(JiraEndpoint::createIssue(), [] () -> QByteArray {
        throw RefreshRefused();
    }));
    QVERIFY(unencodable.errorAs<RefreshRefused>());
    QVERIFY(m_sandbox->requestLog().isEmpty());
}

void tst_JiraAPIClient::idleTimeout()
{
    m_client->setTimeouts(std::chrono::milliseconds(300), std::chrono::milliseconds(60000));
    ScriptedReply silent;
    silent.neverAnswer = true;
    m_sandbox->scriptReply("GET", apiPath(QStringLiteral("myself")), silent);
    auto built = runTask(m_client->buildRequest(JiraEndpoint::myself()));
    QVERIFY(!built.error);
    const auto outcome = runTask(m_client->performRequest<JiraUser>(*built.value));
    const std::optional<APIError> error = outcome.errorAs<APIError>();
    QVERIFY(error);
    QCOMPARE(error->kind(), APIError::Kind::NetworkError);
    QVERIFY(error->timedOut());
    QCOMPARE(error->message(), QStringLiteral("Network error: The request timed out."));
}

void tst_JiraAPIClient::wholeTransferCap()
{
    m_client->setTimeouts(std::chrono::milliseconds(60000), std::chrono::milliseconds(300));
    ScriptedReply silent;
    silent.neverAnswer = true;
    m_sandbox->scriptReply("GET", apiPath(QStringLiteral("myself")), silent);
    const auto outcome = runTask(m_client->requestOnce<JiraUser>(JiraEndpoint::myself()));
    const std::optional<APIError> error = outcome.errorAs<APIError>();
    QVERIFY(error);
    QCOMPARE(error->kind(), APIError::Kind::NetworkError);
    QVERIFY(error->timedOut());
    QVERIFY(!error->failedBeforeSending());
}

void tst_JiraAPIClient::droppedConnection()
{
    // A body cut off after a 200 status line is a transport failure, not a
    // record to decode; a read is sent again.
    const QString path = apiPath(QStringLiteral("myself"));
    ScriptedReply dropped = userReply(QStringLiteral("never-complete"));
    dropped.dropMidBody = true;
    m_sandbox->scriptReply("GET", path, dropped);
    m_sandbox->scriptReply("GET", path, userReply(QStringLiteral("complete")));
    const auto outcome = runTask(m_client->request<JiraUser>(JiraEndpoint::myself()));
    QVERIFY(!outcome.error);
    QCOMPARE(outcome.value->accountId, QStringLiteral("complete"));
    QCOMPARE(requestsTo(path).size(), 2);
    QCOMPARE(m_pauses, QList<qint64>{1000});

    // Sent once, the same cut gives networkError.
    m_sandbox->scriptReply("GET", path, dropped);
    const auto once = runTask(m_client->requestOnce<JiraUser>(JiraEndpoint::myself()));
    QCOMPARE(once.errorAs<APIError>()->kind(), APIError::Kind::NetworkError);
}

void tst_JiraAPIClient::refusedPostIsRetried()
{
    // Nothing listens on the port: the POST never left, so it may be sent again.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 closedPort = probe.serverPort();
    probe.close();

    ServerConfiguration configuration;
    configuration.gatewayBaseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort));
    JiraAPIClient client(configuration);
    client.configure(QStringLiteral("cloud"), m_provider.get());
    QList<qint64> pauses;
    client.setPauseFunction([&pauses](std::chrono::milliseconds pause) -> QCoro::Task<void> {
        pauses.append(pause.count());
        co_return;
    });
    const auto outcome = runTask(client.request<JiraUser>(JiraEndpoint::createIssue(),
                                                          JiraAPIClient::jsonBody(QJsonObject{})));
    const std::optional<APIError> error = outcome.errorAs<APIError>();
    QVERIFY(error);
    QCOMPARE(error->kind(), APIError::Kind::NetworkError);
    QVERIFY(error->failedBeforeSending());
    QCOMPARE(pauses, (QList<qint64>{1000, 2000, 3000}));
}

void tst_JiraAPIClient::changesAreSentOnce_data()
{
    QTest::addColumn<QString>("change"); // comment, create, upload, transition
    QTest::addColumn<QString>("fault");  // what the sandbox does after carrying the request out
    for (const char *change : {"comment", "create", "upload", "upload from disk", "transition"}) {
        for (const char *fault : {"act-then-drop", "act-then-cut", "slow=4000"}) {
            // A transition's answer has no body: half of nothing is a whole 204.
            if (QByteArray(change) == "transition" && QByteArray(fault) == "act-then-cut")
                continue;
            QTest::addRow("%s, %s", change, fault) << QString::fromLatin1(change) << QString::fromLatin1(fault);
        }
    }
}

// A change the server carried out but never confirmed reaches it exactly
// once, neither resent by Qt's HTTP layer (which repeats a request whose
// connection closes before any answer) nor by the retry routine; the caller
// learns that the outcome is unknown.
void tst_JiraAPIClient::changesAreSentOnce()
{
    QFETCH(QString, change);
    QFETCH(QString, fault);
    JiraSite *site = m_sandbox->site(m_sandbox->cloudId());
    const auto state = [&] {
        const QJsonObject fields = site->issueJson(QStringLiteral("HBR-1")).value(QStringLiteral("fields")).toObject();
        return QStringList{QString::number(site->issueCount()),
                           QString::number(fields[QStringLiteral("comment")][QStringLiteral("total")].toInt()),
                           QString::number(fields[QStringLiteral("attachment")].toArray().size()),
                           fields[QStringLiteral("status")][QStringLiteral("id")].toString()};
    };

    // A read first, so that a kept-alive connection to the site is there to be reused.
    const auto transitions = runTask(m_client->request<JiraTransitionsResponse>(JiraEndpoint::transitions(QStringLiteral("HBR-1"))));
    QVERIFY(!transitions.error);
    const QStringList before = state();
    QString target;
    for (const JiraTransition &transition : transitions.value->transitions) {
        if (transition.to.id != before.at(3))
            target = transition.id;
    }
    QVERIFY(!target.isEmpty());

    QString path;
    if (change == QLatin1String("comment"))
        path = apiPath(QStringLiteral("issue/HBR-1/comment"));
    else if (change == QLatin1String("create"))
        path = apiPath(QStringLiteral("issue"));
    else if (change.startsWith(QLatin1String("upload")))
        path = apiPath(QStringLiteral("issue/HBR-1/attachments"));
    else
        path = apiPath(QStringLiteral("issue/HBR-1/transitions"));
    const std::optional<SandboxFault> parsed =
        SandboxFault::parse(QStringLiteral("POST ") + path + QLatin1Char('=') + fault + QStringLiteral("*1"), nullptr);
    QVERIFY(parsed);
    m_sandbox->addFault(*parsed);
    m_sandbox->clearRequestLog();
    // The late answer comes after the client gave up waiting.
    m_client->setTimeouts(std::chrono::milliseconds(1000), std::chrono::milliseconds(60000));

    const QJsonObject paragraph{{"type", "doc"}, {"version", 1},
                                {"content", QJsonArray{QJsonObject{{"type", "paragraph"},
                                                                   {"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", "Once"}}}}}}}};
    std::exception_ptr error;
    if (change == QLatin1String("comment")) {
        error = runTask(m_client->request<EmptyResponse>(JiraEndpoint::addComment(QStringLiteral("HBR-1")),
                                                         JiraAPIClient::jsonBody(QJsonObject{{"body", paragraph}})))
                    .error;
    } else if (change == QLatin1String("create")) {
        const QJsonObject fields{{"project", QJsonObject{{"key", "HBR"}}},
                                 {"issuetype", QJsonObject{{"id", "10001"}}},
                                 {"summary", "Created once"}};
        error = runTask(m_client->request<EmptyResponse>(JiraEndpoint::createIssue(),
                                                         JiraAPIClient::jsonBody(QJsonObject{{"fields", fields}})))
                    .error;
    } else if (change == QLatin1String("upload")) {
        error = runTask(m_client->uploadAttachment(QStringLiteral("HBR-1"), QStringLiteral("once.txt"), QByteArray("once\n"))).error;
    } else if (change == QLatin1String("upload from disk")) {
        QTemporaryDir folder;
        const QString file = writePatternFile(folder, QStringLiteral("once.bin"), 3 * 1000 * 1000);
        error = runTask(m_client->uploadAttachment(QStringLiteral("HBR-1"), QStringLiteral("once.bin"),
                                                   UploadSource::file(file)))
                    .error;
    } else {
        error = runTask(m_client->requestNoContent(JiraEndpoint::doTransition(QStringLiteral("HBR-1")),
                                                   JiraAPIClient::jsonBody(QJsonObject{{"transition", QJsonObject{{"id", target}}}})))
                    .error;
    }

    QCOMPARE(requestsTo(path).size(), 1);
    QVERIFY(m_pauses.isEmpty());
    QVERIFY(error);
    QVERIFY(APIError::isOutcomeUnknown(error));
    // It did happen, once.
    const QStringList after = state();
    const int column = change == QLatin1String("create") ? 0 : change == QLatin1String("comment") ? 1
                                                           : change.startsWith(QLatin1String("upload")) ? 2 : 3;
    for (int i = 0; i < 3; ++i)
        QCOMPARE(after.at(i).toInt(), before.at(i).toInt() + (i == column ? 1 : 0));
    QCOMPARE(after.at(3) != before.at(3), column == 3);
}

void tst_JiraAPIClient::deleteIsSentOnce_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("dropped") << "act-then-drop";
    QTest::newRow("cut") << "act-then-cut";
}

// A delete the server carried out but never confirmed is not sent again (a
// second one would find nothing and answer 404): the caller learns that the
// outcome is unknown and can read the issue to see.
void tst_JiraAPIClient::deleteIsSentOnce()
{
    QFETCH(QString, fault);
    JiraSite *site = m_sandbox->site(m_sandbox->cloudId());
    // A read first, so that a kept-alive connection to the site is there to be reused.
    QVERIFY(!runTask(m_client->request<JiraUser>(JiraEndpoint::myself())).error);
    const QString path = apiPath(QStringLiteral("issue/HBR-2"));
    const std::optional<SandboxFault> parsed =
        SandboxFault::parse(QStringLiteral("DELETE ") + path + QLatin1Char('=') + fault + QStringLiteral("*1"), nullptr);
    QVERIFY(parsed);
    m_sandbox->addFault(*parsed);
    m_sandbox->clearRequestLog();

    const std::exception_ptr error = runTask(m_client->requestNoContent(JiraEndpoint::deleteIssue(QStringLiteral("HBR-2")))).error;
    QVERIFY(error);
    QVERIFY(APIError::isOutcomeUnknown(error));
    QCOMPARE(requestsTo(path).size(), 1);
    QVERIFY(site->issueJson(QStringLiteral("HBR-2")).isEmpty());
}

void tst_JiraAPIClient::rateLimitedChangesGoOnceMore_data()
{
    QTest::addColumn<QString>("change"); // transition, edit, rank, upload (from memory, from disk), delete
    QTest::addColumn<int>("limits");     // how many sends the site answers 429
    for (const char *change : {"transition", "edit", "rank", "upload", "upload from disk", "delete"}) {
        QTest::addRow("%s, limited once", change) << QString::fromLatin1(change) << 1;
        QTest::addRow("%s, limited twice", change) << QString::fromLatin1(change) << 2;
    }
}

// A 429 on a change means the site did nothing with it: the change waits
// as long as Retry-After asks and goes once more. Limited again, it fails
// with the rate limit, after two sends in all.
void tst_JiraAPIClient::rateLimitedChangesGoOnceMore()
{
    QFETCH(QString, change);
    QFETCH(int, limits);
    JiraSite *site = m_sandbox->site(m_sandbox->cloudId());
    const QString key = QStringLiteral("HBR-2");
    const auto transitions = runTask(m_client->request<JiraTransitionsResponse>(JiraEndpoint::transitions(key)));
    QVERIFY(!transitions.error);
    const QString statusBefore = site->issueJson(key)[QStringLiteral("fields")][QStringLiteral("status")][QStringLiteral("id")].toString();
    QString target;
    for (const JiraTransition &transition : transitions.value->transitions) {
        if (transition.to.id != statusBefore)
            target = transition.id;
    }
    const QStringList rankBefore = site->rankedKeys(QStringLiteral("HBR"));
    const QString first = rankBefore.first();
    const int attachmentsBefore = site->issueJson(key)[QStringLiteral("fields")][QStringLiteral("attachment")].toArray().size();

    QByteArray method = "PUT";
    QString path;
    QTemporaryFile file;
    std::function<QCoro::Task<void>()> send;
    std::function<bool()> made;
    if (change == QLatin1String("transition")) {
        method = "POST";
        path = apiPath(QStringLiteral("issue/HBR-2/transitions"));
        send = [&] {
            return m_client->requestNoContent(JiraEndpoint::doTransition(key),
                                              JiraAPIClient::jsonBody(QJsonObject{{"transition", QJsonObject{{"id", target}}}}));
        };
        made = [&] { return site->issueJson(key)[QStringLiteral("fields")][QStringLiteral("status")][QStringLiteral("id")].toString() != statusBefore; };
    } else if (change == QLatin1String("edit")) {
        path = apiPath(QStringLiteral("issue/HBR-2"));
        send = [&] {
            return m_client->requestNoContent(JiraEndpoint::editIssue(key),
                                              JiraAPIClient::jsonBody(QJsonObject{{"fields", QJsonObject{{"summary", "Waited out"}}}}));
        };
        made = [&] { return site->issueJson(key)[QStringLiteral("fields")][QStringLiteral("summary")].toString() == QLatin1String("Waited out"); };
    } else if (change == QLatin1String("rank")) {
        path = QStringLiteral("/ex/jira/") + m_sandbox->cloudId() + QStringLiteral("/rest/agile/1.0/issue/rank");
        send = [&]() -> QCoro::Task<void> {
            auto ranking = m_client->requestOnce<EmptyResponse>(
                JiraEndpoint::rankIssues(),
                JiraAPIClient::jsonBody(QJsonObject{{"issues", QJsonArray{key}}, {"rankBeforeIssue", first}}));
            co_await std::move(ranking);
        };
        made = [&] { return site->rankedKeys(QStringLiteral("HBR")).first() == key; };
    } else if (change == QLatin1String("upload")) {
        method = "POST";
        path = apiPath(QStringLiteral("issue/HBR-2/attachments"));
        send = [&]() -> QCoro::Task<void> {
            auto uploading = m_client->uploadAttachment(key, QStringLiteral("waited.txt"), QByteArray("waited\n"));
            co_await std::move(uploading);
        };
        made = [&] { return site->issueJson(key)[QStringLiteral("fields")][QStringLiteral("attachment")].toArray().size() == attachmentsBefore + 1; };
    } else if (change == QLatin1String("upload from disk")) {
        // The body is read from the file as it goes, for each send anew.
        QVERIFY(file.open());
        file.write("waited on disk\n");
        file.close();
        method = "POST";
        path = apiPath(QStringLiteral("issue/HBR-2/attachments"));
        send = [&]() -> QCoro::Task<void> {
            auto uploading = m_client->uploadAttachment(key, QStringLiteral("waited.txt"), UploadSource::file(file.fileName()));
            co_await std::move(uploading);
        };
        made = [&] { return site->issueJson(key)[QStringLiteral("fields")][QStringLiteral("attachment")].toArray().size() == attachmentsBefore + 1; };
    } else {
        method = "DELETE";
        path = apiPath(QStringLiteral("issue/HBR-2"));
        send = [&] { return m_client->requestNoContent(JiraEndpoint::deleteIssue(key)); };
        made = [&] { return site->issueJson(key).isEmpty(); };
    }
    QVERIFY(first != key);
    const std::optional<SandboxFault> parsed = SandboxFault::parse(
        QString::fromLatin1(method) + u' ' + path + QStringLiteral("=retry-after=7*") + QString::number(limits), nullptr);
    QVERIFY(parsed);
    m_sandbox->addFault(*parsed);
    m_sandbox->clearRequestLog();

    const auto outcome = runTask(send());
    QVERIFY(outcome.finished);
    QCOMPARE(requestsTo(path).size(), 2);
    QCOMPARE(m_pauses, QList<qint64>{7000});
    QCOMPARE(made(), limits == 1);
    if (limits == 1) {
        QVERIFY(!outcome.error);
    } else {
        const std::optional<APIError> error = outcome.errorAs<APIError>();
        QVERIFY(error);
        QCOMPARE(error->kind(), APIError::Kind::RateLimited);
    }
}

// Retry-After as an HTTP date: the change waits until then.
void tst_JiraAPIClient::rateLimitedChangeWaitsUntilTheDate()
{
    const QString path = apiPath(QStringLiteral("issue/HBR-3"));
    ScriptedReply limited = ScriptedReply::empty(429);
    const QDateTime then = QDateTime::currentDateTimeUtc().addSecs(40);
    limited.addHeader("Retry-After", QLocale::c().toString(then, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1());
    m_sandbox->scriptReply("PUT", path, limited);
    const auto outcome = runTask(m_client->requestNoContent(
        JiraEndpoint::editIssue(QStringLiteral("HBR-3")),
        JiraAPIClient::jsonBody(QJsonObject{{"fields", QJsonObject{{"summary", "Waited until then"}}}})));
    QVERIFY(!outcome.error);
    QCOMPARE(requestsTo(path).size(), 2);
    QCOMPARE(m_pauses.size(), 1);
    // Whole seconds in the header, and a moment gone by since it was written.
    QVERIFY2(m_pauses.at(0) > 37000 && m_pauses.at(0) <= 40000, qPrintable(QString::number(m_pauses.at(0))));
}

void tst_JiraAPIClient::uploadBytesAndHeaders()
{
    const QString path = apiPath(QStringLiteral("issue/ABC-1/attachments"));
    const QJsonArray created{QJsonObject{{QStringLiteral("id"), QStringLiteral("10001")},
                                         {QStringLiteral("filename"), QStringLiteral("report.pdf")},
                                         {QStringLiteral("mimeType"), QStringLiteral("application/pdf")},
                                         {QStringLiteral("size"), 12}}};
    m_sandbox->scriptReply("POST", path, ScriptedReply::json(created));
    m_sandbox->scriptReply("POST", path, ScriptedReply::json(created));
    const QByteArray data("%PDF-1.4\r\n\x00\xff", 12);

    const auto outcome = runTask(m_client->uploadAttachment(QStringLiteral("ABC-1"), QStringLiteral("report.pdf"), data,
                                                            QStringLiteral("application/pdf")));
    QVERIFY(!outcome.error);
    QCOMPARE(outcome.value->size(), 1);
    QCOMPARE(outcome.value->first().id, QStringLiteral("10001"));
    QCOMPARE(m_provider->ensureCalls, 1);

    const QList<RecordedRequest> sent = requestsTo(path);
    QCOMPARE(sent.size(), 1);
    const RecordedRequest &upload = sent[0];
    QCOMPARE(upload.method, QByteArray("POST"));
    QCOMPARE(upload.header("Authorization"), "Bearer " + m_provider->token.toUtf8());
    QCOMPARE(upload.header("X-Atlassian-Token"), QByteArray("no-check"));
    QVERIFY(!upload.headers.contains("accept"));
    static const QRegularExpression contentType(QStringLiteral(
        "^multipart/form-data; boundary=(Tavolin-Boundary-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})$"));
    const QRegularExpressionMatch match = contentType.match(QString::fromUtf8(upload.header("Content-Type")));
    QVERIFY2(match.hasMatch(), upload.header("Content-Type").constData());
    const QByteArray boundary = match.captured(1).toUtf8();
    const QByteArray expected = "--" + boundary + "\r\n"
                                + "Content-Disposition: form-data; name=\"file\"; filename=\"report.pdf\"\r\n"
                                + "Content-Type: application/pdf\r\n\r\n" + data + "\r\n--" + boundary + "--\r\n";
    QCOMPARE(upload.body, expected);

    // A second upload has a boundary of its own.
    const auto second = runTask(m_client->uploadAttachment(QStringLiteral("ABC-1"), QStringLiteral("report.pdf"), data,
                                                           QStringLiteral("application/pdf")));
    QVERIFY(!second.error);
    QVERIFY(!requestsTo(path).last().header("Content-Type").contains(boundary));
}

void tst_JiraAPIClient::uploadWithoutTypeAndRefused()
{
    const QString path = apiPath(QStringLiteral("issue/ABC-1/attachments"));
    m_sandbox->scriptReply("POST", path, ScriptedReply::json(QJsonArray{}));
    const auto typed = runTask(m_client->uploadAttachment(QStringLiteral("ABC-1"), QStringLiteral("Photo.JPG"),
                                                          QByteArray("jpg")));
    QVERIFY(!typed.error);
    QVERIFY(requestsTo(path).last().body.contains("\r\nContent-Type: image/jpeg\r\n\r\njpg\r\n"));

    // What Jira refuses comes back as the reply's error, sent once.
    m_sandbox->clearRequestLog();
    m_sandbox->scriptReply("POST", path, ScriptedReply::empty(413));
    const auto tooBig = runTask(m_client->uploadAttachment(QStringLiteral("ABC-1"), QStringLiteral("big.bin"),
                                                           QByteArray(1024, 'x'), QString()));
    const std::optional<APIError> error = tooBig.errorAs<APIError>();
    QVERIFY(error);
    QCOMPARE(error->kind(), APIError::Kind::HttpError);
    QCOMPARE(error->statusCode(), 413);
    QCOMPARE(requestsTo(path).size(), 1);
    QVERIFY(requestsTo(path).last().body.contains("\r\nContent-Type: \r\n\r\n"));
}

void tst_JiraAPIClient::uploadChecks()
{
    auto badKey = runTask(m_client->uploadAttachment(QStringLiteral(".."), QStringLiteral("a.txt"), QByteArray("x")));
    QCOMPARE(badKey.errorAs<APIError>()->message(), QStringLiteral("Invalid request: Invalid URL for attachments endpoint"));
    QCOMPARE(m_provider->ensureCalls, 0);

    m_client->configure(m_sandbox->cloudId(), nullptr);
    auto noProvider = runTask(m_client->uploadAttachment(QStringLiteral("A-1"), QStringLiteral("a.txt"), QByteArray("x")));
    QCOMPARE(noProvider.errorAs<APIError>()->kind(), APIError::Kind::Unauthorized);

    m_client->clearConfiguration();
    auto noCloud = runTask(m_client->uploadAttachment(QStringLiteral("A-1"), QStringLiteral("a.txt"), QByteArray("x")));
    QCOMPARE(noCloud.errorAs<APIError>()->kind(), APIError::Kind::InvalidCloudId);
    QVERIFY(m_sandbox->requestLog().isEmpty());
}

// A file on disk goes up as it is read: the site holds exactly its bytes,
// framed as an upload from memory would be, and the sender hears how much
// has gone, up to the whole body.
void tst_JiraAPIClient::uploadFromDiskStreamsTheFile()
{
    QTemporaryDir folder;
    const qint64 size = 5 * 1000 * 1000 + 7;
    const QString file = writePatternFile(folder, QStringLiteral("recording.mp4"), size);
    QList<QPair<qint64, qint64>> progress;
    const auto uploaded = runTask(m_client->uploadAttachment(
        QStringLiteral("HBR-1"), QStringLiteral("recording.mp4"), UploadSource::file(file), QStringLiteral("video/mp4"),
        [&progress](qint64 sent, qint64 total) { progress.append({sent, total}); }));
    QVERIFY(!uploaded.error);
    const JiraAttachment attachment = uploaded.value->first();
    QCOMPARE(attachment.size, std::optional<qint64>(size));
    QCOMPARE(attachment.mimeType, std::optional<QString>(QStringLiteral("video/mp4")));
    const QByteArray stored = m_sandbox->site(m_sandbox->cloudId())->attachmentBytes(attachment.id);
    QCOMPARE(stored.size(), size);
    QCOMPARE(QCryptographicHash::hash(stored, QCryptographicHash::Sha256), sha256Of(file));

    // The body is the file between the part's head and the closing line.
    const RecordedRequest sent = requestsTo(apiPath(QStringLiteral("issue/HBR-1/attachments"))).last();
    const QByteArray boundary = sent.header("Content-Type").mid(sent.header("Content-Type").indexOf('=') + 1);
    const qint64 framing = QByteArray("--" + boundary + "\r\nContent-Disposition: form-data; name=\"file\"; "
                                      "filename=\"recording.mp4\"\r\nContent-Type: video/mp4\r\n\r\n"
                                      "\r\n--" + boundary + "--\r\n")
                               .size();
    QCOMPARE(sent.header("Content-Length").toLongLong(), size + framing);
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last(), qMakePair(size + framing, size + framing));
    for (qsizetype i = 1; i < progress.size(); ++i)
        QVERIFY(progress.at(i).first >= progress.at(i - 1).first);
}

// An upload over a slow link takes as long as it takes: while its bytes
// move, neither the idle timeout nor the cap on a whole transfer ends it.
void tst_JiraAPIClient::aSlowUploadRunsWhileBytesMove()
{
    QTemporaryDir folder;
    const qint64 size = 3 * 1000 * 1000;
    const QString file = writePatternFile(folder, QStringLiteral("slow.bin"), size);
    m_sandbox->setUploadRate(1000 * 1000); // about 3 s for the file
    m_client->setTimeouts(std::chrono::milliseconds(10000), std::chrono::milliseconds(1000));
    QElapsedTimer clock;
    clock.start();
    const auto uploaded = runTask(m_client->uploadAttachment(QStringLiteral("HBR-1"), QStringLiteral("slow.bin"),
                                                             UploadSource::file(file)));
    QVERIFY2(!uploaded.error, uploaded.errorAs<APIError>() ? qPrintable(uploaded.errorAs<APIError>()->message()) : "");
    QVERIFY(clock.elapsed() > 1000); // it did outlast the cap
    QCOMPARE(m_sandbox->site(m_sandbox->cloudId())->attachmentBytes(uploaded.value->first().id).size(), size);
}

// A site that stops reading the body (and never answers) ends the upload
// after the idle timeout: silence is bounded, however big the file.
void tst_JiraAPIClient::aSilentUploadTimesOut()
{
    QTemporaryDir folder;
    const QString file = writePatternFile(folder, QStringLiteral("stuck.bin"), 200 * 1000);
    ScriptedReply silent;
    silent.neverAnswer = true;
    m_sandbox->scriptReply("POST", apiPath(QStringLiteral("issue/HBR-1/attachments")), silent);
    m_client->setTimeouts(std::chrono::milliseconds(500), std::chrono::milliseconds(60000));
    const auto outcome = runTask(m_client->uploadAttachment(QStringLiteral("HBR-1"), QStringLiteral("stuck.bin"),
                                                            UploadSource::file(file)));
    const std::optional<APIError> error = outcome.errorAs<APIError>();
    QVERIFY(error);
    QVERIFY(error->timedOut());
    // The site read it all: whether it kept the file is not known.
    QCOMPARE(error->kind(), APIError::Kind::OutcomeUnknown);
}

// A file cut short while it goes up: the upload is given up (the site got
// no whole body to act on), and never sent again.
void tst_JiraAPIClient::aFileThatShrinksFailsItsUpload()
{
    QTemporaryDir folder;
    const qint64 size = 4 * 1000 * 1000;
    const QString file = writePatternFile(folder, QStringLiteral("shrinks.bin"), size);
    m_sandbox->setUploadRate(2 * 1000 * 1000);
    bool cut = false;
    const auto outcome = runTask(m_client->uploadAttachment(
        QStringLiteral("HBR-1"), QStringLiteral("shrinks.bin"), UploadSource::file(file), std::nullopt,
        [&](qint64 sent, qint64) {
            if (!cut && sent > 0) {
                cut = true;
                QFile(file).resize(1000);
            }
        }));
    const std::optional<APIError> error = outcome.errorAs<APIError>();
    QVERIFY(error);
    QCOMPARE(error->kind(), APIError::Kind::NetworkError);
    QCOMPARE(error->underlyingDescription(), std::optional<QString>(QStringLiteral("The file got shorter while it was being sent.")));
    QTest::qWait(300); // a resend would arrive within this
    QVERIFY(requestsTo(apiPath(QStringLiteral("issue/HBR-1/attachments"))).size() <= 1);
    QCOMPARE(m_sandbox->site(m_sandbox->cloudId())->issueJson(QStringLiteral("HBR-1"))[QStringLiteral("fields")]
                 [QStringLiteral("attachment")].toArray().size(),
             0);
}

void tst_JiraAPIClient::download()
{
    m_sandbox->addRoute("GET", QStringLiteral("/files/{name}"), [](const SandboxRequest &request) {
        ScriptedReply reply;
        if (request.param(QStringLiteral("name")) == QLatin1String("missing")) {
            reply.status = 404;
        } else if (request.param(QStringLiteral("name")) != QLatin1String("empty")) {
            reply.body = "bytes of " + request.param(QStringLiteral("name")).toUtf8();
        }
        return reply;
    });

    const auto file = runTask(m_client->downloadData(sandboxUrl(QStringLiteral("/files/a.png"))));
    QVERIFY(!file.error);
    QCOMPARE(*file.value, QByteArray("bytes of a.png"));
    const RecordedRequest sent = m_sandbox->requestLog().last();
    QCOMPARE(sent.header("Authorization"), "Bearer " + m_provider->token.toUtf8());
    QVERIFY(!sent.headers.contains("accept"));
    QCOMPARE(m_provider->ensureCalls, 0); // the stored token, no refresh

    const auto empty = runTask(m_client->downloadData(sandboxUrl(QStringLiteral("/files/empty"))));
    QVERIFY(!empty.error);
    QVERIFY(empty.value->isEmpty());

    const auto missing = runTask(m_client->downloadData(sandboxUrl(QStringLiteral("/files/missing"))));
    QCOMPARE(missing.errorAs<APIError>()->kind(), APIError::Kind::NotFound);

    m_client->configure(m_sandbox->cloudId(), nullptr);
    const auto noProvider = runTask(m_client->downloadData(sandboxUrl(QStringLiteral("/files/a.png"))));
    QCOMPARE(noProvider.errorAs<APIError>()->kind(), APIError::Kind::Unauthorized);
}

void tst_JiraAPIClient::uploadThenDownloadThroughTheSite()
{
    // The sandbox's own attachment routes: the upload's reply names the
    // content address on the gateway, which downloads the same bytes.
    const QByteArray data("line one\nline two\n");
    const auto uploaded = runTask(m_client->uploadAttachment(QStringLiteral("HBR-1"), QStringLiteral("notes.txt"), data));
    QVERIFY(!uploaded.error);
    QCOMPARE(uploaded.value->size(), 1);
    const JiraAttachment attachment = uploaded.value->first();
    QCOMPARE(attachment.filename, QStringLiteral("notes.txt"));
    QVERIFY(attachment.content);

    // The gateway redirects to the media host on another port: the bytes
    // arrive through it, and the token stayed on the gateway.
    m_sandbox->clearRequestLog();
    const auto downloaded = runTask(m_client->downloadData(QUrl(*attachment.content)));
    QVERIFY(!downloaded.error);
    QCOMPARE(*downloaded.value, data);
    const QList<RecordedRequest> onGateway = m_sandbox->requestLog();
    QCOMPARE(onGateway.size(), 1);
    QCOMPARE(onGateway.first().header("Authorization"), "Bearer " + m_provider->token.toUtf8());
    const QList<RecordedRequest> onMedia = m_sandbox->mediaHost()->requestLog();
    QCOMPARE(onMedia.size(), 1);
    QVERIFY(!onMedia.first().headers.contains("authorization"));
    QVERIFY(!onMedia.first().rawQuery.contains(m_provider->token.toUtf8()));
}

void tst_JiraAPIClient::downloadRefusesForeignAddresses_data()
{
    QTest::addColumn<QString>("url"); // %1: the sandbox's port
    QTest::newRow("other port") << "http://127.0.0.1:1/files/a";
    QTest::newRow("foreign host") << "http://example.com:%1/files/a";
    QTest::newRow("https elsewhere") << "https://evil.example/files/a";
    QTest::newRow("ftp") << "ftp://127.0.0.1:%1/files/a";
    QTest::newRow("file") << "file:///etc/passwd";
    QTest::newRow("user info") << "http://user:secret@127.0.0.1:%1/files/a";
    QTest::newRow("relative") << "/files/a";
}

void tst_JiraAPIClient::downloadRefusesForeignAddresses()
{
    QFETCH(QString, url);
    const QUrl target(url.contains(QLatin1String("%1")) ? url.arg(m_sandbox->port()) : url);
    const auto outcome = runTask(m_client->downloadData(target));
    const std::optional<APIError> error = outcome.errorAs<APIError>();
    QVERIFY(error);
    QCOMPARE(error->kind(), APIError::Kind::InvalidRequest);
    QCOMPARE(m_provider->tokenCalls, 0);
    QVERIFY(m_sandbox->requestLog().isEmpty());
}

void tst_JiraAPIClient::redirectsNeverTakeTheTokenElsewhere()
{
    SandboxServer elsewhere;
    QVERIFY(elsewhere.start());
    QUrl foreign = elsewhere.baseUrl();
    foreign.setPath(QStringLiteral("/files/stolen"));

    // An API request does not follow a redirect to another origin.
    ScriptedReply away;
    away.status = 302;
    away.addHeader("Location", foreign.toEncoded());
    m_sandbox->scriptReply("GET", apiPath(QStringLiteral("myself")), away);
    const auto api = runTask(m_client->requestOnce<JiraUser>(JiraEndpoint::myself()));
    QVERIFY(api.errorAs<APIError>());
    QVERIFY(elsewhere.requestLog().isEmpty());

    // A download follows a redirect on the gateway with the token; one to
    // another origin (here a loopback port, as a local gateway may send) is
    // followed without it; plain http to any other host is not followed.
    // Anything listening on every IPv4 address sees a connection to 127.0.0.2.
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::AnyIPv4));
    int connections = 0;
    connect(&listener, &QTcpServer::newConnection, this, [&connections] { ++connections; });
    const quint16 listenerPort = listener.serverPort();
    const quint16 elsewherePort = elsewhere.port();
    m_sandbox->addRoute("GET", QStringLiteral("/files/{name}"), [foreign, elsewherePort, listenerPort](const SandboxRequest &request) {
        ScriptedReply reply;
        const QString name = request.param(QStringLiteral("name"));
        reply.status = 302;
        if (name == QLatin1String("moved"))
            reply.addHeader("Location", "/files/target");
        else if (name == QLatin1String("away"))
            reply.addHeader("Location", foreign.toEncoded());
        else if (name == QLatin1String("plain"))
            reply.addHeader("Location", "http://127.0.0.2:" + QByteArray::number(listenerPort) + "/files/x");
        else if (name == QLatin1String("userinfo"))
            reply.addHeader("Location", "http://user:pw@127.0.0.1:" + QByteArray::number(elsewherePort) + "/files/x");
        else if (name == QLatin1String("ftp"))
            reply.addHeader("Location", "ftp://127.0.0.1:" + QByteArray::number(elsewherePort) + "/files/x");
        else
            reply = ScriptedReply{200, {}, "target bytes"};
        return reply;
    });
    const auto moved = runTask(m_client->downloadData(sandboxUrl(QStringLiteral("/files/moved"))));
    QVERIFY(!moved.error);
    QCOMPARE(*moved.value, QByteArray("target bytes"));
    QCOMPARE(m_sandbox->requestLog().last().header("Authorization"), "Bearer " + m_provider->token.toUtf8());

    elsewhere.addRoute("GET", QStringLiteral("/files/stolen"),
                       [](const SandboxRequest &) { return ScriptedReply{200, {}, "elsewhere bytes"}; });
    const auto awayDownload = runTask(m_client->downloadData(sandboxUrl(QStringLiteral("/files/away"))));
    QVERIFY(!awayDownload.error);
    QCOMPARE(*awayDownload.value, QByteArray("elsewhere bytes"));
    QCOMPARE(elsewhere.requestLog().size(), 1);
    QVERIFY(!elsewhere.requestLog().first().headers.contains("authorization"));

    for (const char *refused : {"plain", "userinfo", "ftp"}) {
        const auto outcome = runTask(m_client->downloadData(sandboxUrl(QStringLiteral("/files/") + QLatin1String(refused))));
        QVERIFY2(outcome.errorAs<APIError>(), refused);
        // Refused by rule, which is no failure of the connection.
        QCOMPARE(outcome.errorAs<APIError>()->kind(), APIError::Kind::InvalidRequest);
    }
    QCoreApplication::processEvents();
    QCOMPARE(connections, 0);
    QCOMPARE(elsewhere.requestLog().size(), 1);
}

namespace {
QStringList *capturedLog = nullptr;
void captureMessage(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    capturedLog->append(QString::fromUtf8(context.category ? context.category : "") + QStringLiteral(": ") + message);
}
} // namespace

void tst_JiraAPIClient::tokenNeverLogged()
{
    const QString token = m_provider->token;
    QVERIFY(token.size() >= 16);
    QStringList log;
    capturedLog = &log;
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);

    // A 401 whose body echoes the header, a 500, a decoding failure, an
    // upload, a download, a retry and a success, all with debug output on.
    const QString myself = apiPath(QStringLiteral("myself"));
    m_sandbox->scriptReply("GET", myself,
                           ScriptedReply::json(QJsonObject{{QStringLiteral("errorMessages"),
                                                            QJsonArray{QStringLiteral("Bad token")}}},
                                               401));
    m_sandbox->scriptReply("GET", myself, ScriptedReply::json(QJsonObject{{QStringLiteral("errorMessages"),
                                                                           QJsonArray{QStringLiteral("down")}}},
                                                              500));
    m_sandbox->scriptReply("GET", myself, ScriptedReply{200, {}, "not json"});
    runTask(m_client->request<JiraUser>(JiraEndpoint::myself()));
    runTask(m_client->request<JiraUser>(JiraEndpoint::myself()));
    m_sandbox->scriptReply("POST", apiPath(QStringLiteral("issue/ABC-1/attachments")), ScriptedReply::json(QJsonArray{}));
    runTask(m_client->uploadAttachment(QStringLiteral("ABC-1"), QStringLiteral("a.txt"), QByteArray("x")));
    m_sandbox->addRoute("GET", QStringLiteral("/files/{name}"),
                        [](const SandboxRequest &) { return ScriptedReply{200, {}, "file"}; });
    runTask(m_client->downloadData(sandboxUrl(QStringLiteral("/files/a"))));

    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    capturedLog = nullptr;

    QVERIFY(!log.isEmpty());
    QVERIFY(log.join(QLatin1Char('\n')).contains(QLatin1String("Response status: 401")));
    QVERIFY(log.join(QLatin1Char('\n')).contains(QLatin1String("401 response body")));
    for (const QString &line : std::as_const(log)) {
        QVERIFY2(!line.contains(token), qPrintable(line));
        QVERIFY2(!line.contains(QLatin1String("Bearer"), Qt::CaseInsensitive), qPrintable(line));
    }
}

QTEST_GUILESS_MAIN(tst_JiraAPIClient)
#include "tst_JiraAPIClient.moc"
