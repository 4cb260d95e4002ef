#pragma once

#include "model/UserFacingError.h"

#include <QCoreApplication>
#include <QString>
#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>
#include <type_traits>

// What a service call ended with: its value, or why it failed (the message of
// the error, for the log and for the sentence the user sees).
template<class T>
struct Attempt
{
    std::optional<T> value;
    QString failure;
    std::exception_ptr error; // what was thrown, for callers that tell failures apart

    bool succeeded() const { return value.has_value(); }
};

template<>
struct Attempt<void>
{
    bool finished = false;
    QString failure;
    std::exception_ptr error;

    bool succeeded() const { return finished; }
};

// Awaits the task `call` starts and never throws: whatever it throws (also
// while starting) becomes the failure.
template<class T>
QCoro::Task<Attempt<T>> attempt(std::function<QCoro::Task<T>()> call)
{
    Attempt<T> result;
    try {
        auto task = call();
        if constexpr (std::is_void_v<T>) {
            co_await task;
            result.finished = true;
        } else {
            result.value = co_await task;
        }
    } catch (const std::exception &error) {
        result.failure = UserFacingError::describe(error);
        result.error = std::current_exception();
    } catch (...) {
        result.failure = QCoreApplication::translate("Attempt", "Unknown error");
        result.error = std::current_exception();
    }
    co_return result;
}
