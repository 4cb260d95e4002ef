#pragma once

#include "api/TokenProvider.h"

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QString>
#include <QTimer>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

// Runs a coroutine to its end in a local event loop and keeps its result or
// the exception it threw.
template<class T>
struct TaskOutcome
{
    std::optional<T> value;
    std::exception_ptr error;
    bool finished = false;

    template<class E>
    std::optional<E> errorAs() const
    {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E &e) {
            return e;
        } catch (...) {
        }
        return std::nullopt;
    }
};

namespace detail {

template<class T>
QCoro::Task<void> captureOutcome(QCoro::Task<T> task, TaskOutcome<T> *out, QEventLoop *loop)
{
    try {
        out->value = co_await std::move(task);
    } catch (...) {
        out->error = std::current_exception();
    }
    out->finished = true;
    loop->quit();
}

inline QCoro::Task<bool> voidAsBool(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return true;
}

} // namespace detail

template<class T>
TaskOutcome<T> runTask(QCoro::Task<T> task, int timeoutMs = 60000)
{
    TaskOutcome<T> out;
    QEventLoop loop;
    auto runner = detail::captureOutcome(std::move(task), &out, &loop);
    if (!out.finished) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return out;
}

inline TaskOutcome<bool> runTask(QCoro::Task<void> task, int timeoutMs = 60000)
{
    return runTask(detail::voidAsBool(std::move(task)), timeoutMs);
}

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
