#include "auth/OAuthError.h"

#include <QCoreApplication>

#include "auth/SignInMessages.h"

OAuthError::OAuthError(Kind kind, QString message, int statusCode, std::optional<QString> detail)
    : UserFacingError(std::move(message)), m_kind(kind), m_statusCode(statusCode),
      m_detail(std::move(detail))
{
}

OAuthError OAuthError::tokenExchangeFailed(int statusCode, std::optional<QString> detail,
                                           std::optional<QString> description, std::optional<int> retryAfter)
{
    // What the server said in its own words, else its error code or a
    // short excerpt of the reply (the detail).
    const bool described = description && !SignInMessages::cleanServerText(*description).isEmpty();
    // The message first: the detail is moved into the error below.
    // Throttled: when to try again says more than the server's error code.
    QString message = statusCode == 429 ? SignInMessages::tooManyRequests(retryAfter)
                                        : SignInMessages::tokenExchangeFailed(statusCode, described ? description : detail);
    OAuthError error(Kind::TokenExchangeFailed, std::move(message), statusCode, std::move(detail));
    error.m_retryAfter = retryAfter;
    return error;
}

OAuthError OAuthError::renewalFailed(const OAuthError &failure)
{
    OAuthError error(failure.m_kind, SignInMessages::renewalFailed(failure.m_statusCode), failure.m_statusCode,
                     failure.m_detail);
    error.m_retryAfter = failure.m_retryAfter;
    return error;
}

OAuthError OAuthError::sitesFetchFailed(int statusCode, std::optional<int> retryAfter)
{
    OAuthError error(Kind::SitesFetchFailed,
                     statusCode == 429 ? SignInMessages::tooManyRequests(retryAfter)
                                       : SignInMessages::sitesFetchFailed(statusCode),
                     statusCode);
    error.m_retryAfter = retryAfter;
    return error;
}

OAuthError OAuthError::noAuthorizationCode()
{
    return OAuthError(Kind::NoAuthorizationCode, QCoreApplication::translate("OAuthError", "No authorization code received from Jira."));
}

OAuthError OAuthError::invalidResponse()
{
    return OAuthError(Kind::InvalidResponse, SignInMessages::invalidResponse());
}

OAuthError OAuthError::authorizationFailed(const QString &error, std::optional<QString> description)
{
    const QString text = description && !SignInMessages::cleanServerText(*description).isEmpty()
                             ? SignInMessages::serverSaid(*description)
                             : SignInMessages::serverSaid(error);
    return OAuthError(Kind::AuthorizationFailed, text, 0, error);
}

OAuthError OAuthError::noSitesAvailable()
{
    return OAuthError(Kind::NoSitesAvailable,
                      QCoreApplication::translate("OAuthError", "No Jira Cloud sites available for this account."));
}

OAuthError OAuthError::missingCredentials()
{
    return OAuthError(Kind::MissingCredentials, QCoreApplication::translate("OAuthError", "OAuth credentials not configured."));
}

bool OAuthError::isRefusal() const
{
    // The token endpoint refuses a revoked, expired or rotated-away refresh
    // token with 400, 401 or 403 (invalid_grant, unauthorized_client). Only a
    // timeout (408) and throttling (429) among the 4xx ask to try again.
    return m_kind == Kind::TokenExchangeFailed && m_statusCode >= 400 && m_statusCode < 500
        && m_statusCode != 408 && m_statusCode != 429;
}
