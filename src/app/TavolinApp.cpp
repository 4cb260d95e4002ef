#include "app/PictureNetworkAccessManagerFactory.h"
#include "app/TavolinApp.h"

#include "app/AppCommands.h"
#include "app/AppConfiguration.h"
#include "app/AppSettings.h"
#include "app/AppState.h"
#include "app/ContentRouter.h"
#include "app/HttpAnalyticsClient.h"
#include "app/AppLogging.h"
#include "app/PreferencesStore.h"
#include "app/QmlModuleCheck.h"
#include "app/SoftwareUpdater.h"
#include "app/WindowStateManager.h"
#include "auth/CloudSiteManager.h"
#include "auth/OAuthCallback.h"
#include "auth/OAuthManager.h"
#include "auth/SecretKeyring.h"
#include "auth/TokenStore.h"
#include "core/AppIdentity.h"
#include "core/TextCatalogue.h"
#include "richtext/WebEngineSetup.h"
#include "services/DetachedTask.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QTextStream>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <exception>

namespace {

const QString mainWindowUrl = QStringLiteral("qrc:/qt/qml/Tavolin/app/MainWindow.qml");
const QString contentViewUrl = QStringLiteral("qrc:/qt/qml/Tavolin/app/ContentView.qml");

} // namespace

TavolinApp::TavolinApp(QObject *parent) : TavolinApp(Options(), parent) {}

TavolinApp::TavolinApp(Options options, QObject *parent)
    : QObject(parent),
      m_catalogue(std::make_unique<TextCatalogue>()),
      m_options(std::move(options)),
      m_serverConfiguration(ServerConfiguration::load())
{
    m_preferences = std::make_unique<PreferencesStore>(
        m_options.preferencesPath.isEmpty() ? PreferencesStore::defaultFilePath() : m_options.preferencesPath);
    // A width still settling after a drag reaches the disk at quit (and
    // again when the store goes, should anything change after this).
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { m_preferences->flush(); });
    m_network = new QNetworkAccessManager(this);
    configureAnalytics();
    m_updater = new SoftwareUpdater(AppConfiguration::load().updateFeedUrl, this);
    makeAppState();
    m_windowState = new WindowStateManager(m_preferences.get(), this);
    m_commands = new AppCommands(this);
    m_router = new ContentRouter(m_authManager->authState(), this);
    m_router->setOnAuthenticated([this] { m_appState->onAuthenticated(); });
    m_router->setOnLogout([this] { m_appState->onLogout(); });
    connect(m_authManager, &OAuthManager::authStateChanged, this,
            [this] { m_router->setState(m_authManager->authState()); });
    wireCommands();
}

TavolinApp::~TavolinApp()
{
    // The windows go before the objects they show.
    m_engine.reset();
}

void TavolinApp::configureAnalytics()
{
    const AppConfiguration configuration = AppConfiguration::load();
    HttpAnalyticsClient::Configuration client;
    client.projectKey = configuration.analyticsProjectKey;
    client.ingestionEndpoint = configuration.analyticsEndpoint;
    client.captureApplicationLifecycleEvents = true;
    client.captureScreenViews = false;
    client.optOut = !HttpAnalyticsClient::isAnalyticsEnabled(*m_preferences);
    // The installation's anonymous id is made only when something may be sent.
    if (!client.projectKey.isEmpty() && !client.ingestionEndpoint.isEmpty() && !client.optOut)
        client.anonymousId = HttpAnalyticsClient::anonymousId(*m_preferences);
    m_analytics = new HttpAnalyticsClient(client, this);
}

OAuthManager *TavolinApp::makeAuthManager()
{
    // The token file in its default folder; the manager drops a record
    // stored under other scopes, then starts signed in when an access
    // token, a refresh token and a cloud id are stored.
    // The record lives in the desktop's keyring. A local test site (the
    // sandbox) and a test run (whose files go to test folders) keep it in
    // the file: no test ever reaches the user's keyring.
    std::unique_ptr<SecretKeyring> keyring;
    if (OAuthManager::authServerIsLocal(m_serverConfiguration.authBaseUrl)) {
        qCInfo(lcAppState, "Signed in to a test site on this machine: the sign-in is kept in a file");
    } else if (!QStandardPaths::isTestModeEnabled()) {
        keyring = std::make_unique<SecretKeyring>(QString::fromLatin1(AppIdentity::identifier),
                                                  QStringLiteral("sign-in"));
    }
    auto tokenStore = std::make_unique<TokenStore>(QString(), std::move(keyring));
    auto siteManager = std::make_unique<CloudSiteManager>(m_network, m_serverConfiguration.gatewayBaseUrl);
    return new OAuthManager(m_serverConfiguration, std::move(tokenStore), std::move(siteManager), m_network,
                            m_analytics, this);
}

