#pragma once

#include "model/UserFacingError.h"

#include <optional>

// The errors of signing in, each with the message the user sees.
class OAuthError : public UserFacingError
{
public:
    enum class Kind {
        TokenExchangeFailed,
        SitesFetchFailed,
        NoAuthorizationCode,
        InvalidResponse,
        NoSitesAvailable,
        MissingCredentials,
    };

    // The token endpoint answered with a status other than 200. `detail` is
    // what the server said about it (already reduced to error/error_description).
    static OAuthError tokenExchangeFailed(int statusCode, std::optional<QString> detail);
    static OAuthError sitesFetchFailed(int statusCode);
    static OAuthError noAuthorizationCode();
    static OAuthError invalidResponse();
    static OAuthError noSitesAvailable();
    static OAuthError missingCredentials();

    Kind kind() const { return m_kind; }
    int statusCode() const { return m_statusCode; }
    const std::optional<QString> &detail() const { return m_detail; }

    // The authorization server refused the grant itself (any 4xx but 408 and
    // 429, e.g. 403 invalid_grant): the session cannot be saved by trying again.
    bool isRefusal() const;

private:
    OAuthError(Kind kind, QString message, int statusCode = 0, std::optional<QString> detail = {});

    Kind m_kind;
    int m_statusCode;
    std::optional<QString> m_detail;
};
