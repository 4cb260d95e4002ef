#pragma once

#include "SandboxServer.h"
#include "WindowDriving.h"
#include "api/JiraAPIClient.h"
#include "app/AppSettings.h"
#include "app/AppState.h"
#include "app/PreferencesStore.h"
#include "app/TavolinApp.h"
#include "auth/OAuthManager.h"
#include "auth/TokenStore.h"

#include "board/BoardViewModel.h"
#include "detail/IssueCommentThread.h"
#include "detail/IssueDetailViewModel.h"
#include "main/MainViewModel.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QJsonObject>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// How long a real-window test waits for the board, a card or a page.
constexpr int loadTimeoutMs = 30000;

// A real window on a loaded machine (two cores running two sanitizer builds
// of the app) can take longer than QTest's five seconds to stage a file or
// lay out a panel, so every bare wait in a window test has the load bound.
// Waits still end on the event they stand for; only a failure takes longer.
#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT((expr), loadTimeoutMs)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, message) QTRY_VERIFY2_WITH_TIMEOUT((expr), (message), loadTimeoutMs)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT((expr), (expected), loadTimeoutMs)

// The app's pauses before it sends a request again (1, 2, 3 s after a
// server error, Retry-After's after a 429) and between its tries to renew
// the token (1 s, then 2 s) run a twentieth as long in the real-window
// tests: what a test waits for is what follows them, not a user's patience.
constexpr int pauseDivisor = 20;

inline QCoro::Task<void> shortenedPause(std::chrono::milliseconds pause)
{
    QCoro::Task<> sleeping = QCoro::sleepFor(pause / pauseDivisor);
    co_await std::move(sleeping);
}

// The real application (its composition root and MainWindow), signed in to
// a sandbox site with a stored session, as a user finds it at the second
// start. Preferences go to a file of their own; `preferences` are written
// there before the app starts. Started without a session, it shows the
// sign-in screen as at a new user's first start.
struct SignedInApp
{
    SandboxServer sandbox;
    QTemporaryDir dir;
    std::unique_ptr<TavolinApp> app;
    // Seconds the stored access token has left at start (negative: it ran
    // out that long ago, as after a laptop's sleep).
    qint64 tokenLifetime = 3600;

    QString preferencesPath() const { return dir.filePath(QStringLiteral("preferences.json")); }

    bool start(const QJsonObject &preferences = {}, int frameRestoreDelayMs = 500, bool withSession = true)
    {
        QStandardPaths::setTestModeEnabled(true);
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        QDir(data).removeRecursively();
        if (!sandbox.start() || !dir.isValid())
            return false;
        qputenv("TAVOLIN_GATEWAY_URL", sandbox.baseUrl().toString().toUtf8());
        qputenv("TAVOLIN_AUTH_URL", sandbox.baseUrl().toString().toUtf8());
        qputenv("TAVOLIN_OAUTH_CLIENT_ID", sandbox.clientId().toUtf8());
        qputenv("TAVOLIN_OAUTH_CLIENT_SECRET", sandbox.clientSecret().toUtf8());
        if (withSession) {
            TokenStore writer(data + QStringLiteral("/io.tavolin.Tavolin"));
            writer.saveScopeHash(OAuthManager::scopeString());
            writer.saveTokens(sandbox.issueAccessToken(), QStringLiteral("refresh-1"), tokenLifetime);
            writer.saveSite(sandbox.cloudId(), sandbox.baseUrl().toString());
        }
        {
            PreferencesStore store(preferencesPath());
            for (auto it = preferences.constBegin(); it != preferences.constEnd(); ++it)
                store.setValue(it.key(), it.value());
        }
        app = std::make_unique<TavolinApp>(TavolinApp::Options{preferencesPath(), frameRestoreDelayMs});
        app->appState()->apiClient()->setPauseFunction(&shortenedPause);
        app->authManager()->setRefreshPauses(std::chrono::seconds(1) / pauseDivisor,
                                             std::chrono::seconds(2) / pauseDivisor);
        return app->start() && app->mainWindow();
    }

