#include "api/JiraAPIClient.h"
#include "api/MultipartFormData.h"
#include "api/RetryAfter.h"
#include "APIErrorMetaType.h"

#include <QTest>

#include <cmath>
#include <limits>

// The client's pure rules: Retry-After reading (seconds or an HTTP date), the retry schedule, pause
// bounds, MIME types, the multipart body and where a bearer token may go.
class tst_JiraAPIClientRules : public QObject
{
    Q_OBJECT

private slots:
    void retryAfter_data();
    void retryAfter();
    void retrySchedule_data();
    void retrySchedule();
    void pauseBounds_data();
    void pauseBounds();
    void multipartBytes();
    void multipartEdgeCases_data();
    void multipartEdgeCases();
    void boundaries();
    void tokenDestinations_data();
    void tokenDestinations();
};


void tst_JiraAPIClientRules::retryAfter_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<bool>("parses");
    QTest::addColumn<double>("seconds");

    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("integer") << QByteArray("30") << true << 30.0;
    QTest::newRow("fraction") << QByteArray("1.5") << true << 1.5;
    QTest::newRow("zero") << QByteArray("0") << true << 0.0;
    QTest::newRow("negative") << QByteArray("-4") << true << -4.0;
    QTest::newRow("plus sign") << QByteArray("+2") << true << 2.0;
    QTest::newRow("exponent") << QByteArray("1e2") << true << 100.0;
    QTest::newRow("leading dot") << QByteArray(".5") << true << 0.5;
    QTest::newRow("hex float") << QByteArray("0x1p3") << true << 8.0;
    QTest::newRow("infinity") << QByteArray("inf") << true << inf;
    QTest::newRow("Infinity word") << QByteArray("Infinity") << true << inf;
    QTest::newRow("overflow") << QByteArray("1e400") << true << inf;
    QTest::newRow("underflow") << QByteArray("1e-400") << true << 0.0;
    QTest::newRow("leading blank") << QByteArray(" 30") << false << 0.0;
    QTest::newRow("trailing blank") << QByteArray("30 ") << false << 0.0;
    QTest::newRow("empty") << QByteArray() << false << 0.0;
    // Dates, against a clock at Wed, 21 Oct 2015 07:28:00 GMT.
    QTest::newRow("date, in 90 s") << QByteArray("Wed, 21 Oct 2015 07:29:30 GMT") << true << 90.0;
    QTest::newRow("date, the next day") << QByteArray("Thu, 22 Oct 2015 07:28:00 GMT") << true << 86400.0;
    QTest::newRow("date, now") << QByteArray("Wed, 21 Oct 2015 07:28:00 GMT") << true << 0.0;
    QTest::newRow("date, past") << QByteArray("Tue, 20 Oct 2015 07:28:00 GMT") << true << 0.0;
    QTest::newRow("RFC 850 date") << QByteArray("Wednesday, 21-Oct-15 07:28:30 GMT") << true << 30.0;
    QTest::newRow("RFC 850 date, last century") << QByteArray("Friday, 21-Oct-66 07:28:30 GMT") << true << 0.0;
    QTest::newRow("asctime date") << QByteArray("Wed Oct 21 07:30:00 2015") << true << 120.0;
    QTest::newRow("asctime date, one-digit day") << QByteArray("Sun Nov  1 07:28:00 2015") << true << 11.0 * 86400;
    QTest::newRow("date, no such day") << QByteArray("Wed, 31 Feb 2016 07:28:00 GMT") << false << 0.0;
    QTest::newRow("date, not GMT") << QByteArray("Wed, 21 Oct 2015 07:29:30 CET") << false << 0.0;
    QTest::newRow("date, lower case") << QByteArray("wed, 21 oct 2015 07:29:30 gmt") << false << 0.0;
    QTest::newRow("date with a blank after it") << QByteArray("Wed, 21 Oct 2015 07:29:30 GMT ") << false << 0.0;
    QTest::newRow("comma decimal") << QByteArray("1,5") << false << 0.0;
    QTest::newRow("two signs") << QByteArray("+-3") << false << 0.0;
    QTest::newRow("unit") << QByteArray("30s") << false << 0.0;
    QTest::newRow("bare hex prefix") << QByteArray("0x") << false << 0.0;
}

