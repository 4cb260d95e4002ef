#pragma once

#include <QLoggingCategory>

// The native document renderer logs under the application's view category.
Q_DECLARE_LOGGING_CATEGORY(lcRenderer)
