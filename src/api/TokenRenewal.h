#pragma once

#include "api/TokenProvider.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>

#include <optional>

class APIError;

// The bearer token of the client's requests and its renewal, through the
// sign-in manager's TokenProvider: a valid token before a request is built,
// the stored one for a download, and after the site refused a token (401)
// the one to resend with, or none, when the request is to fail as it is
// (the provider may have ended the session). The provider shares one
// refresh among all the requests waiting for it.
//
// A provider cleared (signed out) while a refresh runs leaves the request
// unauthorized; the provider's own failure to renew becomes
// tokenRefreshFailed, an APIError passes through.
class TokenRenewal : public QObject
{
    Q_OBJECT
public:
    explicit TokenRenewal(QObject *parent = nullptr);

    void setProvider(TokenProvider *provider) { m_provider = provider; }
    TokenProvider *provider() const { return m_provider; }

    // The provider's ensureValidToken, then its current token.
    QCoro::Task<QString> freshToken();
    // The stored token, without a refresh.
    QCoro::Task<QString> storedToken();
    // See TokenProvider::tokenAfterRejection; `authorization` is the header
    // the refused request carried.
    QCoro::Task<std::optional<QString>> tokenAfterRejection(QByteArray authorization, bool renewedBefore);
    // The Authorization header to resend a refused request with, or none.
    QCoro::Task<std::optional<QByteArray>> renewedAuthorization(QByteArray authorization, bool renewedBefore);
    // A renewed token was refused as well: the provider is told (it ends the
    // session); its failure is left out, as the 401 says what happened.
    QCoro::Task<void> endSession(QByteArray authorization, bool renewedBefore);

    static QByteArray bearer(const QString &token) { return "Bearer " + token.toUtf8(); }

private:
    // The renewal went away with its client while a token was awaited.
    static APIError gone();

    TokenProvider *m_provider = nullptr;
};