void tst_JiraAPIClientRules::retryAfter()
{
    QFETCH(QByteArray, header);
    QFETCH(bool, parses);
    QFETCH(double, seconds);
    const QDateTime now(QDate(2015, 10, 21), QTime(7, 28), Qt::UTC);
    const std::optional<double> value = RetryAfter::seconds(header, now);
    QCOMPARE(value.has_value(), parses);
    if (value)
        QCOMPARE(*value, seconds);
}

void tst_JiraAPIClientRules::retrySchedule_data()
{
    QTest::addColumn<APIError>("error");
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QList<double>>("delays"); // for attempts 0, 1, 2; empty: not retried

    const QList<double> never;
    const QByteArray get("GET"), post("POST"), put("PUT");
    QTest::newRow("server error") << APIError::serverError(503, std::nullopt) << get << QList<double>{1, 2, 3};
    QTest::newRow("network error") << APIError::networkError(QStringLiteral("x"), QNetworkReply::RemoteHostClosedError)
                                   << get << QList<double>{1, 2, 3};
    QTest::newRow("rate limited") << APIError::rateLimited(std::nullopt) << get << QList<double>{2, 4, 6};
    QTest::newRow("rate limited 30") << APIError::rateLimited(30.0) << get << QList<double>{30, 30, 30};
    QTest::newRow("rate limited -5") << APIError::rateLimited(-5.0) << get << QList<double>{-5, -5, -5};
    QTest::newRow("rate limited nan") << APIError::rateLimited(std::nan("")) << get << QList<double>{2, 4, 6};
    QTest::newRow("unauthorized") << APIError::unauthorized() << get << QList<double>{1, 1, 1};
    QTest::newRow("token refresh") << APIError::tokenRefreshFailed() << get << QList<double>{1, 1, 1};
    QTest::newRow("http error") << APIError::httpError(400, std::nullopt) << get << never;
    QTest::newRow("decoding") << APIError::decodingError(QStringLiteral("x")) << get << never;
    QTest::newRow("not found") << APIError::notFound(QStringLiteral("x")) << get << never;
    QTest::newRow("invalid request") << APIError::invalidRequest(QStringLiteral("x")) << get << never;
    QTest::newRow("invalid cloud id") << APIError::invalidCloudId() << get << never;
    QTest::newRow("no transition") << APIError::noValidTransition(QString(), QString()) << get << never;
    QTest::newRow("archive PUT server error") << APIError::serverError(500, std::nullopt) << put
                                              << QList<double>{1, 2, 3};
    QTest::newRow("POST server error") << APIError::serverError(503, std::nullopt) << post << never;
    QTest::newRow("POST dropped") << APIError::networkError(QStringLiteral("x"), QNetworkReply::RemoteHostClosedError)
                                  << post << never;
    QTest::newRow("POST timed out") << APIError::networkError(QStringLiteral("x"), QNetworkReply::TimeoutError, true)
                                    << post << never;
    QTest::newRow("POST refused") << APIError::networkError(QStringLiteral("x"), QNetworkReply::ConnectionRefusedError)
                                  << post << QList<double>{1, 2, 3};
    QTest::newRow("POST cut before its body left")
        << APIError::networkError(QStringLiteral("x"), QNetworkReply::ContentReSendError, false, true) << post
        << QList<double>{1, 2, 3};
    QTest::newRow("POST timed out before its body left")
        << APIError::networkError(QStringLiteral("x"), QNetworkReply::TimeoutError, true, true) << post
        << QList<double>{1, 2, 3};
    QTest::newRow("POST outcome unknown") << APIError::outcomeUnknown(QStringLiteral("x")) << post << never;
    QTest::newRow("PATCH dropped") << APIError::networkError(QStringLiteral("x"), QNetworkReply::RemoteHostClosedError)
                                   << QByteArray("PATCH") << never;
    QTest::newRow("POST rate limited") << APIError::rateLimited(std::nullopt) << post << QList<double>{2, 4, 6};
    QTest::newRow("POST unauthorized") << APIError::unauthorized() << post << QList<double>{1, 1, 1};
}

