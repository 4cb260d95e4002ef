#pragma once

#include <QtQml/qqmlregistration.h>

#include "auth/AuthState.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

// Routes the main window on the sign-in state and turns sign-in
// transitions into calls on the application state:
//
// | state                             | screen   |
// |-----------------------------------|----------|
// | selectingSite                     | "sites"  |
// | authenticated                     | "main"   |
// | error, loggedOut, authenticating  | "login"  |
//
// On a change (never for the state it starts with):
// - to authenticated from authenticating or from the site list: a sign-in
//   completed, onAuthenticated runs once;
// - from authenticated to loggedOut: onLogout runs once;
// - every other pair does nothing.
class ContentRouter : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")
    Q_PROPERTY(QString route READ route NOTIFY routeChanged)
    // The file of the route's screen.
    Q_PROPERTY(QUrl screenFile READ screenFile NOTIFY routeChanged)

public:
    explicit ContentRouter(const AuthState &initial, QObject *parent = nullptr);

    void setOnAuthenticated(std::function<void()> callback) { m_onAuthenticated = std::move(callback); }
    void setOnLogout(std::function<void()> callback) { m_onLogout = std::move(callback); }

    QString route() const { return m_route; }
    QUrl screenFile() const;
    const AuthState &state() const { return m_state; }

    // The sign-in manager's new state. Equal states are no change.
    void setState(const AuthState &state);

    static QString routeFor(const AuthState &state);

signals:
    void routeChanged();

private:
    AuthState m_state;
    QString m_route;
    std::function<void()> m_onAuthenticated;
    std::function<void()> m_onLogout;
};
