#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcBoardViewModel)
Q_DECLARE_LOGGING_CATEGORY(lcBoard)
