#pragma once

#include "settings/SettingsAccount.h"

class AppState;

// The settings window's account, consent and sign-out, passed on to the
// application's state (which owns this adapter).
class AppStateSettingsAccount : public SettingsAccount
{
    Q_OBJECT
public:
    explicit AppStateSettingsAccount(AppState *state);

    QString connectedSiteUrl() const override;
    QString connectedCloudId() const override;
    bool shareUsageData() const override;
    void setShareUsageData(bool share) override;
    int commentsBeingSent() const override;
    bool waitingToSignOut() const override;
    QString signOutWaitOutcome() const override;
    bool hasUnsentWork() const override;
    bool hasUnsentWorkBesidesSending() const override;
    void signOut() override;
    void signOutWhenSent() override;
    void cancelSignOut() override;

private:
    AppState *m_state;
};
