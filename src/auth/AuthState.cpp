#include "auth/AuthState.h"

AuthState AuthState::selectingSite(QList<CloudSite> sites)
{
    AuthState state(Kind::SelectingSite);
    state.m_sites = std::move(sites);
    return state;
}

AuthState AuthState::error(QString message)
{
    AuthState state(Kind::Error);
    state.m_message = std::move(message);
    return state;
}

bool operator==(const AuthState &a, const AuthState &b)
{
    if (a.m_kind != b.m_kind)
        return false;
    switch (a.m_kind) {
    case AuthState::Kind::SelectingSite:
        if (a.m_sites.size() != b.m_sites.size())
            return false;
        for (qsizetype i = 0; i < a.m_sites.size(); ++i) {
            if (a.m_sites[i].id != b.m_sites[i].id)
                return false;
        }
        return true;
    case AuthState::Kind::Error:
        return a.m_message == b.m_message;
    default:
        return true;
    }
}
