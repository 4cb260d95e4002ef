#pragma once

#include <QString>
#include <optional>
#include <QCoro/QCoroTask>

// What the API client needs of the sign-in manager: make sure a valid access
// token is stored (refreshing it when needed) and read it. Both may throw;
// errors reach the client's callers unchanged.
class TokenProvider
{
public:
    virtual ~TokenProvider() = default;
    virtual QCoro::Task<void> ensureValidToken() = 0;
    virtual QCoro::Task<QString> currentAccessToken() = 0;
    // The server answered 401 to a request sent with `rejectedToken`
    // (`renewedBefore`: this request was already resent once after a 401).
    // Gives the token to resend with, or nothing when the request should
    // fail as it is (the provider may have ended the session). Without an
    // answer of its own, a provider resends with the same token.
    virtual QCoro::Task<std::optional<QString>> tokenAfterRejection(QString rejectedToken, bool renewedBefore)
    {
        Q_UNUSED(renewedBefore)
        co_return rejectedToken;
    }
};
