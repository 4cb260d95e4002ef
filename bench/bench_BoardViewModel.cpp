// Board view model timings on a large board: 5,000 issues in 8 columns,
// grouped by epic. Prints the time of one search keystroke (filter, lanes
// and row updates of the column models) and of one optimistic move (the
// card leaves one column model and enters another); medians over many runs.
//
//   build/bench/bench_BoardViewModel
#include "BenchBoardFakes.h"
#include "board/BoardViewModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include <QCoro/QCoroTask>

#include <algorithm>

namespace {

// 5,000 over 8 divides evenly, so each column is scripted with 625 issues.
constexpr int issueCount = 5000;
constexpr int columnCount = 8;

const QStringList words{"fix", "crash", "login", "board", "sync", "export", "report", "search", "upload",
                        "cache", "timeout", "layout", "render", "parser", "token", "refresh"};

// Derives every field from n through remainders and divisions, with no random values, so each run
// gets the same issues. The status n % columnCount + 1 must stay within the ids 1 to 8 that
// scriptBenchBoard gives the columns.
JiraIssue makeIssue(int n)
{
    JiraIssue issue;
    issue.setId(QString::number(10000 + n));
    issue.setKey(QStringLiteral("PROJ-%1").arg(n));
    JiraIssueFields &fields = issue.mutableFields();
    // The first call fills %1 to %3 together and leaves %4 for the number: n = 100 gives "sync the
    // crash when token fails (100)".
    fields.summary = QStringLiteral("%1 the %2 when %3 fails (%4)")
                         .arg(words.at(n % words.size()), words.at((n / 3) % words.size()),
                              words.at((n / 7) % words.size()))
                         .arg(n);
    JiraStatus status;
    status.id = QString::number(n % columnCount + 1);
    status.name = QStringLiteral("Status %1").arg(status.id);
    JiraStatus::StatusCategory category;
    category.key = n % columnCount == columnCount - 1 ? QStringLiteral("done") : QStringLiteral("indeterminate");
    status.statusCategory = category;
    fields.status = status;
    JiraIssueType type;
    type.id = QString::number(n % 4);
    type.name = QStringLiteral("Type %1").arg(n % 4);
    fields.issuetype = type;
    // Every fifth issue has no assignee; the others share 16 users, as n % 20 is never 0, 5, 10 or
    // 15 here.
    if (n % 5 != 0) {
        JiraUser user;
        user.accountId = QStringLiteral("user-%1").arg(n % 20);
        user.displayName = QStringLiteral("User %1").arg(n % 20);
        fields.assignee = user;
    }
    // Days run from 01 to 28, padded to two digits. Done issues (n % 8 == 7) fall on days 4, 8,
    // 12, ... 28, so against the clock set in main some are older than 14 days and some are not.
    fields.updated = QStringLiteral("2026-12-%1T10:00:00.000+0000").arg(n % 28 + 1, 2, 10, QLatin1Char('0'));
    // A third of the issues have no epic; the others spread over 20 epics, the values of n % 30
    // that 3 does not divide.
    if (n % 3 != 0) {
        EpicLink epic;
        epic.key = QStringLiteral("EPIC-%1").arg(n % 30);
        epic.name = QStringLiteral("Epic %1").arg(n % 30);
        fields.epic = epic;
    }
    return issue;
}

// Sorts its own copy, so the caller's order stays. Needs at least one value; for an even count it
// takes the upper of the two middle ones (index 56 of 112).
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    FakeBoardService boardService;
    FakeIssueService issueService;
    // Set before any move, so that no reply arrives to settle one while later moves are timed.
    holdBenchChanges(issueService);
    BenchPreferences preferences;
    preferences.values.doneColumnExpirationDays = 14;
    QList<JiraIssue> issues;
    for (int n = 0; n < issueCount; ++n)
        issues.append(makeIssue(n));
    scriptBenchBoard(boardService, columnCount, issues);

    BoardViewModel viewModel(&boardService, &issueService, &preferences);
    // A fixed time just after the newest issue date keeps the issues' ages the same whatever day
    // the bench runs.
    viewModel.setClock([] { return QDateTime(QDate(2026, 12, 31), QTime(12, 0), Qt::UTC); });
    QElapsedTimer timer;
    timer.start();
    QCoro::waitFor(viewModel.loadBoard(1));
    const double loadMs = timer.nsecsElapsed() / 1e6;
    // Set after the load time is taken, so that figure leaves out the change to epic lanes.
    viewModel.setSwimlaneStrategy(SwimlaneStrategy::Epic);

    QList<double> keystrokes;
    // Typing and then deleting times both narrowing and widening: "f" is in every summary through
    // "fails", "fi" only where "fix" occurs. 14 texts in 8 rounds give 112 samples.
    const QStringList texts{"f", "fi", "fix", "fix ", "fix t", "fix th", "fix the", "fix th", "fix t", "fix ",
                            "fix", "fi", "f", ""};
    for (int round = 0; round < 8; ++round) {
        for (const QString &text : texts) {
            timer.restart();
            viewModel.setSearchText(text);
            keystrokes.append(timer.nsecsElapsed() / 1e6);
        }
    }

    QList<double> moves;
    for (int n = 0; n < 100; ++n) {
        // The source index runs from 0 to 6, so the target one to its right always exists. Moves
        // are not undone: each starts from the board the last one left.
        const BoardColumn &from = viewModel.columns().at(n % (columnCount - 1));
        if (from.issues.isEmpty())
            continue;
        IssueTransferItem item;
        item.issueKey = from.issues.first().key();
        item.issueId = from.issues.first().id();
        item.sourceColumnId = from.id;
        // Read before the timer restarts, so the lookups stay out of the measured time.
        const QString target = viewModel.columns().at(n % (columnCount - 1) + 1).id;
        timer.restart();
        viewModel.moveIssue(item, target);
        moves.append(timer.nsecsElapsed() / 1e6);
    }

    // The grouping and the 14 days are fixed text here: change them along with the settings above.
    out << "board: " << issueCount << " issues in " << columnCount << " columns, lanes by epic, expiry 14 days\n";
    out << "load (fake service, columns built and shown): " << QString::number(loadMs, 'f', 2) << " ms\n";
    out << "search keystroke (filter + lanes + rows), median of " << keystrokes.size() << ": "
        << QString::number(median(keystrokes), 'f', 3) << " ms\n";
    out << "optimistic move (edit + lanes + rows), median of " << moves.size() << ": "
        << QString::number(median(moves), 'f', 3) << " ms\n";
    return 0;
}