void TavolinApp::makeAppState()
{
    m_authManager = makeAuthManager();
    m_settings = new AppSettings(m_preferences.get(), this);
    m_appState = new AppState(m_authManager, m_settings, m_serverConfiguration, m_analytics, this);
    m_appState->setIdentifiesAccounts(true);
    connect(m_appState, &AppState::startupChecksFinished, this, &TavolinApp::startupChecksFinished);
}

void TavolinApp::wireCommands()
{
    auto authenticated = [this] {
        m_commands->setAuthenticated(m_authManager->authState().kind() == AuthState::Kind::Authenticated);
    };
    auto projectSelected = [this] { m_commands->setProjectSelected(m_settings->selectedProjectKey().has_value()); };
    auto canCheck = [this] { m_commands->setCanCheckForUpdates(m_updater->canCheckForUpdates()); };
    authenticated();
    projectSelected();
    canCheck();
    connect(m_authManager, &OAuthManager::authStateChanged, m_commands, authenticated);
    connect(m_settings, &AppSettings::selectedProjectKeyChanged, m_commands, projectSelected);
    connect(m_updater, &SoftwareUpdater::canCheckForUpdatesChanged, m_commands, canCheck);
    connect(m_commands, &AppCommands::checkForUpdates, m_updater, &SoftwareUpdater::checkForUpdates);
    connect(m_commands, &AppCommands::quit, QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

bool TavolinApp::start()
{
    emit startStageReached("app");
    // Text in the windows is drawn as the desktop draws it, with its hinted
    // glyphs, as the board's card pictures are: the same look throughout, and
    // a first frame that prepares each glyph in a fraction of the time a
    // distance field takes (about 25 ms less for a board's first frame with
    // a software GL driver).
    QQuickWindow::setTextRenderType(QQuickWindow::NativeTextRendering);
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    if (!m_pictures)
        m_pictures = std::make_unique<PictureNetworkAccessManagerFactory>(m_serverConfiguration.gatewayIsLocal());
    m_engine->setNetworkAccessManagerFactory(m_pictures.get());
    if (const QStringList missing = QmlModuleCheck::missingModules(*m_engine, m_options.requiredQmlModules);
        !missing.isEmpty()) {
        WebEngineSetup::waitForSharedContext();
        return showStartProblem(QmlModuleCheck::problemText(missing));
    }
    // While the shared GL context may still be in the making, the window's
    // types are read and its content is made (the screen it opens on, with
    // all it makes at once: no window is needed for that). The window is
    // made once the context is there, and takes the content in. The engine
    // keeps the types read for the load.
    const QQmlComponent windowTypes(m_engine.get(), QUrl(mainWindowUrl));
    std::unique_ptr<QObject> content = makeContent(*m_engine);
    emit startStageReached("content");
    WebEngineSetup::waitForSharedContext();
    if (!content)
        return false;
    m_engine->setInitialProperties({
        {QStringLiteral("appState"), QVariant::fromValue<QObject *>(m_appState)},
        {QStringLiteral("authManager"), QVariant::fromValue<QObject *>(m_authManager)},
        {QStringLiteral("router"), QVariant::fromValue<QObject *>(m_router)},
        {QStringLiteral("commands"), QVariant::fromValue<QObject *>(m_commands)},
        {QStringLiteral("updater"), QVariant::fromValue<QObject *>(m_updater)},
        {QStringLiteral("windowState"), QVariant::fromValue<QObject *>(m_windowState)},
        {QStringLiteral("content"), QVariant::fromValue<QObject *>(content.get())},
    });
    m_engine->load(QUrl(mainWindowUrl));
    emit startStageReached("window");
    const QList<QObject *> roots = m_engine->rootObjects();
    m_mainWindow = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
    if (!m_mainWindow)
        return false;
    // The window put the content in its scene; it goes with the window.
    content.release()->setParent(m_mainWindow);
    emit mainWindowMade(m_mainWindow);
    qCInfo(lcUi, "Showing the %s screen", qPrintable(m_router->route()));

    if (m_mainWindow->isVisible())
        mainWindowShown();
    else
        connect(m_mainWindow, &QWindow::visibleChanged, this, [this](bool visible) {
            if (visible)
                mainWindowShown();
        }, Qt::SingleShotConnection);
    // The signed-in content replaces the sign-in screen: the checks and the
    // frame restore run again for it.
    connect(m_router, &ContentRouter::routeChanged, this, [this] {
        if (m_router->route() == QLatin1String("main") && m_mainWindow && m_mainWindow->isVisible())
            mainWindowShown();
    });
    return true;
}

std::unique_ptr<QObject> TavolinApp::makeContent(QQmlEngine &engine) const
{
    QQmlComponent component(&engine, QUrl(contentViewUrl));
    std::unique_ptr<QObject> content(component.createWithInitialProperties({
        {QStringLiteral("appState"), QVariant::fromValue<QObject *>(m_appState)},
        {QStringLiteral("authManager"), QVariant::fromValue<QObject *>(m_authManager)},
        {QStringLiteral("router"), QVariant::fromValue<QObject *>(m_router)},
        {QStringLiteral("commands"), QVariant::fromValue<QObject *>(m_commands)},
    }));
    if (!content)
        qCCritical(lcUi).noquote() << "The window's content can't be made:" << component.errorString();
    return content;
}

bool TavolinApp::showStartProblem(const QString &text)
{
    QTextStream(stderr) << text << Qt::endl;
    // A window of plain Qt Quick, which is there whenever this program runs.
    QQmlComponent component(m_engine.get());
    component.setData(QByteArrayLiteral("import QtQuick\n"
                                        "Window {\n"
                                        "    id: window\n"
                                        "    property string problem\n"
                                        "    title: \"Tavolin\"; width: 560; height: 160; visible: true\n"
                                        "    Text {\n"
                                        "        anchors.fill: parent; anchors.margins: 24\n"
                                        "        text: window.problem; textFormat: Text.PlainText; wrapMode: Text.Wrap\n"
                                        "    }\n"
                                        "}\n"),
                      QUrl(QStringLiteral("qrc:/tavolin-start-problem.qml")));
    QObject *window = component.createWithInitialProperties({{QStringLiteral("problem"), text}});
    if (!window)
        return false;
    window->setParent(this);
    return true;
}

void TavolinApp::mainWindowShown()
{
    // Whole on its screen from the start (a saved frame comes back after
    // the delay, fitted the same way).
    m_windowState->fitToScreen(m_mainWindow);
    QTimer::singleShot(m_options.frameRestoreDelayMs, this, &TavolinApp::restoreWindowFrame);
    runDetached(m_appState->performStartupChecks(), lcAppState);
}

void TavolinApp::restoreWindowFrame()
{
    if (m_mainWindow)
        m_windowState->restoreFrame(m_mainWindow);
}

void TavolinApp::raiseMainWindow()
{
    if (!m_mainWindow)
        return;
    // As it was: maximised, full-screen or as the user sized it. (show()
    // would make it normal again.) A minimised window comes back to the
    // state it had before.
    if (m_mainWindow->windowStates() & Qt::WindowMinimized)
        m_mainWindow->setWindowStates(m_mainWindow->windowStates() & ~Qt::WindowMinimized);
    if (!m_mainWindow->isVisible())
        m_mainWindow->setVisible(true);
    m_mainWindow->raise();
    m_mainWindow->requestActivate();
    qCInfo(lcUi, "Another start of Tavolin: main window raised");
}

bool TavolinApp::handleOpenURL(const QString &rawUrl)
{
    // Judged on the raw text (scheme and host exact, case-sensitive); the
    // sign-in manager ignores anything else, and so does this.
    const bool isCallback = OAuthCallback::isCallbackURL(rawUrl);
    m_authManager->handleOpenURL(rawUrl);
    return isCallback;
}
