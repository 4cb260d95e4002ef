#include "SandboxServer.h"
#include "app/AppSettings.h"
#include "app/AppState.h"
#include "app/PerformanceTuning.h"
#include "app/PreferencesStore.h"
#include "app/TavolinApp.h"
#include "auth/OAuthManager.h"
#include "auth/TokenStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The real application, headless, signed in with stored tokens against the
// sandbox site: the sidebar lists the projects, the remembered project's
// only board is chosen and loaded, and the release section fills; a
// remembered board is in before the first frame.
class MainWindowSandboxTest : public QObject
{
    Q_OBJECT

private slots:
    void signedInWindowShowsSidebarBoardAndReleases()
    {
        QStandardPaths::setTestModeEnabled(true);
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).removeRecursively();
        SandboxServer sandbox;
        QVERIFY(sandbox.start());
        qputenv("TAVOLIN_GATEWAY_URL", sandbox.baseUrl().toString().toUtf8());
        qputenv("TAVOLIN_AUTH_URL", sandbox.baseUrl().toString().toUtf8());
        qputenv("TAVOLIN_OAUTH_CLIENT_ID", sandbox.clientId().toUtf8());
        qputenv("TAVOLIN_OAUTH_CLIENT_SECRET", sandbox.clientSecret().toUtf8());

        {
            TokenStore writer(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                              + QStringLiteral("/io.tavolin.Tavolin"));
            writer.saveScopeHash(OAuthManager::scopeString());
            writer.saveTokens(sandbox.issueAccessToken(), QStringLiteral("refresh-1"), 3600);
            writer.saveSite(sandbox.cloudId(), sandbox.baseUrl().toString());
        }
        QTemporaryDir dir;
        const QString preferencesPath = dir.filePath(QStringLiteral("preferences.json"));
        {
            PreferencesStore store(preferencesPath);
            store.setValue(QString::fromLatin1(AppPreferenceSchema::selectedProjectKey.key), QStringLiteral("HBR"));
        }

        TavolinApp app({preferencesPath, 500});
        QVERIFY(app.start());
        QQuickWindow *window = app.mainWindow();
        QVERIFY(window);
        MainViewModel *hub = app.appState()->mainViewModel();
        QVERIFY(hub);

        QTRY_VERIFY_WITH_TIMEOUT(hub->projects().size() >= 2, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(hub->selectedBoardId(), std::optional<qint64>(1), 20000);
        QCOMPARE(app.settings()->selectedBoardId(), std::optional<qint64>(1));
        QTRY_VERIFY_WITH_TIMEOUT(hub->board()->totalIssueCount() > 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!hub->releases()->isLoadingVersions(), 20000);
        QCOMPARE(window->title(), QStringLiteral("Harbor - HBR board"));

        auto *sidebar = window->findChild<QQuickItem *>(QStringLiteral("sidebarView"));
        QVERIFY(sidebar && sidebar->isVisible());
        auto *projectPicker = window->findChild<QQuickItem *>(QStringLiteral("projectPicker"));
        QVERIFY(projectPicker && projectPicker->isVisible());
        QCOMPARE(projectPicker->property("currentText").toString(), QStringLiteral("Harbor (HBR)"));
        auto *boardPicker = window->findChild<QQuickItem *>(QStringLiteral("boardPicker"));
        QVERIFY(boardPicker && boardPicker->isVisible());
        QCOMPARE(boardPicker->property("currentText").toString(), QStringLiteral("HBR board"));
        auto *releaseSection = window->findChild<QQuickItem *>(QStringLiteral("releaseSection"));
        QVERIFY(releaseSection && releaseSection->isVisible());
        // The sandbox's project has active versions: the picker and a loaded list.
        QTRY_VERIFY_WITH_TIMEOUT(hub->releases()->isShowingLoadedVersion(), 20000);
        QVERIFY(window->findChild<QQuickItem *>(QStringLiteral("versionPicker"))->isVisible());
    }

    // With a board remembered, the start fetches its pages ahead and the
    // board's load takes them; with the tuning switched off the board comes
    // by its own load. Either way the whole board is in. The site runs in a
    // process of its own, as a real one would.
    void rememberedBoardComesWithTheStart_data()
    {
        QTest::addColumn<bool>("tuned");
        QTest::newRow("tuning on") << true;
        QTest::newRow("TAVOLIN_TUNING=off") << false;
    }

    void rememberedBoardComesWithTheStart()
    {
        QFETCH(bool, tuned);
        if (tuned)
            qunsetenv(PerformanceTuning::switchVariable);
        else
            qputenv(PerformanceTuning::switchVariable, "off");
        const auto tuningBack = qScopeGuard([] { qunsetenv(PerformanceTuning::switchVariable); });
        QStandardPaths::setTestModeEnabled(true);
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).removeRecursively();
        QTemporaryDir dir;
        const QString accessToken = QStringLiteral("remembered-board-token");
        const QString tokens = dir.filePath(QStringLiteral("site-tokens.json"));
        {
            QFile file(tokens);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const QString expiry = QDateTime::currentDateTimeUtc().addDays(1).toString(Qt::ISODate);
            file.write(QJsonDocument(QJsonObject{{QStringLiteral("accessTokens"), QJsonObject{{accessToken, expiry}}},
                                                 {QStringLiteral("refreshTokens"), QJsonObject{}}})
                           .toJson(QJsonDocument::Compact));
        }
        QProcess site;
        site.start(QStringLiteral(TAVOLIN_SANDBOX_BINARY),
                   {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--board-issues"),
                    QStringLiteral("300"), QStringLiteral("--keep-tokens"), tokens});
        QVERIFY(site.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(site.canReadLine(), 10000);
        const QUrl base(QString::fromUtf8(site.readLine().trimmed()));
        QTRY_VERIFY_WITH_TIMEOUT(site.canReadLine(), 10000);
        const QString cloudId = QString::fromUtf8(site.readLine().trimmed()).section(QStringLiteral(": "), 1);
        QVERIFY(base.port() > 0 && !cloudId.isEmpty());
        qputenv("TAVOLIN_GATEWAY_URL", base.toString().toUtf8());
        qputenv("TAVOLIN_AUTH_URL", base.toString().toUtf8());
        qputenv("TAVOLIN_OAUTH_CLIENT_ID", "sandbox-client");
        qputenv("TAVOLIN_OAUTH_CLIENT_SECRET", "sandbox-secret");
        {
            TokenStore writer(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                              + QStringLiteral("/io.tavolin.Tavolin"));
            writer.saveScopeHash(OAuthManager::scopeString());
            writer.saveTokens(accessToken, QStringLiteral("refresh-1"), 3600);
            writer.saveSite(cloudId, base.toString());
        }
        const QString preferencesPath = dir.filePath(QStringLiteral("preferences.json"));
        {
            PreferencesStore store(preferencesPath);
            store.setValue(QString::fromLatin1(AppPreferenceSchema::selectedProjectKey.key), QStringLiteral("HBR"));
            store.setValue(QString::fromLatin1(AppPreferenceSchema::selectedBoardId.key), 1);
        }

        TavolinApp app(TavolinApp::Options{preferencesPath, 500});
        QVERIFY(app.start());
        MainViewModel *hub = app.appState()->mainViewModel();
        QVERIFY(hub && hub->board());
        QTRY_COMPARE_WITH_TIMEOUT(hub->board()->totalIssueCount(), 300, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!hub->board()->isLoading(), 30000);

        site.kill();
        site.waitForFinished();
    }
};

QTEST_MAIN(MainWindowSandboxTest)
#include "tst_MainWindowSandbox.moc"
