#include "auth/BrowserWebAuthSession.h"

#include <QDesktopServices>
#include <QTimer>

void BrowserWebAuthSession::start(const QUrl &authorizeUrl, const QString &callbackScheme)
{
    Q_UNUSED(callbackScheme)
    if (QDesktopServices::openUrl(authorizeUrl))
        return;
    // Reported after start() returns, like every other outcome.
    QTimer::singleShot(0, this, [this] {
        if (m_done)
            return;
        m_done = true;
        emit completed(Outcome::Failed, QUrl(), tr("Could not open the web browser."));
    });
}

void BrowserWebAuthSession::cancel()
{
    if (m_done)
        return;
    m_done = true;
    emit completed(Outcome::Cancelled, QUrl(), QString());
}
