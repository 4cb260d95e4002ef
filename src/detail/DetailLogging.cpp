#include "detail/DetailLogging.h"

#include "core/LogCategory.h"

TAVOLIN_LOG_CATEGORY(lcIssueDetailViewModel, "issue-detail-viewmodel")
TAVOLIN_LOG_CATEGORY(lcDetailUi, "ui")
