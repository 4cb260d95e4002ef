/*
 * Checks two things without any network: that each kind of APIError yields the right text and
 * keeps its data, and that JiraErrorResponse turns a Jira error body into one message. The texts
 * and the bodies are table-driven: a function ending in _data fills rows, and its partner runs
 * once per row and fetches the columns by name. APIErrorMetaType.h is what lets an APIError travel
 * in such a row. The tests share no state, so they can run alone or in any order.
 */
#include "APIErrorMetaType.h"
#include "api/JiraErrorResponse.h"

#include <QTest>

#include <cmath>
#include <limits>

class tst_APIError : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a test with its rows by the _data suffix, so the two names have to change
    // together.
    void messages_data();
    void messages();
    void casesKeepTheirValues();
    void errorBody_data();
    void errorBody();
    void errorBodyWithTwoFieldErrors();
};


void tst_APIError::messages_data()
{
    // Each row streams its values in the order the columns are added here. A plain literal
    // streamed into a row is stored as a QString, which is why the texts need no wrapping.
    QTest::addColumn<APIError>("error");
    QTest::addColumn<QString>("message");

    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("http no message") << APIError::httpError(403, std::nullopt) << "HTTP error 403";
    QTest::newRow("http message") << APIError::httpError(409, QStringLiteral("Conflict")) << "HTTP 409: Conflict";
    // QString() still fills the optional, so the colon and the trailing space stay. Only
    // std::nullopt, as for 403 above, selects the short form.
    QTest::newRow("http empty message") << APIError::httpError(400, QString()) << "HTTP 400: ";
    QTest::newRow("decoding") << APIError::decodingError(QStringLiteral("key \"id\" not found"))
                              << "Failed to decode response: key \"id\" not found";
    QTest::newRow("rate limited") << APIError::rateLimited(std::nullopt) << "Rate limited by Jira API.";
    QTest::newRow("rate limited 30") << APIError::rateLimited(30.0) << "Rate limited. Retry after 30 seconds.";
    // Fractions are cut towards zero, not rounded: 1.5 gives 1, 2.9 gives 2, and -0.5 gives 0
    // without a minus sign.
    QTest::newRow("rate limited 1.5") << APIError::rateLimited(1.5) << "Rate limited. Retry after 1 seconds.";
    QTest::newRow("rate limited 2.9") << APIError::rateLimited(2.9) << "Rate limited. Retry after 2 seconds.";
    QTest::newRow("rate limited -0.5") << APIError::rateLimited(-0.5) << "Rate limited. Retry after 0 seconds.";
    QTest::newRow("rate limited -7") << APIError::rateLimited(-7.0) << "Rate limited. Retry after -7 seconds.";
    // A wait that has no 64-bit integer value falls back to the text without a number. Converting
    // such a double to an integer would be undefined behaviour.
    QTest::newRow("rate limited inf") << APIError::rateLimited(inf) << "Rate limited by Jira API.";
    QTest::newRow("rate limited -inf") << APIError::rateLimited(-inf) << "Rate limited by Jira API.";
    QTest::newRow("rate limited nan") << APIError::rateLimited(nan) << "Rate limited by Jira API.";
    QTest::newRow("rate limited 1e19") << APIError::rateLimited(1e19) << "Rate limited by Jira API.";
    // The limits are not symmetric. 2^63 is one more than the largest signed 64-bit value and must
    // be turned away, while -2^63 is the smallest one and still prints. A check against the
    // largest value converted to double would let 2^63 through, because that conversion rounds up
    // to it.
    QTest::newRow("rate limited 2^63") << APIError::rateLimited(9223372036854775808.0) << "Rate limited by Jira API.";
    QTest::newRow("rate limited -2^63") << APIError::rateLimited(-9223372036854775808.0)
                                        << "Rate limited. Retry after -9223372036854775808 seconds.";
    QTest::newRow("token refresh") << APIError::tokenRefreshFailed() << "Failed to refresh authentication token.";
    QTest::newRow("token refresh with error") << APIError::tokenRefreshFailed(QStringLiteral("boom"))
                                              << "Failed to refresh token: boom";
    // The text names the issue but not the status id "31"; casesKeepTheirValues reads that id back
    // through its accessor.
    QTest::newRow("no transition") << APIError::noValidTransition(QStringLiteral("ABC-1"), QStringLiteral("31"))
                                   << "No valid transition available for ABC-1 to the target status.";
    QTest::newRow("invalid request") << APIError::invalidRequest(QStringLiteral("Invalid response type"))
                                     << "Invalid request: Invalid response type";
    QTest::newRow("network") << APIError::networkError(QStringLiteral("Connection refused"))
                             << "Network error: Connection refused";
    // Unlike the network row above, the reason passed in does not show up in the text.
    QTest::newRow("outcome unknown") << APIError::outcomeUnknown(QStringLiteral("Remote host closed the connection"))
                                     << "The server did not confirm the change, so it may or may not have been made.";
    QTest::newRow("not found") << APIError::notFound(QStringLiteral("ABC-12")) << "ABC-12 not found.";
    QTest::newRow("server no message") << APIError::serverError(502, std::nullopt) << "Server error (502)";
    QTest::newRow("server message") << APIError::serverError(502, QStringLiteral("Bad gateway"))
                                    << "Server error (502): Bad gateway";
    QTest::newRow("unauthorized") << APIError::unauthorized() << "Authentication failed. Please log in again.";
    QTest::newRow("cloud id") << APIError::invalidCloudId() << "Invalid or missing Jira Cloud ID.";
}

