#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <exception>
#include <optional>
#include <stdexcept>
#include <utility>

// The one way tests run a coroutine: to its end on a local event loop,
// keeping its value or the exception it threw (QCoro::waitFor loses
// exceptions and can hang after one).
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

// Runs a task and returns its value, or rethrows its exception; throws when
// it does not finish in time.
template<class T>
T await(QCoro::Task<T> &&task, int timeoutMs = 120000)
{
    TaskOutcome<T> out = runTask(std::move(task), timeoutMs);
    if (out.error)
        std::rethrow_exception(out.error);
    if (!out.finished)
        throw std::runtime_error("the task did not finish in time");
    return std::move(*out.value);
}

inline void await(QCoro::Task<void> &&task, int timeoutMs = 120000)
{
    await(detail::voidAsBool(std::move(task)), timeoutMs);
}