void tst_JiraAPIClientRules::retrySchedule()
{
    QFETCH(APIError, error);
    QFETCH(QByteArray, verb);
    QFETCH(QList<double>, delays);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::optional<double> delay = JiraAPIClient::retryDelaySeconds(error, attempt, verb);
        if (delays.isEmpty())
            QVERIFY2(!delay, qPrintable(QStringLiteral("attempt %1").arg(attempt)));
        else
            QCOMPARE(delay, std::optional<double>(delays[attempt]));
    }
    // The fourth send is the last, whatever failed.
    QVERIFY(!JiraAPIClient::retryDelaySeconds(error, 3, verb));
}

void tst_JiraAPIClientRules::pauseBounds_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<qint64>("milliseconds");
    QTest::newRow("whole") << 2.0 << qint64(2000);
    QTest::newRow("fraction") << 1.5 << qint64(1500);
    QTest::newRow("zero") << 0.0 << qint64(0);
    QTest::newRow("negative") << -10.0 << qint64(0);
    QTest::newRow("nan") << std::nan("") << qint64(0);
    QTest::newRow("at cap") << 120.0 << qint64(120000);
    QTest::newRow("absurd") << 1e300 << qint64(120000);
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << qint64(120000);
}

void tst_JiraAPIClientRules::pauseBounds()
{
    QFETCH(double, seconds);
    QFETCH(qint64, milliseconds);
    QCOMPARE(qint64(JiraAPIClient::boundedPause(seconds).count()), milliseconds);
}

void tst_JiraAPIClientRules::multipartBytes()
{
    MultipartFormData form;
    form.boundary = QStringLiteral("Tavolin-Boundary-0A1B2C3D-0000-4000-8000-00000000ABCD");
    form.parts.append({QStringLiteral("file"), QStringLiteral("report.pdf"), QStringLiteral("application/pdf"),
                       QByteArray("%PDF-1.4\r\n\x00\xff", 12)});
    const QByteArray expected = QByteArray("--Tavolin-Boundary-0A1B2C3D-0000-4000-8000-00000000ABCD\r\n"
                                           "Content-Disposition: form-data; name=\"file\"; filename=\"report.pdf\"\r\n"
                                           "Content-Type: application/pdf\r\n"
                                           "\r\n")
                                + QByteArray("%PDF-1.4\r\n\x00\xff", 12)
                                + QByteArray("\r\n--Tavolin-Boundary-0A1B2C3D-0000-4000-8000-00000000ABCD--\r\n");
    QCOMPARE(form.encode(), expected);
}

void tst_JiraAPIClientRules::multipartEdgeCases_data()
{
    QTest::addColumn<QList<MultipartFormData::Part>>("parts");
    QTest::addColumn<QByteArray>("expected");
    using Part = MultipartFormData::Part;

    QTest::newRow("no parts") << QList<Part>{} << QByteArray("--B--\r\n");
    QTest::newRow("empty type, empty file")
        << QList<Part>{{QStringLiteral("file"), QStringLiteral("e.txt"), QString(), QByteArray()}}
        << QByteArray("--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"e.txt\"\r\n"
                      "Content-Type: \r\n\r\n\r\n--B--\r\n");
    QTest::newRow("plain field without type")
        << QList<Part>{{QStringLiteral("note"), std::nullopt, std::nullopt, QByteArray("hi")}}
        << QByteArray("--B\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\nhi\r\n--B--\r\n");
    QTest::newRow("non-ASCII name as UTF-8")
        << QList<Part>{{QStringLiteral("file"), QStringLiteral("Ä.png"), QStringLiteral("image/png"), QByteArray("x")}}
        << QByteArray("--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"\xC3\x84.png\"\r\n"
                      "Content-Type: image/png\r\n\r\nx\r\n--B--\r\n");
    // A quote, CR or LF in a file name would end the header early or start a
    // new one: they are written as %22, %0D and %0A.
    QTest::newRow("quote and line break in file name")
        << QList<Part>{{QStringLiteral("file"), QStringLiteral("a\"b\r\nX-Evil: 1.txt"), QStringLiteral("text/plain"),
                        QByteArray("x")}}
        << QByteArray("--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a%22b%0D%0AX-Evil: 1.txt\"\r\n"
                      "Content-Type: text/plain\r\n\r\nx\r\n--B--\r\n");
    QTest::newRow("two parts in order")
        << QList<Part>{{QStringLiteral("a"), std::nullopt, std::nullopt, QByteArray("1")},
                       {QStringLiteral("b"), std::nullopt, std::nullopt, QByteArray("2")}}
        << QByteArray("--B\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n"
                      "--B\r\nContent-Disposition: form-data; name=\"b\"\r\n\r\n2\r\n--B--\r\n");
}

