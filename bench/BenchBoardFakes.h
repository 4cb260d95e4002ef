#pragma once

// The services and preferences the board benchmarks give the board view
// model: a board of `columnCount` columns (column c holds status c + 1) and
// its issues, answered at once; moves and rank changes that never finish.

#include "board/MemoryBoardPreferences.h"
#include "support/FakeBoardService.h"
#include "support/FakeIssueService.h"

// Scripts the board every load of the benchmark finds: columns "Column 1"
// ... "Column <columnCount>", each with the status of its number, holding
// these issues.
inline void scriptBenchBoard(FakeBoardService &service, int columnCount, const QList<JiraIssue> &issues)
{
    AgileBoardConfiguration configuration;
    for (int c = 0; c < columnCount; ++c) {
        AgileBoardConfiguration::Column column;
        column.name = QStringLiteral("Column %1").arg(c + 1);
        AgileBoardConfiguration::ColumnStatus status;
        status.id = QString::number(c + 1);
        column.statuses.append(status);
        configuration.columnConfig.columns.append(column);
    }
    service.configurationReplies.standing = {configuration, {}, {}};
    service.issueReplies.standing = {issues, {}, {}};
}

// Moves and rank changes that never finish: they stay optimistic while they
// are measured.
inline void holdBenchChanges(FakeIssueService &service)
{
    const GatePtr never = makeGate();
    service.transitionReplies.standing.gate = never;
    service.performReplies.standing.gate = never;
    service.rankReplies.standing.gate = never;
}

// Board 1, columns in the board's order, nothing hidden.
class BenchPreferences : public MemoryBoardPreferences
{
public:
    BenchPreferences() { values.selectedBoardId = 1; }
};
