#include "richtext/TipTapLogging.h"

#include "core/LogCategory.h"

TAVOLIN_LOG_CATEGORY(lcTipTapEditor, "tiptap-editor")
