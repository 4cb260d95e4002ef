#include "support/RecordingAnalytics.h"
#include "support/TaskRunner.h"
#include "SandboxServer.h"
#include "model/JiraUser.h"
#include "services/AttachmentService.h"
#include "services/CommentService.h"
#include "services/IssueService.h"
#include "services/UserService.h"
#include "create/ApiIssueCreator.h"
#include "model/ADFDocument.h"
#include "model/JiraComment.h"
#include "api/JiraAPIClient.h"
#include "core/AnalyticsClient.h"
#include "app/AppSettings.h"
#include "app/AppState.h"
#include "app/PreferencesStore.h"
#include "auth/CloudSiteManager.h"
#include "auth/OAuthManager.h"
#include "auth/TokenStore.h"

#include <QFile>
#include <QJsonObject>
#include <QRegularExpression>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

QStringList s_log;
void captureLog(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (QByteArray(context.category).startsWith("io.tavolin.Tavolin.app-state"))
        s_log.append(message);
}

// The sandbox as both the gateway and the authorization server, with its client.
ServerConfiguration sandboxConfiguration(SandboxServer &sandbox)
{
    ServerConfiguration configuration;
    configuration.gatewayBaseUrl = sandbox.baseUrl();
    configuration.authBaseUrl = sandbox.baseUrl();
    configuration.clientId = sandbox.clientId();
    configuration.clientSecret = sandbox.clientSecret();
    return configuration;
}

// What a finished sign-in leaves in the token folder; without `withSite` the
// session has no site.
void storeSession(const QString &tokenFolder, SandboxServer &sandbox, const QString &accessToken,
                  const QString &refreshToken, qint64 expiresIn, bool withSite = true)
{
    TokenStore writer(tokenFolder);
    writer.saveScopeHash(OAuthManager::scopeString());
    writer.saveTokens(accessToken, refreshToken, expiresIn);
    if (withSite)
        writer.saveSite(sandbox.cloudId(), sandbox.baseUrl().toString());
}

// The app's sign-in over the token file in `tokenFolder`, with its own
// network access and analytics.
struct SignInParts
{
    QNetworkAccessManager network;
    RecordingAnalytics analytics;
    OAuthManager auth;

    SignInParts(const ServerConfiguration &configuration, const QString &tokenFolder)
        : auth(configuration, std::make_unique<TokenStore>(tokenFolder),
               std::make_unique<CloudSiteManager>(&network, configuration.gatewayBaseUrl), &network, &analytics)
    {
    }
};

// The token endpoint's answer to a refresh of "refresh-1".
ScriptedReply refreshedTokens(SandboxServer &sandbox)
{
    return ScriptedReply::json(QJsonObject{{"access_token", sandbox.issueAccessToken()},
                                           {"refresh_token", "refresh-2"},
                                           {"expires_in", 3600},
                                           {"token_type", "Bearer"},
                                           {"scope", OAuthManager::scopeString()}});
}

enum class Stored { Nothing, ValidToken, ExpiringToken, NoCloudId };
enum class TokenServer { NotAsked, Refuses, Unreachable, Refreshes };

} // namespace

Q_DECLARE_METATYPE(Stored)
Q_DECLARE_METATYPE(TokenServer)

class AppStateTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("io.tavolin.Tavolin.app-state.debug=true"));
    }

    // The start-up checks against the sandbox's token endpoint.
    void startupChecks_data()
    {
        QTest::addColumn<Stored>("stored");
        QTest::addColumn<TokenServer>("tokenServer");
        QTest::addColumn<bool>("signedInAfter");
        QTest::addColumn<QString>("startupError");
        QTest::addColumn<bool>("clientConfigured");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("logLine"); // one line the run must log

        const QString expired = QStringLiteral("Session expired. Please log in again.");
        QTest::newRow("signed out") << Stored::Nothing << TokenServer::NotAsked << false << QString() << false
                                    << QStringList() << QString();
        QTest::newRow("valid token") << Stored::ValidToken << TokenServer::NotAsked << true << QString() << true
                                     << QStringList() << QStringLiteral("Token still valid, no refresh needed");
        QTest::newRow("token refreshed") << Stored::ExpiringToken << TokenServer::Refreshes << true << QString() << true
                                         << QStringList() << QStringLiteral("Token refresh successful");
        QTest::newRow("refresh refused") << Stored::ExpiringToken << TokenServer::Refuses << false << expired << true
                                         << QStringList{"signed_out"} << QStringLiteral("Token refresh failed during startup: ");
        QTest::newRow("offline") << Stored::ExpiringToken << TokenServer::Unreachable << true << QString() << true
                                 << QStringList() << QStringLiteral("Token refresh failed during startup: ");
        QTest::newRow("missing cloud id") << Stored::NoCloudId << TokenServer::NotAsked << false << expired << false
                                          << QStringList{"signed_out"} << QStringLiteral("Authenticated but missing cloud ID - logging out");
    }

    void startupChecks()
    {
        QFETCH(Stored, stored);
        QFETCH(TokenServer, tokenServer);
        QFETCH(bool, signedInAfter);
        QFETCH(QString, startupError);
        QFETCH(bool, clientConfigured);
        QFETCH(QStringList, events);
        QFETCH(QString, logLine);

        SandboxServer sandbox;
        QVERIFY(sandbox.start());
        QTemporaryDir dir;
        const QString tokenFolder = dir.filePath(QStringLiteral("data"));

        ServerConfiguration configuration = sandboxConfiguration(sandbox);
        if (tokenServer == TokenServer::Unreachable)
            configuration.authBaseUrl = QUrl(QStringLiteral("http://127.0.0.1:1"));

        const QString accessToken = sandbox.issueAccessToken();
        if (stored != Stored::Nothing)
            storeSession(tokenFolder, sandbox, accessToken, QStringLiteral("refresh-1"),
                         stored == Stored::ExpiringToken ? 100 : 3600, stored != Stored::NoCloudId);
        // TokenServer::Refuses: the sandbox does not know "refresh-1" and
        // refuses it as Cloud does (403 invalid_grant).
        if (tokenServer == TokenServer::Refreshes)
            sandbox.scriptReply("POST", QStringLiteral("/oauth/token"), refreshedTokens(sandbox));

        SignInParts signIn(configuration, tokenFolder);
        OAuthManager &auth = signIn.auth;
        RecordingAnalytics &analytics = signIn.analytics;
        auth.setRefreshPauses(std::chrono::milliseconds(0), std::chrono::milliseconds(0));
        if (stored == Stored::NoCloudId)
            auth.setAuthState(AuthState::authenticated()); // a session that lost its site

        PreferencesStore preferences(dir.filePath(QStringLiteral("preferences.json")));
        AppSettings settings(&preferences);
        AppState state(&auth, &settings, configuration, &analytics);
        sandbox.clearRequestLog();

        s_log.clear();
        QSignalSpy checking(&state, &AppState::checkingSessionChanged);
        const QtMessageHandler previous = qInstallMessageHandler(captureLog);
        await(state.performStartupChecks());
        qInstallMessageHandler(previous);
        // The window shows that the session is being checked while a refresh runs.
        QCOMPARE(checking.count(), stored == Stored::ExpiringToken ? 2 : 0);
        QVERIFY(!state.checkingSession());
        if (stored == Stored::ValidToken)
            QVERIFY(!s_log.contains(QStringLiteral("Token refresh successful")));

        QCOMPARE(auth.authState().kind() == AuthState::Kind::Authenticated, signedInAfter);
        QCOMPARE(state.startupErrorText(), startupError);
        QCOMPARE(state.startupError().has_value(), !startupError.isEmpty());
        QCOMPARE(state.apiClient()->cloudId().has_value(), clientConfigured);
        if (clientConfigured) {
            QCOMPARE(*state.apiClient()->cloudId(), sandbox.cloudId());
            QCOMPARE(state.apiClient()->tokenProvider(), static_cast<TokenProvider *>(&auth));
        }
        QCOMPARE(analytics.events, events);

        int tokenRequests = 0;
        for (const RecordedRequest &request : sandbox.requestLog())
            tokenRequests += request.path == QLatin1String("/oauth/token") ? 1 : 0;
        QCOMPARE(tokenRequests > 0, tokenServer == TokenServer::Refuses || tokenServer == TokenServer::Refreshes);
        if (!signedInAfter)
            QVERIFY(!auth.tokenStore()->load().accessToken.has_value());

        QCOMPARE(s_log.value(0), QStringLiteral("Performing startup checks..."));
        QCOMPARE(s_log.value(s_log.size() - 1), QStringLiteral("Startup checks completed"));
        if (!logLine.isEmpty())
            QVERIFY2(std::any_of(s_log.begin(), s_log.end(), [&](const QString &line) { return line.startsWith(logLine); }),
                     qPrintable(s_log.join(QLatin1Char('\n'))));
    }

    // A 401 that one refresh cannot cure ends the session: the sign-in
    // screen comes back with "Session expired...". One that it cures does not.
    void refusedSessionEnds_data()
    {
        QTest::addColumn<int>("scripted401s"); // on /myself, before the real handler
        QTest::addColumn<bool>("sandboxForgotTokens");
        QTest::addColumn<bool>("signedInAfter");
        QTest::addColumn<int>("myselfRequests");
        QTest::addColumn<int>("tokenRequests");
        QTest::newRow("the server forgot every token") << 0 << true << false << 1 << 1;
        QTest::newRow("one refresh cures it") << 1 << false << true << 2 << 1;
        QTest::newRow("the fresh token is refused too") << 2 << false << false << 2 << 1;
    }

    void refusedSessionEnds()
    {
        QFETCH(int, scripted401s);
        QFETCH(bool, sandboxForgotTokens);
        QFETCH(bool, signedInAfter);
        QFETCH(int, myselfRequests);
        QFETCH(int, tokenRequests);
        SandboxServer sandbox;
        QVERIFY(sandbox.start());
        QTemporaryDir dir;
        const ServerConfiguration configuration = sandboxConfiguration(sandbox);
        const QString tokenFolder = dir.filePath(QStringLiteral("data"));
        storeSession(tokenFolder, sandbox, sandbox.issueAccessToken(), QStringLiteral("refresh-1"), 3600);
        const QString myself = QStringLiteral("/ex/jira/") + sandbox.cloudId() + QStringLiteral("/rest/api/3/myself");
        for (int i = 0; i < scripted401s; ++i)
            sandbox.scriptReply("GET", myself, ScriptedReply::json(QJsonObject{{"message", "Unauthorized"}}, 401));
        if (sandboxForgotTokens) {
            sandbox.revokeAllTokens();
        } else {
            sandbox.scriptReply("POST", QStringLiteral("/oauth/token"), refreshedTokens(sandbox));
        }

        SignInParts signIn(configuration, tokenFolder);
        OAuthManager &auth = signIn.auth;
        RecordingAnalytics &analytics = signIn.analytics;
        PreferencesStore preferences(dir.filePath(QStringLiteral("preferences.json")));
        AppSettings settings(&preferences);
        AppState state(&auth, &settings, configuration, &analytics);
        state.apiClient()->setPauseFunction([](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; });
        QCOMPARE(auth.authState(), AuthState::authenticated());

        const TaskOutcome<JiraUser> outcome = runTask(state.userService()->fetchCurrentUser());
        QVERIFY(outcome.finished);
        QCOMPARE(outcome.value.has_value(), signedInAfter);
        QCOMPARE(auth.authState().kind() == AuthState::Kind::Authenticated, signedInAfter);
        QCOMPARE(state.startupErrorText(),
                 signedInAfter ? QString() : QStringLiteral("Session expired. Please log in again."));
        int tokens = 0;
        int mine = 0;
        for (const RecordedRequest &request : sandbox.requestLog()) {
            tokens += request.path == QLatin1String("/oauth/token") ? 1 : 0;
            mine += request.path == myself ? 1 : 0;
        }
        QCOMPARE(mine, myselfRequests);
        QCOMPARE(tokens, tokenRequests);
        QCOMPARE(analytics.events, signedInAfter ? QStringList() : QStringList{QStringLiteral("signed_out")});
    }

    // A change answered 401 was not carried out: one renewal of the token
    // and one more send, with the same body. When the session can't be
    // renewed it ends, and nothing more is sent. The agile API (a rank)
    // refusing the renewed token too says nothing of the session: the
    // site's app may lack the agile scopes; the change fails, the user stays.
    void refusedChangeRenewsOnce_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("scripted401s");
        QTest::addColumn<bool>("sandboxForgotTokens");
        QTest::addColumn<int>("sends");
        QTest::addColumn<bool>("succeeded");
        QTest::addColumn<bool>("signedInAfter");
        for (const char *change : {"create", "comment", "edit", "transition", "rank", "delete", "upload", "archive"}) {
            const bool agile = QByteArray(change) == "rank";
            QTest::addRow("%s, one refresh cures it", change)
                << QString::fromLatin1(change) << 1 << false << 2 << true << true;
            QTest::addRow("%s, the server forgot every token", change)
                << QString::fromLatin1(change) << 0 << true << 1 << false << false;
            QTest::addRow("%s, the fresh token is refused too", change)
                << QString::fromLatin1(change) << 2 << false << 2 << false << agile;
        }
    }

    void refusedChangeRenewsOnce()
    {
        QFETCH(QString, change);
        QFETCH(int, scripted401s);
        QFETCH(bool, sandboxForgotTokens);
        QFETCH(int, sends);
        QFETCH(bool, succeeded);
        QFETCH(bool, signedInAfter);
        SandboxServer sandbox;
        QVERIFY(sandbox.start());
        QTemporaryDir dir;
        const ServerConfiguration configuration = sandboxConfiguration(sandbox);
        const QString tokenFolder = dir.filePath(QStringLiteral("data"));
        storeSession(tokenFolder, sandbox, sandbox.issueAccessToken(), QStringLiteral("refresh-1"), 3600);
        SignInParts signIn(configuration, tokenFolder);
        OAuthManager &auth = signIn.auth;
        PreferencesStore preferences(dir.filePath(QStringLiteral("preferences.json")));
        AppSettings settings(&preferences);
        AppState state(&auth, &settings, configuration, &signIn.analytics);
        state.apiClient()->setPauseFunction([](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; });
        ApiIssueCreator creator(state.apiClient());

        // A transition the issue can take, read while the session is good.
        QString transitionId;
        if (change == QLatin1String("transition")) {
            const TaskOutcome<QList<JiraTransition>> transitions =
                runTask(state.issueService()->fetchTransitions(QStringLiteral("HBR-1")));
            QVERIFY(transitions.value && !transitions.value->isEmpty());
            transitionId = transitions.value->constLast().id;
        }

        const QString api = QStringLiteral("/ex/jira/") + sandbox.cloudId() + QStringLiteral("/rest/");
        const QHash<QString, std::pair<QByteArray, QString>> routes{
            {QStringLiteral("create"), {"POST", api + QStringLiteral("api/3/issue")}},
            {QStringLiteral("comment"), {"POST", api + QStringLiteral("api/3/issue/HBR-1/comment")}},
            {QStringLiteral("edit"), {"PUT", api + QStringLiteral("api/3/issue/HBR-1")}},
            {QStringLiteral("transition"), {"POST", api + QStringLiteral("api/3/issue/HBR-1/transitions")}},
            {QStringLiteral("rank"), {"PUT", api + QStringLiteral("agile/1.0/issue/rank")}},
            {QStringLiteral("delete"), {"DELETE", api + QStringLiteral("api/3/issue/HBR-2")}},
            {QStringLiteral("upload"), {"POST", api + QStringLiteral("api/3/issue/HBR-1/attachments")}},
            {QStringLiteral("archive"), {"PUT", api + QStringLiteral("api/3/issue/archive")}},
        };
        const auto [method, path] = routes.value(change);
        for (int i = 0; i < scripted401s; ++i)
            sandbox.scriptReply(method, path, ScriptedReply::json(QJsonObject{{"message", "Unauthorized"}}, 401));
        if (sandboxForgotTokens)
            sandbox.revokeAllTokens();
        else
            sandbox.scriptReply("POST", QStringLiteral("/oauth/token"), refreshedTokens(sandbox));
        sandbox.clearRequestLog();
        JiraSite *site = sandbox.site(sandbox.cloudId());
        const int issuesBefore = site->issueCount();

        std::exception_ptr error;
        if (change == QLatin1String("create")) {
            const QMap<QString, AnyCodableValue> fields{
                {QStringLiteral("project"), AnyCodableValue::object({{QStringLiteral("key"), AnyCodableValue(QStringLiteral("HBR"))}})},
                {QStringLiteral("issuetype"), AnyCodableValue::object({{QStringLiteral("id"), AnyCodableValue(QStringLiteral("10001"))}})},
                {QStringLiteral("summary"), AnyCodableValue(QStringLiteral("Sent after a renewal"))}};
            error = runTask(creator.createIssue(CreateIssueRequest{fields})).error;
        } else if (change == QLatin1String("comment")) {
            error = runTask(state.commentService()->addComment(QStringLiteral("HBR-1"),
                                                               ADFDocument::fromPlainText(QStringLiteral("Once"))))
                        .error;
        } else if (change == QLatin1String("edit")) {
            error = runTask(state.issueService()->updateIssue(
                                QStringLiteral("HBR-1"), {{QStringLiteral("summary"), AnyCodableValue(QStringLiteral("Renamed"))}}))
                        .error;
        } else if (change == QLatin1String("transition")) {
            error = runTask(state.issueService()->performTransition(QStringLiteral("HBR-1"), transitionId)).error;
        } else if (change == QLatin1String("rank")) {
            error = runTask(state.issueService()->rankIssue(QStringLiteral("HBR-1"), QStringLiteral("HBR-3"), false)).error;
        } else if (change == QLatin1String("delete")) {
            error = runTask(state.issueService()->deleteIssue(QStringLiteral("HBR-2"))).error;
        } else if (change == QLatin1String("upload")) {
            error = runTask(state.attachmentService()->uploadAttachment(QStringLiteral("HBR-1"), QStringLiteral("note.txt"),
                                                                        QByteArray("note\n"), QStringLiteral("text/plain")))
                        .error;
        } else {
            error = runTask(state.issueService()->archiveIssue(QStringLiteral("HBR-3"))).error;
        }

        QList<RecordedRequest> sent;
        int tokenRequests = 0;
        for (const RecordedRequest &request : sandbox.requestLog()) {
            tokenRequests += request.path == QLatin1String("/oauth/token") ? 1 : 0;
            if (request.method == method && request.path == path)
                sent.append(request);
        }
        QCOMPARE(sent.size(), sends);
        QCOMPARE(tokenRequests, 1);
        if (sends == 2) {
            // The same change again, whole, with the renewed token.
            QCOMPARE(sent.at(1).body, sent.at(0).body);
            QVERIFY(sent.at(1).header("Authorization") != sent.at(0).header("Authorization"));
        }
        QString errorText;
        if (error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception &e) {
                errorText = UserFacingError::describe(e);
            }
        }
        QVERIFY2(bool(error) != succeeded, qPrintable(errorText));
        QCOMPARE(auth.authState().kind() == AuthState::Kind::Authenticated, signedInAfter);
        QCOMPARE(state.startupErrorText(),
                 signedInAfter ? QString() : QStringLiteral("Session expired. Please log in again."));
        if (!succeeded && signedInAfter)
            QCOMPARE(errorText, APIError::agileRefused().message());
        if (change == QLatin1String("create") || change == QLatin1String("delete"))
            QCOMPARE(site->issueCount(), issuesBefore + (succeeded ? (change == QLatin1String("create") ? 1 : -1) : 0));
    }

    // A config file that can't be read is said at start, with its line.
    void brokenConfigFileIsShownAtStart()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("config.json"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("{\n  \"clientId\": \"abc\",\n  \"clientSecret\": \n}\n");
        }
        const ServerConfiguration configuration = ServerConfiguration::load({}, path);
        SignInParts signIn(configuration, dir.filePath(QStringLiteral("data")));
        OAuthManager &auth = signIn.auth;
        RecordingAnalytics &analytics = signIn.analytics;
        PreferencesStore preferences(dir.filePath(QStringLiteral("preferences.json")));
        AppSettings settings(&preferences);
        AppState state(&auth, &settings, configuration, &analytics);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("config file .*line 4")));
        await(state.performStartupChecks());
        QCOMPARE(state.startupErrorText(),
                 QStringLiteral("The settings file %1 can't be read (line 4): fix or remove it, then start Tavolin again.")
                     .arg(path));
    }

    void orphanedBoardSelection_data()
    {
        QTest::addColumn<bool>("projectStored");
        QTest::addColumn<bool>("boardKept");
        QTest::newRow("board without project") << false << false;
        QTest::newRow("board with project") << true << true;
    }

    void orphanedBoardSelection()
    {
        QFETCH(bool, projectStored);
        QFETCH(bool, boardKept);
        QTemporaryDir dir;
        ServerConfiguration configuration;
        configuration.gatewayBaseUrl = QUrl(QStringLiteral("http://127.0.0.1:1"));
        configuration.authBaseUrl = configuration.gatewayBaseUrl;
        SignInParts signIn(configuration, dir.filePath(QStringLiteral("data")));
        OAuthManager &auth = signIn.auth;
        RecordingAnalytics &analytics = signIn.analytics;
        PreferencesStore preferences(dir.filePath(QStringLiteral("preferences.json")));
        {
            AppSettings before(&preferences);
            before.setSelectedBoardId(42);
            if (projectStored)
                before.setSelectedProjectKey(QStringLiteral("ABC"));
        }
        AppSettings settings(&preferences);
        AppState state(&auth, &settings, configuration, &analytics);
        await(state.performStartupChecks());
        QCOMPARE(settings.selectedBoardId().has_value(), boardKept);
        QCOMPARE(PreferencesStore(preferences.filePath()).contains(QStringLiteral("selectedBoardId")), boardKept);
        QCOMPARE(state.startupError(), std::nullopt);
    }

    // The settings' usage-data switch writes the consent and tells the client at once.
    void usageDataSwitch()
    {
        QTemporaryDir dir;
        ServerConfiguration configuration;
        SignInParts signIn(configuration, dir.filePath(QStringLiteral("data")));
        OAuthManager &auth = signIn.auth;
        RecordingAnalytics &analytics = signIn.analytics;
        PreferencesStore preferences(dir.filePath(QStringLiteral("preferences.json")));
        preferences.setValue(QStringLiteral("analytics.enabled"), QStringLiteral("no")); // not a Boolean: on
        AppSettings settings(&preferences);
        AppState state(&auth, &settings, configuration, &analytics);
        QSignalSpy changed(&state, &AppState::shareUsageDataChanged);
        QCOMPARE(state.property("shareUsageData").toBool(), true);

        QVERIFY(state.setProperty("shareUsageData", false));
        QCOMPARE(preferences.value(QStringLiteral("analytics.enabled")), QJsonValue(false));
        state.setShareUsageData(true);
        QCOMPARE(preferences.value(QStringLiteral("analytics.enabled")), QJsonValue(true));
        QCOMPARE(analytics.optOutCalls, (QList<bool>{true, false}));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(PreferencesStore(preferences.filePath()).boolValue(QStringLiteral("analytics.enabled")), std::optional<bool>(true));
    }

    // Sign-out clears the client's site and token provider and keeps the
    // preferences; a new sign-in configures the client again.
    void signOutAndSignInFollowTheClient()
    {
        SandboxServer sandbox;
        QVERIFY(sandbox.start());
        QTemporaryDir dir;
        const ServerConfiguration configuration = sandboxConfiguration(sandbox);
        const QString tokenFolder = dir.filePath(QStringLiteral("data"));
        storeSession(tokenFolder, sandbox, sandbox.issueAccessToken(), QStringLiteral("r"), 3600);
        SignInParts signIn(configuration, tokenFolder);
        OAuthManager &auth = signIn.auth;
        RecordingAnalytics &analytics = signIn.analytics;
        PreferencesStore preferences(dir.filePath(QStringLiteral("preferences.json")));
        AppSettings settings(&preferences);
        settings.setSelectedProjectKey(QStringLiteral("ABC"));
        AppState state(&auth, &settings, configuration, &analytics);
        QCOMPARE(state.apiClient()->cloudId(), std::optional<QString>(sandbox.cloudId()));

        auth.logout();
        state.onLogout();
        QCOMPARE(state.apiClient()->cloudId(), std::nullopt);
        QCOMPARE(state.apiClient()->tokenProvider(), nullptr);
        QCOMPARE(settings.selectedProjectKey(), std::optional<QString>(QStringLiteral("ABC")));

        // Signed in again (the site was chosen and saved).
        auth.tokenStore()->saveTokens(sandbox.issueAccessToken(), QStringLiteral("r2"), 3600);
        auth.tokenStore()->saveSite(sandbox.cloudId(), sandbox.baseUrl().toString());
        auth.setAuthState(AuthState::authenticated());
        state.onAuthenticated();
        QCOMPARE(state.apiClient()->cloudId(), std::optional<QString>(sandbox.cloudId()));
        QCOMPARE(state.apiClient()->tokenProvider(), static_cast<TokenProvider *>(&auth));
    }
};

QTEST_GUILESS_MAIN(AppStateTest)
#include "tst_AppState.moc"
