#include "main/MainLogging.h"

#include "core/LogCategory.h"

TAVOLIN_LOG_CATEGORY(lcReleaseViewModel, "release-viewmodel")
TAVOLIN_LOG_CATEGORY(lcMainWindow, "main-window")