void tst_APIError::messages()
{
    QFETCH(APIError, error);
    QFETCH(QString, message);
    QCOMPARE(error.message(), message);
    // what() hands out bytes, so they are decoded as UTF-8 before they are compared with the same
    // expected text.
    QCOMPARE(QString::fromUtf8(error.what()), message);
    // Code that holds it only as the app's error base still shows the same text.
    const UserFacingError &base = error;
    QCOMPARE(base.message(), message);
}

// Covers what callers branch on rather than what users read: kind, status code, wait, target
// status, and whether a request can have reached the server.
void tst_APIError::casesKeepTheirValues()
{
    const APIError http = APIError::httpError(413, std::nullopt);
    QCOMPARE(http.kind(), APIError::Kind::HttpError);
    QCOMPARE(http.statusCode(), 413);
    QVERIFY(!http.serverMessage());

    // The negative wait comes back as given; the accessor neither clamps nor drops it.
    const APIError limited = APIError::rateLimited(-3.0);
    QCOMPARE(limited.kind(), APIError::Kind::RateLimited);
    QCOMPARE(limited.retryAfter(), std::optional<double>(-3.0));

    const APIError transition = APIError::noValidTransition(QStringLiteral("A-1"), QStringLiteral("5"));
    QCOMPARE(transition.targetStatusId(), QStringLiteral("5"));

    // A refused connection never carried the request. A connection closed by the other side, a
    // timeout or a 503 may all come after the server has received it, so those answer false.
    QVERIFY(APIError::networkError(QString(), QNetworkReply::ConnectionRefusedError).failedBeforeSending());
    QVERIFY(!APIError::networkError(QString(), QNetworkReply::RemoteHostClosedError).failedBeforeSending());
    QVERIFY(!APIError::networkError(QString(), QNetworkReply::TimeoutError, true).failedBeforeSending());
    QVERIFY(!APIError::serverError(503, std::nullopt).failedBeforeSending());
    // Not a byte of the body left the client, whatever ended the transfer.
    QVERIFY(APIError::networkError(QString(), QNetworkReply::ContentReSendError, false, true).failedBeforeSending());
    // Same network code and third argument as the timeout that answered false above. Only the
    // fourth argument differs, and it outweighs the code.
    QVERIFY(APIError::networkError(QString(), QNetworkReply::TimeoutError, true, true).failedBeforeSending());
    const APIError unknown = APIError::outcomeUnknown(QString(), QNetworkReply::RemoteHostClosedError);
    QVERIFY(!unknown.failedBeforeSending());
    QVERIFY(APIError::isOutcomeUnknown(unknown));
    // The same question can be put to a caught exception_ptr. An ordinary network error must
    // answer false there, and so must a null pointer, which may not be rethrown.
    QVERIFY(APIError::isOutcomeUnknown(std::make_exception_ptr(unknown)));
    QVERIFY(!APIError::isOutcomeUnknown(std::make_exception_ptr(APIError::networkError(QString()))));
    QVERIFY(!APIError::isOutcomeUnknown(std::exception_ptr()));
}

