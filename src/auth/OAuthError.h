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
        AuthorizationFailed,
    };

    // The token endpoint answered with a status other than 200. `detail` is
    // what the server said about it for the log (error: error_description,
    // or a short excerpt of a reply that is no OAuth error), `description`
    // its error_description alone, `retryAfter` the seconds of a Retry-After
    // header. The message shows the description, else the detail.
    static OAuthError tokenExchangeFailed(int statusCode, std::optional<QString> detail,
                                          std::optional<QString> description = {},
                                          std::optional<int> retryAfter = {});
    // A renewal of the session that the token endpoint kept failing (not a
    // refusal): the same failure, said as the renewal's.
    static OAuthError renewalFailed(const OAuthError &failure);
    static OAuthError sitesFetchFailed(int statusCode, std::optional<int> retryAfter = {});
    static OAuthError noAuthorizationCode();
    // The reply could not be read (cut short, not JSON, members missing).
    static OAuthError invalidResponse();
    // The callback carried an error other than access_denied.
    static OAuthError authorizationFailed(const QString &error, std::optional<QString> description);
    static OAuthError noSitesAvailable();
    static OAuthError missingCredentials();

    Kind kind() const { return m_kind; }
    int statusCode() const { return m_statusCode; }
    const std::optional<QString> &detail() const { return m_detail; }
    // Seconds the server asked to wait (Retry-After), when it said.
    std::optional<int> retryAfter() const { return m_retryAfter; }

    // The authorization server refused the grant itself (any 4xx but 408 and
    // 429, e.g. 403 invalid_grant): the session cannot be saved by trying again.
    bool isRefusal() const;

private:
    OAuthError(Kind kind, QString message, int statusCode = 0, std::optional<QString> detail = {});

    Kind m_kind;
    int m_statusCode;
    std::optional<QString> m_detail;
    std::optional<int> m_retryAfter;
};
