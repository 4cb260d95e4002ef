#include "app/AppStateSettingsAccount.h"

#include "app/AppState.h"

AppStateSettingsAccount::AppStateSettingsAccount(AppState *state)
    : SettingsAccount(state), m_state(state)
{
    connect(state, &AppState::connectionChanged, this, &SettingsAccount::connectionChanged);
    connect(state, &AppState::shareUsageDataChanged, this, &SettingsAccount::shareUsageDataChanged);
    connect(state, &AppState::commentsBeingSentChanged, this, &SettingsAccount::commentsBeingSentChanged);
    connect(state, &AppState::signOutWaitChanged, this, &SettingsAccount::signOutWaitChanged);
}

QString AppStateSettingsAccount::connectedSiteUrl() const
{
    return m_state->connectedSiteUrl();
}

QString AppStateSettingsAccount::connectedCloudId() const
{
    return m_state->connectedCloudId();
}

bool AppStateSettingsAccount::shareUsageData() const
{
    return m_state->shareUsageData();
}

void AppStateSettingsAccount::setShareUsageData(bool share)
{
    m_state->setShareUsageData(share);
}

int AppStateSettingsAccount::commentsBeingSent() const
{
    return m_state->commentsBeingSent();
}

bool AppStateSettingsAccount::waitingToSignOut() const
{
    return m_state->waitingToSignOut();
}

QString AppStateSettingsAccount::signOutWaitOutcome() const
{
    return m_state->signOutWaitOutcome();
}

bool AppStateSettingsAccount::hasUnsentWork() const
{
    return m_state->hasUnsentWork();
}

bool AppStateSettingsAccount::hasUnsentWorkBesidesSending() const
{
    return m_state->hasUnsentWorkBesidesSending();
}

void AppStateSettingsAccount::signOut()
{
    m_state->signOut();
}

void AppStateSettingsAccount::signOutWhenSent()
{
    m_state->signOutWhenSent();
}

void AppStateSettingsAccount::cancelSignOut()
{
    m_state->cancelSignOut();
}
