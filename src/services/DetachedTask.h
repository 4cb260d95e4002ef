#pragma once

#include <QCoro/QCoroTask>
#include <QLoggingCategory>

// Runs a task nobody awaits (a view's action); an exception escaping it is
// logged under the given category instead of being lost.
using LogCategoryFunction = const QLoggingCategory &(*)();
void runDetached(QCoro::Task<void> task, LogCategoryFunction category);
