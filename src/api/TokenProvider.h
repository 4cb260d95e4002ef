#pragma once

#include <QString>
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
};
