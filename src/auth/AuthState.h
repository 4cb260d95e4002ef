#pragma once

#include "auth/CloudSite.h"

#include <QList>
#include <QObject>
#include <QString>

// The cases of the sign-in state.
namespace AuthStateKind {
Q_NAMESPACE
enum Value { SelectingSite, Error, LoggedOut, Authenticating, Authenticated };
Q_ENUM_NS(Value)
} // namespace AuthStateKind

// The sign-in state with its payload: the reachable sites while the user
// chooses one, or the message of a failed sign-in.
class AuthState
{
public:
    using Kind = AuthStateKind::Value;

    static AuthState selectingSite(QList<CloudSite> sites);
    static AuthState error(QString message);
    static AuthState loggedOut() { return AuthState(Kind::LoggedOut); }
    static AuthState authenticating() { return AuthState(Kind::Authenticating); }
    static AuthState authenticated() { return AuthState(Kind::Authenticated); }

    Kind kind() const { return m_kind; }
    // The sites of selectingSite, in the order the server listed them; empty otherwise.
    const QList<CloudSite> &sites() const { return m_sites; }
    // The message of error; empty otherwise.
    const QString &message() const { return m_message; }

    // Same case and, for selectingSite, the same site ids in the same order
    // (names, addresses and avatars ignored); for error, the same message.
    friend bool operator==(const AuthState &a, const AuthState &b);

private:
    explicit AuthState(Kind kind) : m_kind(kind) {}

    Kind m_kind = Kind::LoggedOut;
    QList<CloudSite> m_sites;
    QString m_message;
};