    // Adds a sandbox fault written as on the sandbox's command line.
    void addFault(const QString &text)
    {
        QString error;
        const std::optional<SandboxFault> fault = SandboxFault::parse(text, &error);
        QVERIFY2(fault, qPrintable(error));
        sandbox.addFault(*fault);
    }

    // Starts with Harbor's project chosen and waits until its board has
    // issues in the shown window.
    bool startOnHarborBoard()
    {
        if (!start({{QString::fromLatin1(AppPreferenceSchema::selectedProjectKey.key), QStringLiteral("HBR")}})
            || !QTest::qWaitForWindowExposed(app->mainWindow()))
            return false;
        return QTest::qWaitFor(
            [this] {
                MainViewModel *hub = app->appState()->mainViewModel();
                return hub && hub->board()->totalIssueCount() > 0;
            },
            loadTimeoutMs);
    }
};

// Opens the create sheet with Ctrl+N, as a user does, and types `summary`
// into its summary field.
inline void openCreateSheet(QQuickWindow *window, const QString &summary, QQuickWindow **sheetOut,
                            QQuickItem **summaryOut = nullptr)
{
    QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
    QQuickWindow *sheet = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((sheet = visibleWindowTitled(QStringLiteral("Create Issue"))), loadTimeoutMs);
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    QQuickItem *field = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((field = visibleItem(sheet->contentItem(), QStringLiteral("summaryField"))),
                             loadTimeoutMs);
    click(field);
    typeText(sheet, summary);
    *sheetOut = sheet;
    if (summaryOut)
        *summaryOut = field;
}

// "Connect", then the sandbox's first site, as a user signs in.
inline void connectToFirstSite(SignedInApp &signedIn)
{
    QQuickWindow *window = signedIn.app->mainWindow();
    QQuickItem *connect = nullptr;
    QTRY_VERIFY((connect = visibleItem(window->contentItem(), QStringLiteral("connectButton"))));
    click(connect);
    QQuickItem *site = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (site = visibleItem(window->contentItem(), QStringLiteral("siteRow_") + signedIn.sandbox.cloudId())),
        loadTimeoutMs);
    click(site);
    QTRY_VERIFY_WITH_TIMEOUT(signedIn.app->appState()->mainViewModel(), loadTimeoutMs);
}

// Clicks the issue's card and waits until the panel shows the issue and
// its comments have been read.
inline void openCardWithComments(SignedInApp &signedIn, const QString &key)
{
    QQuickWindow *window = signedIn.app->mainWindow();
    IssueDetailViewModel *detail = signedIn.app->appState()->mainViewModel()->detail();
    QQuickItem *card = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((card = visibleItem(window->contentItem(), QStringLiteral("card-") + key)),
                             loadTimeoutMs);
    scrollIntoView(card);
    click(card);
    QTRY_VERIFY_WITH_TIMEOUT(detail->issueKey() == key && detail->hasIssue() && !detail->isLoadingIssue()
                                 && !detail->commentThread()->isLoadingComments(),
                             loadTimeoutMs);
}

// Whether the site has logged a `readMethod` request on a path matching
// `read` after the last `method` request on a path matching `sent`. The app
// reads back only once a change's one reply has ended (a copy the network
// layer sent again would come before that end), so from then on the count of
// the change's requests is final.
inline bool readBackAfterSend(const SignedInApp &signedIn, const QByteArray &method, const QRegularExpression &sent,
                              const QByteArray &readMethod, const QRegularExpression &read)
{
    bool sentSeen = false;
    bool readAfter = false;
    for (const RecordedRequest &request : signedIn.sandbox.requestLog()) {
        if (request.method == method && sent.match(request.path).hasMatch()) {
            sentSeen = true;
            readAfter = false;
        } else if (sentSeen && request.method == readMethod && read.match(request.path).hasMatch()) {
            readAfter = true;
        }
    }
    return readAfter;
}
