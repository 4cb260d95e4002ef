/*
 * Sends real requests from a JiraAPIClient to the sandbox with an expired token and checks the
 * course of events after the 401. The provider notes each question and answers as the row says.
 * The test then compares three things: the tokens seen in the server's log, the questions the
 * provider noted, and the error the request ended with. Server, provider and client are built anew
 * for each row, so logs and tokens do not carry over.
 */
#include "ClientTestHelpers.h"

#include "api/JiraAPIClient.h"
#include "model/JiraUser.h"

#include "SandboxServer.h"

#include <QTest>

#include <memory>

namespace {

// How the provider answers a refused token.
enum class TokenAnswer { Renewed, ExpiredAgain, None, SignInFails, ApiFails };

// A provider whose tokens the sandbox knows, and which says what it was
// asked after a 401: "<token name>:<renewedBefore>".
class RenewingTokenProvider : public FakeTokenProvider
{
public:
    TokenAnswer answer = TokenAnswer::Renewed;
    QMap<QString, QString> names; // token -> its name in `asked`
    QString renewed;
    QString expiredAgain;
    QStringList asked;

    // The question is noted before the answer is chosen, so an answer that throws still leaves its
    // entry in `asked`.
    QCoro::Task<std::optional<QString>> tokenAfterRejection(QString rejectedToken, bool renewedBefore) override
    {
        asked.append(names.value(rejectedToken, QStringLiteral("?")) + u':'
                     + (renewedBefore ? QStringLiteral("true") : QStringLiteral("false")));
        switch (answer) {
        case TokenAnswer::Renewed:
            co_return QString(renewed);
        case TokenAnswer::ExpiredAgain:
            // The current question is already in `asked`: at the first the size is 1 and the
            // second expired token goes out, from the next on the valid one.
            co_return QString(asked.size() == 1 ? expiredAgain : renewed);
        case TokenAnswer::None:
            co_return std::nullopt;
        case TokenAnswer::SignInFails:
            // This error reaches the caller as TokenRefreshFailed, whereas the APIError of the
            // next case keeps its own kind.
            throw UserFacingError(QStringLiteral("The sign-in service is down."));
        case TokenAnswer::ApiFails:
            throw APIError::serverError(503, QStringLiteral("Token service unavailable"));
        }
        // Reached only by a value outside the enumerators, as each case above returns or throws.
        co_return std::nullopt;
    }
};

} // namespace

// Lets test data hold the enum in a QVariant. The macro has to stand outside the namespace.
Q_DECLARE_METATYPE(TokenAnswer)

