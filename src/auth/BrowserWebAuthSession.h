#pragma once

#include "auth/WebAuthSession.h"

// Signs in through the user's own browser (RFC 8252): opens the authorize URL
// with the desktop's URL handler. The redirect to tavolin://callback reaches
// the app through the desktop file's scheme handler and the single-instance
// hand-off, and from there OAuthManager::handleOpenURL; so this session only
// ever completes by cancel() or by failing to open the browser.
class BrowserWebAuthSession : public WebAuthSession
{
    Q_OBJECT

public:
    using WebAuthSession::WebAuthSession;

    void start(const QUrl &authorizeUrl, const QString &callbackScheme) override;
    void cancel() override;

private:
    bool m_done = false;
};
