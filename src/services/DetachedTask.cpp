#include "services/DetachedTask.h"

#include <exception>

namespace {

QCoro::Task<void> guarded(QCoro::Task<void> task, LogCategoryFunction category)
{
    try {
        co_await task;
    } catch (const std::exception &error) {
        qCCritical(category, "Unexpected failure: %s", error.what());
    } catch (...) {
        qCCritical(category, "Unexpected failure");
    }
}

} // namespace

void runDetached(QCoro::Task<void> task, LogCategoryFunction category)
{
    guarded(std::move(task), category);
}