// The client's token renewal against the sandbox, whose expired tokens get
// a real 401: what the token provider is asked after one, and what the
// request is sent again with.
class tst_TokenRenewal : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_sandbox = std::make_unique<SandboxServer>();
        QVERIFY(m_sandbox->start());
        ServerConfiguration configuration;
        configuration.gatewayBaseUrl = m_sandbox->baseUrl();
        m_client = std::make_unique<JiraAPIClient>(configuration);
        m_provider = std::make_unique<RenewingTokenProvider>();
        // A lifetime of -1 gives a token that has already expired, so the first send is refused.
        m_provider->token = m_sandbox->issueAccessToken(-1);
        m_provider->expiredAgain = m_sandbox->issueAccessToken(-1);
        m_provider->renewed = m_sandbox->issueAccessToken();
        // Filled only once the tokens are issued, since the tokens themselves are the keys.
        m_provider->names = {{m_provider->token, "old"},
                             {m_provider->expiredAgain, "old2"},
                             {m_provider->renewed, "new"}};
        // The client gets a plain pointer; the test keeps ownership of the provider.
        m_client->configure(m_sandbox->cloudId(), m_provider.get());
        // Pauses end at once, so the resends cost the test no waiting time.
        m_client->setPauseFunction([](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; });
    }

    // The client goes first because it was given a pointer to the provider.
    void cleanup()
    {
        m_client.reset();
        m_provider.reset();
        m_sandbox.reset();
    }

    void afterARefusedToken_data()
    {
        QTest::addColumn<bool>("change");
        QTest::addColumn<TokenAnswer>("answer");
        // Each send's token by name.
        QTest::addColumn<QStringList>("sentWith");
        QTest::addColumn<QStringList>("asked");
        // The kind of the error, or -1 for none.
        QTest::addColumn<int>("failure");

        // Reads and changes behave alike as long as only one token is refused; the two rows after
        // the loop show where they part.
        for (const bool change : {false, true}) {
            const char *what = change ? "change" : "read";
            QTest::addRow("%s, renewed", what)
                << change << TokenAnswer::Renewed << QStringList{"old", "new"} << QStringList{"old:false"}
                << -1;
            QTest::addRow("%s, no token to resend with", what)
                << change << TokenAnswer::None << QStringList{"old"} << QStringList{"old:false"}
                << int(APIError::Kind::Unauthorized);
            QTest::addRow("%s, the sign-in service fails", what)
                << change << TokenAnswer::SignInFails << QStringList{"old"} << QStringList{"old:false"}
                << int(APIError::Kind::TokenRefreshFailed);
            QTest::addRow("%s, the provider's API error passes through", what)
                << change << TokenAnswer::ApiFails << QStringList{"old"} << QStringList{"old:false"}
                << int(APIError::Kind::ServerError);
        }
        // A read asks again, saying it was renewed before; a change is not
        // sent a third time: the provider hears the session is over.
        QTest::newRow("read, renewed token refused too")
            << false << TokenAnswer::ExpiredAgain << QStringList{"old", "old2", "new"}
            << QStringList{"old:false", "old2:true"} << -1;
        // The provider does offer the valid token at the second question, yet "new" is missing
        // from the sends and the request ends as Unauthorized.
        QTest::newRow("change, renewed token refused too")
            << true << TokenAnswer::ExpiredAgain << QStringList{"old", "old2"} << QStringList{"old:false", "old2:true"}
            << int(APIError::Kind::Unauthorized);
    }

    void afterARefusedToken()
    {
        QFETCH(bool, change);
        QFETCH(TokenAnswer, answer);
        QFETCH(QStringList, sentWith);
        QFETCH(QStringList, asked);
        QFETCH(int, failure);
        m_provider->answer = answer;
        const QString key = QStringLiteral("HBR-1");
        // Only sends to this path are counted below, so other requests of the client would not
        // disturb the comparison.
        const QString path = QStringLiteral("/ex/jira/") + m_sandbox->cloudId()
                             + (change ? QStringLiteral("/rest/api/3/issue/HBR-1") : QStringLiteral("/rest/api/3/myself"));
        m_sandbox->clearRequestLog();

        // Stays null when the request succeeds. The two branches have outcomes of different types,
        // so only the error is carried out of them.
        std::exception_ptr error;
        if (change) {
            const auto outcome = runTask(m_client->requestNoContent(
                JiraEndpoint::editIssue(key),
                JiraAPIClient::jsonBody(QJsonObject{{"fields", QJsonObject{{"summary", "Renamed once"}}}})));
            QVERIFY(outcome.finished);
            error = outcome.error;
        } else {
            const auto outcome = runTask(m_client->request<JiraUser>(JiraEndpoint::myself()));
            QVERIFY(outcome.finished);
            error = outcome.error;
        }

        QStringList sent;
        for (const RecordedRequest &request : m_sandbox->requestLog()) {
            // mid(7) cuts off "Bearer ". A token without a name shows up as "?" and fails the
            // comparison instead of being left out.
            if (request.path == path)
                sent.append(m_provider->names.value(QString::fromUtf8(request.header("Authorization").mid(7)), "?"));
        }
        QCOMPARE(sent, sentWith);
        QCOMPARE(m_provider->asked, asked);
        if (failure < 0) {
            QVERIFY(!error);
            return;
        }
        // Only borrows errorAs() to look into the exception; the int has no meaning.
        TaskOutcome<int> failed;
        failed.error = error;
        const std::optional<APIError> apiError = failed.errorAs<APIError>();
        // An exception of another type gives an empty optional and fails here, before the kind is
        // read.
        QVERIFY(apiError);
        QCOMPARE(int(apiError->kind()), failure);
    }

private:
    // Members are destroyed in reverse order, which is the same order as in cleanup(): client,
    // provider, sandbox.
    std::unique_ptr<SandboxServer> m_sandbox;
    std::unique_ptr<RenewingTokenProvider> m_provider;
    std::unique_ptr<JiraAPIClient> m_client;
};

QTEST_GUILESS_MAIN(tst_TokenRenewal)
#include "tst_TokenRenewal.moc"
