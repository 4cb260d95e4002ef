#pragma once

// A board view model over scripted fakes, loaded with a small board, for the
// tests of its QML entry points and of the board views.
#include "BoardTestFakes.h"
#include "support/TaskRunner.h"

#include "board/BoardViewModel.h"

#include <memory>

struct BoardFixture
{
    FakeBoardService boardService;
    FakeIssueService issueService;
    TestPreferences preferences;
    RecordingAnalytics analytics;
    std::unique_ptr<BoardViewModel> viewModel;

    explicit BoardFixture(std::optional<qint64> boardId = 7)
    {
        preferences.values.selectedBoardId = boardId;
        viewModel = std::make_unique<BoardViewModel>(&boardService, &issueService, &preferences, &analytics);
        viewModel->setClock([] { return QDateTime(QDate(2024, 6, 15), QTime(12, 0), Qt::UTC); });
    }

    void load(const AgileBoardConfiguration &configuration, const QList<JiraIssue> &issues)
    {
        boardService.scriptLoad(configuration, issues);
        await(viewModel->loadBoard(7));
    }

    // Three columns: To Do (1) A B C, In Progress (2) D, Done (3) E.
    void loadStandard()
    {
        load(makeConfiguration(QStringLiteral("To Do:1|In Progress:2|Done:3")),
             {makeIssue("A", "1"), makeIssue("B", "1"), makeIssue("C", "1"), makeIssue("D", "2"),
              makeIssue("E", "3")});
    }

    // "To Do: A B C | In Progress: D | Done: E"
    QString board() const
    {
        QStringList parts;
        for (const BoardColumn &column : viewModel->columns()) {
            QStringList keys;
            for (const JiraIssue &issue : column.issues)
                keys << issue.key();
            parts << (column.name + QLatin1Char(':')
                      + (keys.isEmpty() ? QString() : QLatin1Char(' ') + keys.join(QLatin1Char(' '))));
        }
        return parts.join(QStringLiteral(" | "));
    }
};
