#include "app/AppLogging.h"

#include "core/LogCategory.h"

TAVOLIN_LOG_CATEGORY(lcAppState, "app-state")
TAVOLIN_LOG_CATEGORY(lcSettings, "settings")
TAVOLIN_LOG_CATEGORY(lcUi, "ui")
