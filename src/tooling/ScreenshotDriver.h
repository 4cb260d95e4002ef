#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class AppCommands;
class AppState;
class OAuthManager;
class TavolinApp;

// Drives the running app into one named state for scripts/screenshots and
// says "tavolin-screenshot-ready <name>" on standard output once it is
// there, and "tavolin-screenshot-unsettled <name>" when a picture of it
// loads again afterwards (then "ready" again once it has settled). Exists only when TAVOLIN_SCREENSHOT_STATE names a state; the app
// never builds it otherwise (attachIfRequested). Signs in (the sandbox's redirect sign-in needs
// no browser), picks the first site, the project and the board, then runs
// the state's own steps.
//
// Adding a view: add an entry to states() whose function does one step per
// call and answers true once the view shows what the picture should show.
class ScreenshotDriver : public QObject
{
    Q_OBJECT
public:
    struct Context
    {
        AppState *appState;
        AppCommands *commands;
        int ticks; // calls so far for this state
    };
    using Step = std::function<bool(Context &)>;

    ScreenshotDriver(const QString &state, AppState *appState, OAuthManager *authManager, AppCommands *commands,
                     QObject *parent = nullptr);

    // When TAVOLIN_SCREENSHOT_STATE names a state, drives `app` into it
    // once its main window is made. Call before app.start().
    static void attachIfRequested(TavolinApp &app);

    // The state named by TAVOLIN_SCREENSHOT_STATE, or "" (no driver).
    static QString requestedState();
    static const QHash<QString, Step> &states();

private:
    void tick();

    QString m_state;
    QPointer<AppState> m_appState;
    QPointer<OAuthManager> m_authManager;
    QPointer<AppCommands> m_commands;
    QTimer m_timer;
    int m_ticks = 0;
    int m_settledTicks = 0;
    bool m_done = false;
};
