/*
 * Defines the renderer's logging category with the application's own macro.
 */
#include "richtext/RenderLogging.h"

#include "core/LogCategory.h"

TAVOLIN_LOG_CATEGORY(lcRenderer, "ui")
