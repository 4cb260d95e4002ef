/*
 * Defines the logging category that the API client's networking messages go to.
 */
#include "api/ApiLogging.h"

#include "core/LogCategory.h"

TAVOLIN_LOG_CATEGORY(lcNetworking, "networking")
