#pragma once

// The services and preferences the board benchmarks give the board view
// model: a board of `columnCount` columns (column c holds status c + 1) and
// its issues, answered at once; moves and rank changes that never finish.

#include "board/BoardPreferences.h"
#include "services/AbstractIssueService.h"
#include "support/FakeBoardService.h"

#include <QCoro/QCoroTask>

#include <coroutine>
#include <stdexcept>

// A wait that never ends: the moves stay optimistic while they are measured.
struct Never
{
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<>) const noexcept {}
    void await_resume() const noexcept {}
};

class BenchIssueService : public AbstractIssueService
{
public:
    QCoro::Task<JiraIssue> fetchIssue(QString) override { throw std::logic_error("unused"); }
    QCoro::Task<QList<JiraIssue>> searchIssues(QString, int) override { throw std::logic_error("unused"); }
    QCoro::Task<QList<JiraIssue>> searchAllIssues(QString, std::optional<QStringList>) override
    {
        throw std::logic_error("unused");
    }
    QCoro::Task<QList<JiraTransition>> fetchTransitions(QString) override
    {
        co_await Never{};
        co_return {};
    }
    QCoro::Task<void> performTransition(QString, QString) override { co_await Never{}; }
    QCoro::Task<void> rankIssue(QString, QString, bool) override { co_await Never{}; }
    QCoro::Task<void> updateIssue(QString, QMap<QString, AnyCodableValue>) override { co_return; }
    QCoro::Task<void> deleteIssue(QString) override { co_return; }
    QCoro::Task<void> archiveIssue(QString) override { co_return; }
};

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

// Board 1, columns in the board's order, nothing hidden.
class BenchPreferences : public BoardPreferences
{
public:
    qint64 expirationDays = 0;
    BoardCardDisplay display;

    std::optional<qint64> selectedBoardId() const override { return 1; }
    QStringList columnOrder() const override { return {}; }
    qint64 doneColumnExpirationDays() const override { return expirationDays; }
    QSet<QString> hiddenIssueTypeIds() const override { return {}; }
    QSet<QString> hiddenStatusIds() const override { return {}; }
    void setHiddenIssueTypeIds(const QSet<QString> &) override {}
    void setHiddenStatusIds(const QSet<QString> &) override {}
    void setAvailableColumnNames(const QStringList &) override {}
    BoardCardDisplay cardDisplay() const override { return display; }
};