void tst_APIError::errorBody_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("decodes");
    // The null and the empty string differ here: errorBody reads null as "the response offers no
    // message".
    QTest::addColumn<QString>("message"); // null: no message

    // List entries come before field values, joined with ". ", and the field's name is left out.
    QTest::newRow("messages and field errors")
        << QByteArray(R"({"errorMessages":["A"],"errors":{"summary":"B"}})") << true << QStringLiteral("A. B");
    // "First." plus the separator ". " plus " second " gives two stops and two spaces, so the
    // parts are joined untouched.
    QTest::newRow("two messages, no trimming, doubled stop")
        << QByteArray(R"({"errorMessages":["First.", " second "]})") << true << QStringLiteral("First..  second ");
    QTest::newRow("empty list and map") << QByteArray(R"({"errorMessages":[],"errors":{}})") << true << QString();
    QTest::newRow("empty object") << QByteArray("{}") << true << QString();
    // A null list counts as a missing one, while a value of the wrong type, as in the rows further
    // down, makes the whole body fail to decode.
    QTest::newRow("null messages") << QByteArray(R"({"errorMessages":null,"errors":{"f":"bad"}})") << true
                                   << QStringLiteral("bad");
    QTest::newRow("other keys ignored") << QByteArray(R"({"status":400,"errorMessages":["x"]})") << true
                                        << QStringLiteral("x");
    QTest::newRow("messages is a string") << QByteArray(R"({"errorMessages":"x"})") << false << QString();
    QTest::newRow("number in list") << QByteArray(R"({"errorMessages":[1]})") << false << QString();
    QTest::newRow("object as map value") << QByteArray(R"({"errors":{"f":{"a":1}}})") << false << QString();
    QTest::newRow("array body") << QByteArray("[]") << false << QString();
    QTest::newRow("html") << QByteArray("<html><body>Bad gateway</body></html>") << false << QString();
    QTest::newRow("empty body") << QByteArray() << false << QString();
}

void tst_APIError::errorBody()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, decodes);
    QFETCH(QString, message);
    const std::optional<JiraErrorResponse> response = JiraErrorResponse::decode(body);
    QCOMPARE(response.has_value(), decodes);
    // Rows that must not decode end here, after the comparison above has confirmed it, so their
    // message column is not looked at.
    if (!response)
        return;
    const std::optional<QString> combined = response->message();
    QCOMPARE(combined.has_value(), !message.isNull());
    if (combined)
        QCOMPARE(*combined, message);
}

// Either order passes, so the test does not depend on how the field errors are iterated. It sits
// outside the table because a row holds just one expected text.
void tst_APIError::errorBodyWithTwoFieldErrors()
{
    const auto response = JiraErrorResponse::decode(R"({"errors":{"b":"Second","a":"First"}})");
    QVERIFY(response);
    // A missing message becomes an empty string, which fails the check below and avoids reading an
    // empty optional.
    const QString message = response->message().value_or(QString());
    QVERIFY2(message == QLatin1String("First. Second") || message == QLatin1String("Second. First"),
             qPrintable(message));
}

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(tst_APIError)
#include "tst_APIError.moc"
