#include "app/ContentRouter.h"

#include "app/AppLogging.h"

ContentRouter::ContentRouter(const AuthState &initial, QObject *parent)
    : QObject(parent), m_state(initial), m_route(routeFor(initial))
{
}

QString ContentRouter::routeFor(const AuthState &state)
{
    switch (state.kind()) {
    case AuthState::Kind::SelectingSite: return QStringLiteral("sites");
    case AuthState::Kind::Authenticated: return QStringLiteral("main");
    case AuthState::Kind::Error:
    case AuthState::Kind::LoggedOut:
    case AuthState::Kind::Authenticating: return QStringLiteral("login");
    }
    return QStringLiteral("login");
}

QUrl ContentRouter::screenFile() const
{
    if (m_route == QLatin1String("main"))
        return QUrl(QStringLiteral("qrc:/qt/qml/Tavolin/app/MainScreen.qml"));
    if (m_route == QLatin1String("sites"))
        return QUrl(QStringLiteral("qrc:/qt/qml/Tavolin/app/SiteScreen.qml"));
    return QUrl(QStringLiteral("qrc:/qt/qml/Tavolin/app/LoginScreen.qml"));
}

void ContentRouter::setState(const AuthState &state)
{
    if (state == m_state)
        return;
    const AuthState old = std::exchange(m_state, state);
    using Kind = AuthState::Kind;

    // A sign-in with one site goes straight from authenticating to
    // authenticated; one with several passes through the site list. Either
    // way the client is configured exactly once.
    if (state.kind() == Kind::Authenticated
        && (old.kind() == Kind::Authenticating || old.kind() == Kind::SelectingSite)) {
        if (m_onAuthenticated)
            m_onAuthenticated();
    } else if (old.kind() == Kind::Authenticated && state.kind() == Kind::LoggedOut) {
        if (m_onLogout)
            m_onLogout();
    }

    // The hooks run before the screen changes, so the main screen finds the
    // client configured.
    const QString route = routeFor(state);
    if (route != m_route) {
        m_route = route;
        qCInfo(lcUi, "Showing the %s screen", qPrintable(route));
        emit routeChanged();
    }
}
