/*
 * Turns short arguments into the model objects a board is built from. Ids, names and summaries are
 * derived from the key or id given, so a test can predict each text. An IssueSpec goes through
 * makeIssue, where an optional left unset stays absent from the issue; makeConfiguration and
 * makeTransition take the same bare status ids, which ties an issue to a column or a move. The
 * builders share no state and return a fresh value on each call.
 */
#pragma once

// What the board view model's tests give it besides the shared service fakes
// of tests/support: in-memory preferences, and builders of issues and board
// configurations.

#include "support/RecordingAnalytics.h"
#include "api/APIError.h"
#include "core/AnalyticsClient.h"
#include "board/MemoryBoardPreferences.h"
#include "model/UserFacingError.h"
#include "services/AbstractIssueService.h"
#include "services/Jql.h"
#include "support/FakeBoardService.h"
#include "support/FakeIssueService.h"
#include "support/FakeReplies.h"

#include <QCoro/QCoroTask>

#include <coroutine>
#include <memory>
#include <stdexcept>
#include <vector>

// The board's preferences in memory, and a way to tell of a new expiry
// whether or not it changed.
class TestPreferences : public MemoryBoardPreferences
{
public:
    // Stores before it emits, so a slot that reads the preferences on the signal already sees the
    // new days.
    void setExpirationDays(qint64 days)
    {
        values.doneColumnExpirationDays = days;
        emit doneColumnExpirationDaysChanged();
    }
};

// --- Builders -----------------------------------------------------------------

struct IssueSpec
{
    QString key = {};
    QString statusId = {};
    // Empty asks for the default, "Summary of " and the key, so makeIssue cannot give an issue an
    // empty summary.
    QString summary = {};
    // Counts only beside a statusId: without one makeIssue sets no status at all and drops this.
    QString category = QStringLiteral("indeterminate");
    std::optional<QString> assigneeId = std::nullopt;
    std::optional<QString> typeId = std::nullopt;
    std::optional<QString> resolutiondate = std::nullopt;
    std::optional<QString> updated = std::nullopt;
};

inline JiraIssue makeIssue(const IssueSpec &spec)
{
    JiraIssue issue;
    // Kept different from the key ("A-1" gets "id-A-1"), so code that mixes up the two does not
    // pass by luck.
    issue.setId(QStringLiteral("id-") + spec.key);
    issue.setKey(spec.key);
    issue.mutableFields().summary = spec.summary.isEmpty() ? QStringLiteral("Summary of ") + spec.key : spec.summary;
    if (!spec.statusId.isEmpty()) {
        JiraStatus status;
        status.id = spec.statusId;
        status.name = QStringLiteral("Status ") + spec.statusId;
        JiraStatus::StatusCategory category;
        category.key = spec.category;
        status.statusCategory = category;
        issue.mutableFields().status = status;
    }
    if (spec.assigneeId) {
        JiraUser user;
        user.accountId = *spec.assigneeId;
        user.displayName = QStringLiteral("User ") + *spec.assigneeId;
        issue.mutableFields().assignee = user;
    }
    if (spec.typeId) {
        JiraIssueType type;
        type.id = *spec.typeId;
        type.name = QStringLiteral("Type ") + *spec.typeId;
        issue.mutableFields().issuetype = type;
    }
    issue.mutableFields().resolutiondate = spec.resolutiondate;
    issue.mutableFields().updated = spec.updated;
    return issue;
}

inline JiraIssue makeIssue(const QString &key, const QString &statusId)
{
    // The category stays "indeterminate" whatever the status id; another one needs the IssueSpec
    // form.
    return makeIssue(IssueSpec{key, statusId, QString()});
}

// "To Do:1,2|In Progress:3|Done:4" -> columns with those status ids.
inline AgileBoardConfiguration makeConfiguration(const QString &spec)
{
    AgileBoardConfiguration configuration;
    configuration.id = 1;
    for (const QString &columnSpec : spec.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        AgileBoardConfiguration::Column column;
        column.name = columnSpec.section(QLatin1Char(':'), 0, 0);
        // Takes all after the first colon: "To Do:1,2" gives ids 1 and 2. A column without a colon
        // is kept, with no statuses.
        for (const QString &id : columnSpec.section(QLatin1Char(':'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            AgileBoardConfiguration::ColumnStatus status;
            status.id = id;
            column.statuses.append(status);
        }
        configuration.columnConfig.columns.append(column);
    }
    return configuration;
}

inline JiraTransition makeTransition(const QString &id, const QString &toStatusId)
{
    JiraTransition transition;
    transition.id = id;
    transition.name = QStringLiteral("Transition ") + id;
    transition.to.id = toStatusId;
    transition.to.name = QStringLiteral("Status ") + toStatusId;
    return transition;
}
