#include "app/LogCategories.h"

#define TAVOLIN_CATEGORY(name, component) \
    Q_LOGGING_CATEGORY(name, "io.tavolin.Tavolin." component, QtInfoMsg)

TAVOLIN_CATEGORY(lcAuth, "auth")
TAVOLIN_CATEGORY(lcNetworking, "networking")
TAVOLIN_CATEGORY(lcAppState, "app-state")
TAVOLIN_CATEGORY(lcSettings, "settings")
TAVOLIN_CATEGORY(lcProjectService, "project-service")
TAVOLIN_CATEGORY(lcBoardService, "board-service")
TAVOLIN_CATEGORY(lcIssueService, "issue-service")
TAVOLIN_CATEGORY(lcCommentService, "comment-service")
TAVOLIN_CATEGORY(lcFieldService, "field-service")
TAVOLIN_CATEGORY(lcAttachmentService, "attachment-service")
TAVOLIN_CATEGORY(lcUserService, "user-service")
TAVOLIN_CATEGORY(lcBoardViewModel, "board-viewmodel")
TAVOLIN_CATEGORY(lcIssueDetailViewModel, "issue-detail-viewmodel")
TAVOLIN_CATEGORY(lcReleaseViewModel, "release-viewmodel")
TAVOLIN_CATEGORY(lcCreateIssueViewModel, "create-issue-viewmodel")
TAVOLIN_CATEGORY(lcTipTapEditor, "tiptap-editor")
TAVOLIN_CATEGORY(lcBoard, "board")
TAVOLIN_CATEGORY(lcUi, "ui")
