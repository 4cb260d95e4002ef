#pragma once

#include "services/Attempt.h"

#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// Awaits the task `fetch` starts and gives its value. When it fails, gives
// nothing and logs "<failure>: <reason>" as critical under `category`, unless
// `owner` (the view model that asked) is gone by then. For the lists a
// screen offers that stay empty when they can't be loaded.
template<class T>
QCoro::Task<std::optional<T>> fetchOrLog(QObject *owner, std::function<QCoro::Task<T>()> fetch,
                                         QMessageLogger::CategoryFunction category, QString failure)
{
    const QPointer<QObject> asker(owner);
    auto trying = attempt<T>(std::move(fetch));
    const Attempt<T> result = co_await trying;
    if (!result.succeeded() && asker)
        qCCritical(category, "%s: %s", qUtf8Printable(failure), qUtf8Printable(result.failure));
    co_return result.value;
}
