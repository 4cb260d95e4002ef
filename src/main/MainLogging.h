#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcReleaseViewModel)
Q_DECLARE_LOGGING_CATEGORY(lcMainWindow)
