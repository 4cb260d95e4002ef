#include "SandboxServer.h"
#include "app/AppSettings.h"
#include "app/AppState.h"
#include "app/PreferencesStore.h"
#include "app/TavolinApp.h"
#include "auth/OAuthManager.h"
#include "auth/TokenStore.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The real application, headless, signed in with stored tokens against the
// sandbox site: the sidebar lists the projects, the remembered project's
// only board is chosen and loaded, and the release section fills.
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
            store.setValue(QString::fromLatin1(AppSettings::selectedProjectKeyKey), QStringLiteral("HBR"));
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
};

QTEST_MAIN(MainWindowSandboxTest)
#include "tst_MainWindowSandbox.moc"
