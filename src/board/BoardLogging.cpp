#include "board/BoardLogging.h"

#include "core/LogCategory.h"

TAVOLIN_LOG_CATEGORY(lcBoardViewModel, "board-viewmodel")
TAVOLIN_LOG_CATEGORY(lcBoard, "board")