void tst_JiraAPIClientRules::multipartEdgeCases()
{
    QFETCH(QList<MultipartFormData::Part>, parts);
    QFETCH(QByteArray, expected);
    MultipartFormData form{QStringLiteral("B"), parts};
    QCOMPARE(form.encode(), expected);
}

void tst_JiraAPIClientRules::boundaries()
{
    const QString first = MultipartFormData::makeBoundary();
    const QString second = MultipartFormData::makeBoundary();
    static const QRegularExpression shape(
        QStringLiteral("^Tavolin-Boundary-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    QVERIFY2(shape.match(first).hasMatch(), qPrintable(first));
    QVERIFY(first != second);
}

void tst_JiraAPIClientRules::tokenDestinations_data()
{
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");

    const QString cloud = QStringLiteral("https://api.atlassian.com");
    const QString local = QStringLiteral("http://127.0.0.1:8123");
    QTest::newRow("gateway https") << cloud << "https://api.atlassian.com/ex/jira/c/rest/api/3/attachment/content/1"
                                   << true;
    QTest::newRow("gateway host any case") << cloud << "https://API.atlassian.com/x" << true;
    QTest::newRow("explicit 443") << cloud << "https://api.atlassian.com:443/x" << true;
    QTest::newRow("gateway over http") << cloud << "http://api.atlassian.com/x" << false;
    QTest::newRow("gateway other port") << cloud << "https://api.atlassian.com:8443/x" << false;
    QTest::newRow("site host") << cloud << "https://example.atlassian.net/rest/api/3/attachment/content/1" << false;
    QTest::newRow("look-alike host") << cloud << "https://api.atlassian.com.evil.example/x" << false;
    QTest::newRow("user info") << cloud << "https://user@api.atlassian.com/x" << false;
    QTest::newRow("loopback while gateway remote") << cloud << "http://127.0.0.1:8123/x" << false;
    QTest::newRow("file") << cloud << "file:///etc/passwd" << false;
    QTest::newRow("relative") << cloud << "/ex/jira/c/x" << false;
    QTest::newRow("local gateway") << local << "http://127.0.0.1:8123/files/a" << true;
    QTest::newRow("local gateway as localhost") << local << "http://localhost:8123/files/a" << true;
    QTest::newRow("local other port") << local << "http://127.0.0.1:9999/files/a" << false;
    QTest::newRow("local foreign host") << local << "http://example.com:8123/files/a" << false;
    QTest::newRow("local ftp") << local << "ftp://127.0.0.1:8123/files/a" << false;
}

void tst_JiraAPIClientRules::tokenDestinations()
{
    QFETCH(QString, gateway);
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    ServerConfiguration configuration;
    configuration.gatewayBaseUrl = QUrl(gateway);
    QCOMPARE(JiraAPIClient::mayCarryToken(QUrl(url), configuration), allowed);
}

QTEST_GUILESS_MAIN(tst_JiraAPIClientRules)
#include "tst_JiraAPIClientRules.moc"
