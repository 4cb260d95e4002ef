/*
 * Defines the log category shared by the create view model and its loader.
 */
#include "create/CreateLogging.h"

#include "core/LogCategory.h"

TAVOLIN_LOG_CATEGORY(lcCreateIssueViewModel, "create-issue-viewmodel")
