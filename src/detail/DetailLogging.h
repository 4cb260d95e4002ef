#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcIssueDetailViewModel)
Q_DECLARE_LOGGING_CATEGORY(lcDetailUi)
