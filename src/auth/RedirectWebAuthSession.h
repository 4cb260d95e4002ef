#pragma once

#include "auth/WebAuthSession.h"

#include <QPointer>

class QNetworkAccessManager;
#include <QNetworkReply>

// A session for an authorization server that consents without a page (the
// local sandbox): it requests the authorize URL itself and takes the
// redirect's Location when it points at the callback scheme. Used only when
// the server is an http address on this machine, so no browser is needed.
class RedirectWebAuthSession : public WebAuthSession
{
    Q_OBJECT

public:
    RedirectWebAuthSession(QNetworkAccessManager *network, QObject *parent = nullptr);

    void start(const QUrl &authorizeUrl, const QString &callbackScheme) override;
    void cancel() override;

private:
    void finish(Outcome outcome, const QUrl &url, const QString &message);

    QNetworkAccessManager *m_network;
    QPointer<QNetworkReply> m_reply;
    bool m_done = false;
};
