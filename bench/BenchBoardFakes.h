#pragma once

// The services and preferences the board benchmarks give the board view
// model: a board of `columnCount` columns (column c holds status c + 1) and
// its issues, answered at once; moves and rank changes that never finish.

#include "board/BoardPreferences.h"
#include "services/AbstractBoardService.h"
#include "services/AbstractIssueService.h"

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

class BenchBoardService : public AbstractBoardService
{
public:
    AgileBoardConfiguration configuration;
    QList<JiraIssue> issues;

    // Columns "Column 1" ... "Column <count>", each with the status of its number.
    void setColumns(int count)
    {
        for (int c = 0; c < count; ++c) {
            AgileBoardConfiguration::Column column;
            column.name = QStringLiteral("Column %1").arg(c + 1);
            AgileBoardConfiguration::ColumnStatus status;
            status.id = QString::number(c + 1);
            column.statuses.append(status);
            configuration.columnConfig.columns.append(column);
        }
    }

    QCoro::Task<QList<AgileBoard>> fetchBoards(std::optional<QString>) override { co_return {}; }
    QCoro::Task<AgileBoardConfiguration> fetchBoardConfiguration(qint64, QPointer<RequestWatch> = {}) override
    {
        co_return configuration;
    }
    QCoro::Task<QList<JiraIssue>> fetchBoardIssues(qint64, std::optional<QString>, QPointer<RequestWatch> = {}) override
    {
        co_return issues;
    }
    std::optional<QString> currentProjectKey() const override { return std::nullopt; }
    void setCurrentProjectKey(std::optional<QString>) override {}
    bool agileAPIAvailable() const override { return true; }
    void clearSession() override {}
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
