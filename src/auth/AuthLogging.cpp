#include "auth/AuthLogging.h"

#include "core/LogCategory.h"

TAVOLIN_LOG_CATEGORY(lcAuth, "auth")
