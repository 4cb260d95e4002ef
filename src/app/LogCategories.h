#pragma once

#include <QLoggingCategory>

// One category per component, all under the application identifier
// ("io.tavolin.Tavolin.<component>"). Debug output is off unless enabled
// through QT_LOGGING_RULES, e.g. "io.tavolin.Tavolin.networking.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcAuth)
Q_DECLARE_LOGGING_CATEGORY(lcNetworking)
Q_DECLARE_LOGGING_CATEGORY(lcAppState)
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
Q_DECLARE_LOGGING_CATEGORY(lcProjectService)
Q_DECLARE_LOGGING_CATEGORY(lcBoardService)
Q_DECLARE_LOGGING_CATEGORY(lcIssueService)
Q_DECLARE_LOGGING_CATEGORY(lcCommentService)
Q_DECLARE_LOGGING_CATEGORY(lcFieldService)
Q_DECLARE_LOGGING_CATEGORY(lcAttachmentService)
Q_DECLARE_LOGGING_CATEGORY(lcUserService)
Q_DECLARE_LOGGING_CATEGORY(lcBoardViewModel)
Q_DECLARE_LOGGING_CATEGORY(lcIssueDetailViewModel)
Q_DECLARE_LOGGING_CATEGORY(lcReleaseViewModel)
Q_DECLARE_LOGGING_CATEGORY(lcCreateIssueViewModel)
Q_DECLARE_LOGGING_CATEGORY(lcTipTapEditor)
Q_DECLARE_LOGGING_CATEGORY(lcBoard)
Q_DECLARE_LOGGING_CATEGORY(lcUi)
