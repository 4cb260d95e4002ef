#pragma once

#include "model/UserFacingError.h"

#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>

// Awaits the task `fetch` starts and gives its value. When it throws, gives
// nothing and logs "<failure>: <reason>" as critical under `category`, unless
// `owner` (the view model that asked) is gone by then. For the lists a
// screen offers that stay empty when they can't be loaded.
template<class T>
QCoro::Task<std::optional<T>> fetchOrLog(QObject *owner, std::function<QCoro::Task<T>()> fetch,
                                         QMessageLogger::CategoryFunction category, QString failure)
{
    const QPointer<QObject> asker(owner);
    QString reason;
    try {
        auto task = fetch();
        T value = co_await task;
        co_return std::optional<T>(std::move(value));
    } catch (const std::exception &error) {
        reason = UserFacingError::describe(error);
    } catch (...) {
        reason = QStringLiteral("Unknown error");
    }
    if (asker)
        qCCritical(category, "%s: %s", qUtf8Printable(failure), qUtf8Printable(reason));
    co_return std::nullopt;
}
