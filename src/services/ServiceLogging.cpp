#include "services/ServiceLogging.h"

#include "core/LogCategory.h"

TAVOLIN_LOG_CATEGORY(lcProjectService, "project-service")
TAVOLIN_LOG_CATEGORY(lcBoardService, "board-service")
TAVOLIN_LOG_CATEGORY(lcIssueService, "issue-service")
TAVOLIN_LOG_CATEGORY(lcCommentService, "comment-service")
TAVOLIN_LOG_CATEGORY(lcFieldService, "field-service")
TAVOLIN_LOG_CATEGORY(lcAttachmentService, "attachment-service")
TAVOLIN_LOG_CATEGORY(lcUserService, "user-service")
TAVOLIN_LOG_CATEGORY(lcAttachmentPicker, "attachment-picker")
TAVOLIN_LOG_CATEGORY(lcSessionDrafts, "session-drafts")
