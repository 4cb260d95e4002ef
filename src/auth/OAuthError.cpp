#include "auth/OAuthError.h"

#include "auth/SignInMessages.h"

OAuthError::OAuthError(Kind kind, QString message, int statusCode, std::optional<QString> detail)
    : UserFacingError(std::move(message)), m_kind(kind), m_statusCode(statusCode),
      m_detail(std::move(detail))
{
}

OAuthError OAuthError::tokenExchangeFailed(int statusCode, std::optional<QString> detail,
                                           std::optional<QString> description, std::optional<int> retryAfter)
{
    QString text;
    if (statusCode == 429 || (statusCode == 503 && retryAfter))
        text = SignInMessages::busy(retryAfter);
    else if (description && !SignInMessages::cleanServerText(*description).isEmpty())
        text = SignInMessages::serverSaid(*description);
    else if (statusCode >= 500)
        text = SignInMessages::unavailable(statusCode);
    else
        text = SignInMessages::refused(statusCode);
    OAuthError error(Kind::TokenExchangeFailed, text, statusCode, std::move(detail));
    error.m_retryAfter = retryAfter;
    return error;
}

OAuthError OAuthError::sitesFetchFailed(int statusCode, std::optional<int> retryAfter)
{
    const QString text = statusCode == 429 ? SignInMessages::busy(retryAfter) : SignInMessages::sitesFailed(statusCode);
    OAuthError error(Kind::SitesFetchFailed, text, statusCode);
    error.m_retryAfter = retryAfter;
    return error;
}

OAuthError OAuthError::noAuthorizationCode()
{
    return OAuthError(Kind::NoAuthorizationCode, QStringLiteral("No authorization code received from Jira."));
}

OAuthError OAuthError::invalidResponse()
{
    return OAuthError(Kind::InvalidResponse, SignInMessages::unreadableReply());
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
