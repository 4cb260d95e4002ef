#include "auth/OAuthError.h"

OAuthError::OAuthError(Kind kind, QString message, int statusCode, std::optional<QString> detail)
    : UserFacingError(std::move(message)), m_kind(kind), m_statusCode(statusCode),
      m_detail(std::move(detail))
{
}

OAuthError OAuthError::tokenExchangeFailed(int statusCode, std::optional<QString> detail)
{
    const QString text = QStringLiteral("Token exchange failed (HTTP %1): %2")
                             .arg(statusCode)
                             .arg(detail ? *detail : QStringLiteral("Unknown error"));
    return OAuthError(Kind::TokenExchangeFailed, text, statusCode, std::move(detail));
}

OAuthError OAuthError::sitesFetchFailed(int statusCode)
{
    return OAuthError(Kind::SitesFetchFailed,
                      QStringLiteral("Failed to fetch Jira sites (HTTP %1).").arg(statusCode), statusCode);
}

OAuthError OAuthError::noAuthorizationCode()
{
    return OAuthError(Kind::NoAuthorizationCode, QStringLiteral("No authorization code received from Jira."));
}

OAuthError OAuthError::invalidResponse()
{
    return OAuthError(Kind::InvalidResponse, QStringLiteral("Invalid response from authentication server."));
}

OAuthError OAuthError::noSitesAvailable()
{
    return OAuthError(Kind::NoSitesAvailable,
                      QStringLiteral("No Jira Cloud sites available for this account."));
}

OAuthError OAuthError::missingCredentials()
{
    return OAuthError(Kind::MissingCredentials, QStringLiteral("OAuth credentials not configured."));
}

bool OAuthError::isRefusal() const
{
    // The token endpoint refuses a revoked, expired or rotated-away refresh
    // token with 400, 401 or 403 (invalid_grant, unauthorized_client). Only a
    // timeout (408) and throttling (429) among the 4xx ask to try again.
    return m_kind == Kind::TokenExchangeFailed && m_statusCode >= 400 && m_statusCode < 500
        && m_statusCode != 408 && m_statusCode != 429;
}
