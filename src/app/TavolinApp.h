#pragma once

#include "api/ServerConfiguration.h"
#include "app/QmlModuleCheck.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>

#include <memory>

class AppCommands;
class AppSettings;
class PictureNetworkAccessManagerFactory;
class AppState;
class ContentRouter;
class HttpAnalyticsClient;
class OAuthManager;
class PreferencesStore;
class QNetworkAccessManager;
class QQmlApplicationEngine;
class QQmlEngine;
class SoftwareUpdater;
class TextCatalogue;
class WindowStateManager;

// The application object: builds the object graph once, in this order —
// the usage-analytics client (from the user's consent), the update check,
// the sign-in objects, the preferences, the application state — loads the
// main window with the menus and the settings window, routes the window on
// the sign-in state, hands URLs of the app's scheme to the sign-in manager,
// and, once the window shows, runs the start-up checks and restores the
// saved window frame half a second later.
class TavolinApp : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        // The preferences file; empty means the default one.
        QString preferencesPath;
        // Delay of the window-frame restore after the window shows.
        int frameRestoreDelayMs = 500;
        // The QML modules looked for before the window loads.
        QStringList requiredQmlModules = QmlModuleCheck::requiredModules();
    };

    explicit TavolinApp(QObject *parent = nullptr);
    TavolinApp(Options options, QObject *parent = nullptr);
    ~TavolinApp() override;

    // Loads the main window. When a QML module the app needs is not
    // installed, shows a window saying so instead (mainWindow() stays null).
    // False when no window could be shown.
    bool start();

    // A URL opened from outside, as the raw text it came as. Only
    // "tavolin://callback…" (scheme and host exactly so) goes on to the
    // sign-in manager; everything else is ignored. Returns whether it went on.
    bool handleOpenURL(const QString &rawUrl);
    // Another start of the app: the main window comes to the front.
    void raiseMainWindow();

    AppState *appState() const { return m_appState; }
    OAuthManager *authManager() const { return m_authManager; }
    AppSettings *settings() const { return m_settings; }
    AppCommands *commands() const { return m_commands; }
    ContentRouter *router() const { return m_router; }
    SoftwareUpdater *updater() const { return m_updater; }
    WindowStateManager *windowStateManager() const { return m_windowState; }
    HttpAnalyticsClient *analytics() const { return m_analytics; }
    QQuickWindow *mainWindow() const { return m_mainWindow; }

    // The main window's content (the screen the router shows) made in
    // `engine`, for the main window's "content": it needs no window, so the
    // start makes it while the GL driver loads. Null (and the errors logged)
    // when it can't be made.
    std::unique_ptr<QObject> makeContent(QQmlEngine &engine) const;

signals:
    // The start reached a stage, for tools that time it from outside: "app"
    // (the application's objects made), "content" (the window's content
    // made), "window" (the window made).
    void startStageReached(const char *stage);
    // The main window is made and holds its content; its first frame is
    // still to come.
    void mainWindowMade(QQuickWindow *window);
    // The start-up checks of this showing of the window have finished.
    void startupChecksFinished();

private:
    void configureAnalytics();
    void makeAppState();
    OAuthManager *makeAuthManager();
    void wireCommands();
    void mainWindowShown();
    bool showStartProblem(const QString &text);
    void restoreWindowFrame();

    // First in, last out: every text the app makes, up to the windows' last, reads from it.
    std::unique_ptr<TextCatalogue> m_catalogue;
    Options m_options;
    ServerConfiguration m_serverConfiguration;
    std::unique_ptr<PreferencesStore> m_preferences;
    QNetworkAccessManager *m_network = nullptr;
    HttpAnalyticsClient *m_analytics = nullptr;
    SoftwareUpdater *m_updater = nullptr;
    OAuthManager *m_authManager = nullptr;
    AppSettings *m_settings = nullptr;
    AppState *m_appState = nullptr;
    AppCommands *m_commands = nullptr;
    ContentRouter *m_router = nullptr;
    WindowStateManager *m_windowState = nullptr;
    // Made for this app's server (a local one may serve pictures over plain
    // HTTP); outlives the engine that uses it.
    std::unique_ptr<PictureNetworkAccessManagerFactory> m_pictures;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QPointer<QQuickWindow> m_mainWindow;
};
