#pragma once

// The token provider of the client, service and benchmark runs: a fixed
// token, its calls counted; hooks run inside the calls (and may throw, as a
// renewal that failed does, or change the client's configuration).

#include "api/TokenProvider.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class FakeTokenProvider : public TokenProvider
{
public:
    QString token;
    int ensureCalls = 0;
    int tokenCalls = 0;
    std::function<void()> onEnsure;
    std::function<void()> onToken;

    QCoro::Task<void> ensureValidToken() override
    {
        ++ensureCalls;
        if (onEnsure)
            onEnsure();
        co_return;
    }

    QCoro::Task<QString> currentAccessToken() override
    {
        ++tokenCalls;
        if (onToken)
            onToken();
        co_return QString(token); // a copy: QCoro 0.8 moves from a non-const lvalue in co_return
    }
};
