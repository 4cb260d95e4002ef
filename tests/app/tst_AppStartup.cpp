#include "SandboxServer.h"
#include "app/AppCommands.h"
#include "app/AppSettings.h"
#include "app/AppState.h"
#include "app/ContentRouter.h"
#include "app/QmlModuleCheck.h"
#include "app/SoftwareUpdater.h"
#include "app/TavolinApp.h"
#include "auth/OAuthManager.h"
#include "auth/TokenStore.h"
#include "board/BoardViewModel.h"
#include "main/MainViewModel.h"
#include "support/QmlViewLoader.h"
#include "support/QmlWarningRecorder.h"
#include "support/ReadQmlFiles.h"
#include "support/SignedInApp.h"
#include "support/WebEngineTestMain.h"
#include "support/WindowDriving.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QQuickItem>
#include <QRegularExpression>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// The screen the window's content shows: the loader's item.
QString currentScreen(QObject *window)
{
    QObject *loader = window->findChild<QObject *>(QStringLiteral("screenLoader"));
    if (!loader)
        return QString();
    QObject *item = loader->property("item").value<QObject *>();
    return item ? item->objectName() : QString();
}

// The main window as the application makes it: its content first, then the
// window with the content handed in; the content goes with the window.
std::unique_ptr<QObject> loadMainWindow(QmlViewLoader &loader, const TavolinApp &app)
{
    std::unique_ptr<QObject> content = app.makeContent(loader.engine());
    if (!content)
        return nullptr;
    std::unique_ptr<QObject> window = loader.load(
        QStringLiteral("app/MainWindow.qml"),
        {{"appState", QVariant::fromValue<QObject *>(app.appState())},
         {"authManager", QVariant::fromValue<QObject *>(app.authManager())},
         {"router", QVariant::fromValue<QObject *>(app.router())},
         {"commands", QVariant::fromValue<QObject *>(app.commands())},
         {"updater", QVariant::fromValue<QObject *>(app.updater())},
         {"content", QVariant::fromValue<QObject *>(content.get())}});
    if (window)
        content.release()->setParent(window.get());
    return window;
}

#define LOAD_MAIN_WINDOW_CLEAN(loader, window, app)                                    \
    auto window = loadMainWindow(loader, app);                                        \
    QVERIFY2(window, qPrintable((loader).warnings().join(QLatin1Char('\n'))));         \
    QML_VERIFY_NO_WARNINGS(loader)

// The environment of a real start with every folder of its own: `tmp` for
// the private attachment folder, `runtime` for the single-instance socket.
QProcessEnvironment appEnvironment(const QString &home, const SandboxServer &sandbox)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("TAVOLIN_GATEWAY_URL"), sandbox.baseUrl().toString());
    env.insert(QStringLiteral("TAVOLIN_AUTH_URL"), sandbox.baseUrl().toString());
    env.insert(QStringLiteral("TAVOLIN_OAUTH_CLIENT_ID"), sandbox.clientId());
    env.insert(QStringLiteral("TAVOLIN_OAUTH_CLIENT_SECRET"), sandbox.clientSecret());
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    return env;
}

bool writeStartupFile(const QString &path, const QByteArray &data)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace

class AppStartupTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).removeRecursively();
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)).removeRecursively();
    }

    void mainWindowLoadsWithoutWarnings()
    {
        TavolinApp app({m_dir.filePath(QStringLiteral("prefs-1.json")), 500});
        QmlViewLoader loader;
        ReadQmlFiles read;
        loader.engine().addUrlInterceptor(&read);
        LOAD_MAIN_WINDOW_CLEAN(loader, window, app);
        // Only the screen shown has its files read; the settings' wait for
        // the settings window.
        QVERIFY(read.contains(QStringLiteral("LoginView.qml")));
        for (const char *unread : {"MainView.qml", "SiteSelectionView.qml", "SettingsView.qml"})
            QVERIFY2(!read.contains(QLatin1String(unread)), unread);
        QCOMPARE(window->property("title").toString(), QStringLiteral("Tavolin"));
        QCOMPARE(window->property("width").toInt(), 1200);
        QCOMPARE(window->property("height").toInt(), 800);

        // Signed out: the sign-in screen with room for its content, commands off.
        QCOMPARE(currentScreen(window.get()), QStringLiteral("loginView"));
        QCOMPARE(window->property("minimumWidth").toInt(), 480);
        QCOMPARE(window->property("minimumHeight").toInt(), 560);
        const QStringList disabled{"newIssueAction", "refreshBoardAction", "focusSearchAction", "checkForUpdatesAction"};
        for (const QString &name : disabled)
            QVERIFY2(!findByName(window.get(), name)->property("enabled").toBool(), qPrintable(name));

        // Menu titles as the user sees them.
        const QList<QPair<QString, QString>> titles{{"newIssueAction", "New Issue"},
                                                    {"settingsAction", "Settings…"},
                                                    {"refreshBoardAction", "Refresh Board"},
                                                    {"focusSearchAction", "Focus Search"},
                                                    {"aboutAction", "About Tavolin"},
                                                    {"checkForUpdatesAction", "Check for Updates…"}};
        for (const auto &[name, title] : titles)
            QCOMPARE(findByName(window.get(), name)->property("text").toString(), title);

        // Signed in: the main content with its minimum size; New Issue waits for a project.
        app.authManager()->setAuthState(AuthState::authenticated());
        QCOMPARE(currentScreen(window.get()), QStringLiteral("mainView"));
        QVERIFY(!read.contains(QStringLiteral("SiteSelectionView.qml")));
        QCOMPARE(window->property("minimumWidth").toInt(), 900);
        QCOMPARE(window->property("minimumHeight").toInt(), 600);
        QVERIFY(findByName(window.get(), "refreshBoardAction")->property("enabled").toBool());
        QVERIFY(findByName(window.get(), "focusSearchAction")->property("enabled").toBool());
        QVERIFY(!findByName(window.get(), "newIssueAction")->property("enabled").toBool());
        app.settings()->setSelectedProjectKey(QStringLiteral("ABC"));
        QVERIFY(findByName(window.get(), "newIssueAction")->property("enabled").toBool());

        // A site list, then the sign-in screen again.
        app.authManager()->setAuthState(AuthState::selectingSite({}));
        QCOMPARE(currentScreen(window.get()), QStringLiteral("siteSelectionView"));
        app.authManager()->setAuthState(AuthState::loggedOut());
        QCOMPARE(currentScreen(window.get()), QStringLiteral("loginView"));
        QML_VERIFY_NO_WARNINGS(loader);
    }

    // A damaged preferences file is named in the window's footer at the
    // start that finds it (once, with where the old file went); the next
    // start reads what could be saved of it and says nothing.
    void damagedPreferencesAreNamedInTheFooterOnce()
    {
        const QString preferences = m_dir.filePath(QStringLiteral("prefs-damaged.json"));
        QVERIFY(writeStartupFile(preferences, "{\"autoRefreshInterval\": 10, \"ui.sidebarVis"));
        for (int start = 1; start <= 2; ++start) {
            if (start == 1)
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Preferences file is damaged")));
            TavolinApp app({preferences, 500});
            QCOMPARE(app.settings()->autoRefreshInterval(), 10);
            QmlViewLoader loader;
            LOAD_MAIN_WINDOW_CLEAN(loader, window, app);
            QObject *notice = findByName(window.get(), QStringLiteral("storageProblemNotice"));
            QObject *text = findByName(window.get(), QStringLiteral("storageProblemText"));
            QVERIFY(notice && text);
            if (start == 1) {
                QVERIFY(notice->property("visible").toBool());
                const QString shown = text->property("text").toString();
                QCOMPARE(shown.count(preferences + QStringLiteral(".damaged")), 1);
                QCOMPARE(shown.count(QStringLiteral("damaged,")), 1);
            } else {
                QVERIFY2(!notice->property("visible").toBool(), qPrintable(text->property("text").toString()));
            }
            QML_VERIFY_NO_WARNINGS(loader);
        }
    }

    // A sign-in record that can't be read (garbage in auth.dat): the start
    // shows the sign-in screen and says in the footer that the saved sign-in
    // couldn't be read, with where the damaged file went; the file is set
    // aside, so the next start says nothing.
    void aDamagedSignInIsSetAsideAndSaid()
    {
        const QString folder =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/io.tavolin.Tavolin");
        const QString record = folder + QStringLiteral("/auth.dat");
        const QByteArray garbage("\x89PNG\r\n\x1a\n not a sign-in at all");
        QVERIFY(writeStartupFile(record, garbage));
        for (int start = 1; start <= 2; ++start) {
            if (start == 1)
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^The sign-in file is damaged")));
            TavolinApp app({m_dir.filePath(QStringLiteral("prefs-signin.json")), 500});
            QmlViewLoader loader;
            LOAD_MAIN_WINDOW_CLEAN(loader, window, app);
            QCOMPARE(currentScreen(window.get()), QStringLiteral("loginView"));
            QObject *notice = findByName(window.get(), QStringLiteral("storageProblemNotice"));
            QObject *text = findByName(window.get(), QStringLiteral("storageProblemText"));
            QVERIFY(notice && text);
            if (start == 1) {
                QVERIFY(notice->property("visible").toBool());
                QCOMPARE(text->property("text").toString(),
                         QStringLiteral("Your saved sign-in couldn't be read, so please sign in again; the damaged "
                                        "file was kept as %1.")
                             .arg(record + QStringLiteral(".damaged")));
            } else {
                QVERIFY2(!notice->property("visible").toBool(), qPrintable(text->property("text").toString()));
            }
            QVERIFY(!QFile::exists(record));
            QFile aside(record + QStringLiteral(".damaged"));
            QVERIFY(aside.open(QIODevice::ReadOnly));
            QCOMPARE(aside.readAll(), garbage);
            QML_VERIFY_NO_WARNINGS(loader);
        }
        QFile::remove(record + QStringLiteral(".damaged"));
    }

    // A QML module that is not installed: a plain window names it and says
    // what to do, instead of a main window that would fail to load.
    void aMissingModuleIsNamedInAWindowOfItsOwn()
    {
        TavolinApp::Options options{m_dir.filePath(QStringLiteral("prefs-missing.json")), 500};
        options.requiredQmlModules = {QStringLiteral("QtQuick"), QStringLiteral("Tavolin.NotInstalled")};
        TavolinApp app(options);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("Tavolin.NotInstalled can't be loaded")));
        QVERIFY(app.start());
        QVERIFY(!app.mainWindow());
        QQuickWindow *shown = nullptr;
        for (QWindow *window : QGuiApplication::topLevelWindows())
            if (auto *quick = qobject_cast<QQuickWindow *>(window); quick && quick->isVisible())
                shown = quick;
        QVERIFY(shown);
        QStringList texts;
        for (QQuickItem *item : shown->contentItem()->childItems())
            texts << item->property("text").toString();
        QCOMPARE(texts, QStringList{QmlModuleCheck::problemText({QStringLiteral("Tavolin.NotInstalled")})});
        QVERIFY(texts.first().contains(QStringLiteral("Tavolin can't start because")));
    }

    // Keyboard shortcuts reach the commands only while they are enabled.
    void shortcutsEmitTheCommandSignals()
    {
        TavolinApp app({m_dir.filePath(QStringLiteral("prefs-2.json")), 500});
        QmlViewLoader loader;
        LOAD_MAIN_WINDOW_CLEAN(loader, window, app);
        auto *quickWindow = qobject_cast<QQuickWindow *>(window.get());
        QVERIFY(quickWindow);
        quickWindow->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(quickWindow));

        QSignalSpy refresh(app.commands(), &AppCommands::refreshBoard);
        QSignalSpy search(app.commands(), &AppCommands::focusSearch);
        QTest::keyClick(quickWindow, Qt::Key_R, Qt::ControlModifier);
        QTest::keyClick(quickWindow, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(refresh.count(), 0);
        QCOMPARE(search.count(), 0);

        app.authManager()->setAuthState(AuthState::authenticated());
        QTest::keyClick(quickWindow, Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(refresh.count(), 1);
        QTest::keyClick(quickWindow, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(search.count(), 1);

        app.settings()->setSelectedProjectKey(QStringLiteral("ABC"));
        QTest::keyClick(quickWindow, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(app.commands()->showCreateIssueSheet(), true);

        QObject *settingsWindow = findByName(window.get(), QStringLiteral("settingsWindow"));
        QVERIFY(settingsWindow);
        QVERIFY(!settingsWindow->property("visible").toBool());
        QTest::keyClick(quickWindow, Qt::Key_Comma, Qt::ControlModifier);
        QTRY_VERIFY(settingsWindow->property("visible").toBool());
        QML_VERIFY_NO_WARNINGS(loader);
    }

    void openedUrlsReachTheSignInManagerOnlyAsCallbacks_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("handedOn");
        QTest::newRow("callback with code") << "tavolin://callback?code=abc&state=xyz" << true;
        QTest::newRow("callback with path") << "tavolin://callback/more?code=abc" << true;
        QTest::newRow("scheme upper case") << "TAVOLIN://callback?code=abc" << false;
        QTest::newRow("scheme mixed case") << "Tavolin://callback?code=abc" << false;
        QTest::newRow("host upper case") << "tavolin://CALLBACK?code=abc" << false;
        QTest::newRow("another host") << "tavolin://evil?code=abc" << false;
        QTest::newRow("host with port") << "tavolin://callback:80?code=abc" << false;
        QTest::newRow("user before host") << "tavolin://x@callback?code=abc" << false;
        QTest::newRow("no host") << "tavolin:///callback?code=abc" << false;
        QTest::newRow("no authority") << "tavolin:callback?code=abc" << false;
        QTest::newRow("another scheme") << "https://callback?code=abc" << false;
        QTest::newRow("empty") << "" << false;
    }

    void openedUrlsReachTheSignInManagerOnlyAsCallbacks()
    {
        QFETCH(QString, url);
        TavolinApp app({m_dir.filePath(QStringLiteral("prefs-3.json")), 500});
        QFETCH(bool, handedOn);
        // No sign-in runs, so even a callback changes nothing here.
        QTest::ignoreMessage(handedOn ? QtWarningMsg : QtInfoMsg, QRegularExpression(QStringLiteral("Ignoring .*")));
        QCOMPARE(app.handleOpenURL(url), handedOn);
        QCOMPARE(app.authManager()->authState().kind(), AuthState::Kind::LoggedOut);
    }

    // The real binary, headless, with its data folders in a temporary place.
    void binaryStartsHeadless_data()
    {
        QTest::addColumn<bool>("storedSession");
        QTest::addColumn<QString>("screen");
        QTest::newRow("stored tokens") << true << "main";
        QTest::newRow("no tokens") << false << "login";
    }

    void binaryStartsHeadless()
    {
        QFETCH(bool, storedSession);
        QFETCH(QString, screen);

        SandboxServer sandbox;
        QVERIFY(sandbox.start());
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString data = home.filePath(QStringLiteral("data"));
        const QString config = home.filePath(QStringLiteral("config"));
        const QString runtime = home.filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (storedSession) {
            TokenStore writer(data + QStringLiteral("/io.tavolin.Tavolin"));
            writer.saveScopeHash(OAuthManager::scopeString());
            writer.saveTokens(sandbox.issueAccessToken(), QStringLiteral("refresh-1"), 3600);
            writer.saveSite(sandbox.cloudId(), sandbox.baseUrl().toString());
        }

        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), data);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("TAVOLIN_GATEWAY_URL"), sandbox.baseUrl().toString());
        env.insert(QStringLiteral("TAVOLIN_AUTH_URL"), sandbox.baseUrl().toString());
        env.insert(QStringLiteral("TAVOLIN_OAUTH_CLIENT_ID"), sandbox.clientId());
        env.insert(QStringLiteral("TAVOLIN_OAUTH_CLIENT_SECRET"), sandbox.clientSecret());
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        app.setProcessEnvironment(env);
        QSignalSpy finished(&app, &QProcess::finished);
        app.start(QStringLiteral(TAVOLIN_APP_BINARY), {QStringLiteral("--quit-after"), QStringLiteral("1500")});
        QVERIFY2(app.waitForStarted(10000), qPrintable(app.errorString()));
        QVERIFY(finished.wait(60000)); // the event loop keeps the sandbox answering
        const QByteArray errors = app.readAllStandardError();
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QVERIFY2(app.exitCode() == 0, errors.constData());
        QVERIFY2(!errors.contains("qrc:/"), errors.constData());
        QVERIFY2(errors.contains("Showing the " + screen.toUtf8() + " screen"), errors.constData());
        QVERIFY2(errors.contains("Startup checks completed"), errors.constData());
        QCOMPARE(errors.contains("Token still valid, no refresh needed"), storedSession);
        QVERIFY2(!errors.contains("Token refresh successful"), errors.constData());
        QVERIFY2(!errors.contains("Session expired"), errors.constData());
    }

    // The real binary does not link the web engine: the first editor page
    // (made ahead once the app is idle) loads it, with the GL context the
    // windows share made at start; nothing of it is loaded before.
    void binaryLoadsTheWebEngineWithTheFirstEditorPage()
    {
        SandboxServer sandbox;
        QVERIFY(sandbox.start());
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("tmp"))));
        const QString runtime = home.filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        TokenStore writer(home.filePath(QStringLiteral("data/io.tavolin.Tavolin")));
        writer.saveScopeHash(OAuthManager::scopeString());
        writer.saveTokens(sandbox.issueAccessToken(), QStringLiteral("refresh-1"), 3600);
        writer.saveSite(sandbox.cloudId(), sandbox.baseUrl().toString());

        QProcess app;
        QProcessEnvironment env = appEnvironment(home.path(), sandbox);
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("io.tavolin.Tavolin.tiptap-editor.debug=true"));
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(TAVOLIN_APP_BINARY), {QStringLiteral("--quit-after"), QStringLiteral("60000")});
        QVERIFY2(app.waitForStarted(10000), qPrintable(app.errorString()));
        QByteArray errors;
        const auto waitFor = [&](const QByteArray &line) {
            QElapsedTimer waited;
            waited.start();
            while (!errors.contains(line) && waited.elapsed() < 45000 && app.state() == QProcess::Running) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20); // the sandbox answers
                app.waitForReadyRead(20);
                errors += app.readAllStandardError();
            }
            return errors.contains(line);
        };
        const auto webEngineLoaded = [&app] {
            QFile maps(QStringLiteral("/proc/%1/maps").arg(app.processId()));
            return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
        };

        QVERIFY2(waitFor("Startup checks completed"), errors.constData());
        QVERIFY2(!webEngineLoaded(), "the web engine was loaded with the window");
        QVERIFY2(waitFor("Editor page made ahead"), errors.constData());
        QVERIFY2(waitFor("Editor ready"), errors.constData());
        QVERIFY(webEngineLoaded());
        app.terminate();
        QVERIFY(app.waitForFinished(20000));
        errors += app.readAllStandardError();
        for (const char *fault : {"initialized from a plugin", "WebEngineContext used before", "qrc:/",
                                  "Could not make"})
            QVERIFY2(!errors.contains(fault), errors.constData());
    }

    // The running instance sweeps what an earlier run left in its private
    // folder; a second start (the browser handing back the sign-in) hands
    // its URL over and leaves the files the running instance has open alone.
    void secondStartLeavesTheRunningInstancesFilesAlone()
    {
        SandboxServer sandbox;
        QVERIFY(sandbox.start());
        QTemporaryDir home;
        QVERIFY(home.isValid());
        for (const char *folder : {"tmp", "runtime"}) {
            QVERIFY(QDir().mkpath(home.filePath(QLatin1String(folder))));
            QFile::setPermissions(home.filePath(QLatin1String(folder)),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        const QString privateFolder = home.filePath(QStringLiteral("tmp/tavolin-%1").arg(::getuid()));
        const QString leftover = privateFolder + QStringLiteral("/0d3e/old-report.pdf");
        QVERIFY(writeStartupFile(leftover, "from an earlier run"));
        const QProcessEnvironment env = appEnvironment(home.path(), sandbox);

        QProcess first;
        first.setProcessEnvironment(env);
        QByteArray firstErrors;
        connect(&first, &QProcess::readyReadStandardError, this,
                [&] { firstErrors += first.readAllStandardError(); });
        first.start(QStringLiteral(TAVOLIN_APP_BINARY), {});
        QVERIFY2(first.waitForStarted(10000), qPrintable(first.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(firstErrors.contains("Showing the login screen"), 60000);
        QVERIFY2(!QFile::exists(leftover), firstErrors.constData());

        // What the running instance has open: an attachment handed to
        // another application, a video playing from its copy.
        const QString handedOut = privateFolder + QStringLiteral("/7a1c/notes.txt");
        const QString playing = privateFolder + QStringLiteral("/tavolin-6F1A2B3C-0000-4000-8000-000000000001.mp4");
        QVERIFY(writeStartupFile(handedOut, "open elsewhere"));
        QVERIFY(writeStartupFile(playing, "video"));

        QProcess second;
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(TAVOLIN_APP_BINARY), {QStringLiteral("tavolin://callback?code=abc&state=xyz")});
        QVERIFY2(second.waitForStarted(10000), qPrintable(second.errorString()));
        QSignalSpy secondFinished(&second, &QProcess::finished);
        QVERIFY(secondFinished.wait(60000)); // the first instance must keep answering
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(second.readAllStandardOutput().contains("already running"));

        QVERIFY(QFile::exists(handedOut));
        QVERIFY(QFile::exists(playing));
        QCOMPARE(first.state(), QProcess::Running);
        first.terminate();
        QVERIFY(first.waitForFinished(30000));
    }

    // What the two board shortcuts do in the real window: Ctrl+R loads the
    // board again (a summary changed on the server shows on its card), and
    // Ctrl+F puts the keyboard in the board's search field.
    void refreshAndSearchShortcutsReachTheBoard()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        window->resize(1600, 1000);
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        BoardViewModel *board = signedIn.app->appState()->mainViewModel()->board();
        QTRY_VERIFY_WITH_TIMEOUT(!board->isLoading(), loadTimeoutMs);

        const QString renamed = QStringLiteral("Renamed on the server");
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(signedIn.sandbox.baseUrl().toString() + QStringLiteral("/ex/jira/")
                                     + signedIn.sandbox.cloudId() + QStringLiteral("/rest/api/3/issue/HBR-1")));
        request.setRawHeader("Authorization", "Bearer " + signedIn.sandbox.issueAccessToken().toUtf8());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        std::unique_ptr<QNetworkReply> edit(
            network.put(request, QJsonDocument(QJsonObject{{"fields", QJsonObject{{"summary", renamed}}}}).toJson()));
        QTRY_VERIFY(edit->isFinished());
        QCOMPARE(edit->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 204);
        // Cards are painted, so the board's own copy tells what they show.
        const auto boardSummary = [board] {
            for (const BoardColumn &column : board->columns()) {
                for (const JiraIssue &issue : column.issues) {
                    if (issue.key() == QLatin1String("HBR-1"))
                        return issue.fields().summary;
                }
            }
            return QString();
        };
        QVERIFY(boardSummary() != renamed);

        QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(boardSummary(), renamed, loadTimeoutMs);

        QQuickItem *search = visibleItem(window->contentItem(), QStringLiteral("searchField"));
        QVERIFY(search);
        QVERIFY(!search->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(search->hasActiveFocus());
        typeText(window, QStringLiteral("zq"));
        QCOMPARE(search->property("text").toString(), QStringLiteral("zq"));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
        // The stored session goes with it (tests before this one start signed out).
        signedIn.app.reset();
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).removeRecursively();
    }
};

TAVOLIN_WEBENGINE_TEST_MAIN(AppStartupTest)
#include "tst_AppStartup.moc"
