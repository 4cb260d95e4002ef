#pragma once

#include "api/TokenProvider.h"
#include "support/TaskRunner.h"

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QString>
#include <QTimer>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

// A token provider with a fixed token that counts its calls; hooks run
// inside the calls (and may throw, or change the client's configuration).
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
