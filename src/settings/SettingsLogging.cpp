#include "settings/SettingsLogging.h"

#include "core/LogCategory.h"

TAVOLIN_LOG_CATEGORY(lcSettingsWindow, "settings")
