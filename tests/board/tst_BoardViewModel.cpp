// The board view model against scripted fakes of the board and issue
// services: loading (success, both failure points, the exact JQL, column
// order, overlapping loads), edits from elsewhere, the change rule, filters
// and expiry through the view model, swimlanes of real issues, moves with
// rollback, rank changes with restore, and the list models' row changes.
#include "support/TaskRunner.h"
#include "BoardTestFakes.h"

#include "board/BoardColumnListModel.h"
#include "board/BoardColumnRowsModel.h"
#include "board/BoardViewModel.h"

#include "api/RequestWatch.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

namespace {

const QDateTime pinnedNow(QDate(2024, 6, 15), QTime(12, 0), Qt::UTC);

// "To Do: A B | Done: C" (column names and issue keys).
QString describeColumns(const QList<BoardColumn> &columns)
{
    QStringList parts;
    for (const BoardColumn &column : columns) {
        QStringList keys;
        for (const JiraIssue &issue : column.issues)
            keys << issue.key();
        parts << (column.name + QLatin1Char(':') + (keys.isEmpty() ? QString() : QLatin1Char(' ') + keys.join(QLatin1Char(' '))));
    }
    return parts.join(QStringLiteral(" | "));
}

// Rows of one column model: "[lane]" for headers (with * when collapsed), keys for cards.
QString describeRows(const BoardColumnRowsModel *model)
{
    QStringList parts;
    for (int i = 0; i < model->rowCount(); ++i) {
        const QModelIndex index = model->index(i);
        if (model->data(index, BoardColumnRowsModel::RowTypeRole).toString() == QLatin1String("header")) {
            parts << QLatin1Char('[') + model->data(index, BoardColumnRowsModel::LaneNameRole).toString()
                    + (model->data(index, BoardColumnRowsModel::LaneCollapsedRole).toBool() ? QStringLiteral("*") : QString())
                    + QLatin1Char(']');
        } else {
            parts << model->data(index, BoardColumnRowsModel::IssueKeyRole).toString();
        }
    }
    return parts.join(QLatin1Char(' '));
}

IssueTransferItem transferOf(const QString &key, const QString &sourceColumn)
{
    IssueTransferItem item;
    item.issueKey = key;
    item.issueId = QStringLiteral("id-") + key;
    item.sourceColumnId = sourceColumn;
    return item;
}

struct Fixture
{
    FakeBoardService boardService;
    FakeIssueService issueService;
    TestPreferences preferences;
    RecordingAnalytics analytics;
    std::unique_ptr<BoardViewModel> viewModel;

    explicit Fixture(std::optional<qint64> boardId = 7)
    {
        preferences.values.selectedBoardId = boardId;
        create();
    }

    void create()
    {
        viewModel = std::make_unique<BoardViewModel>(&boardService, &issueService, &preferences, &analytics);
        viewModel->setClock([] { return pinnedNow; });
    }

    // Loads a board at once (nothing held back).
    void load(const AgileBoardConfiguration &configuration, const QList<JiraIssue> &issues)
    {
        boardService.scriptLoad(configuration, issues);
        await(viewModel->loadBoard(7));
    }

    // Three columns: To Do (1) A B C, In Progress (2) D, Done (3) E.
    void loadStandard()
    {
        load(makeConfiguration(QStringLiteral("To Do:1|In Progress:2|Done:3")),
             {makeIssue("A", "1"), makeIssue("B", "1"), makeIssue("C", "1"), makeIssue("D", "2"), makeIssue("E", "3")});
    }

    QString board() const { return describeColumns(viewModel->columns()); }
    QString shown() const { return describeColumns(viewModel->filteredColumns()); }
};

} // namespace

class tst_BoardViewModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("TZ", "UTC");
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // --- Construction and loading ------------------------------------------------

    void constructionFlagsAndHiddenSets()
    {
        Fixture withBoard(7);
        QVERIFY(withBoard.viewModel->isLoading());
        QVERIFY(withBoard.viewModel->hasStartedLoading());

        Fixture noBoard(std::nullopt);
        QVERIFY(!noBoard.viewModel->isLoading());
        QVERIFY(!noBoard.viewModel->hasStartedLoading());

        Fixture hidden;
        hidden.preferences.values.hiddenIssueTypeIds = {QStringLiteral("10")};
        hidden.preferences.values.hiddenStatusIds = {QStringLiteral("3")};
        hidden.create();
        QCOMPARE(hidden.viewModel->filterState().hiddenIssueTypeIds, QSet<QString>{QStringLiteral("10")});
        QCOMPARE(hidden.viewModel->filterState().hiddenStatusIds, QSet<QString>{QStringLiteral("3")});
        QVERIFY(hidden.viewModel->filterState().searchText.isEmpty());
    }

    void loadSuccess()
    {
        Fixture f;
        // Status 2 is listed by two columns: it stands twice in the query and
        // its issues go into both columns.
        JiraIssue typed = makeIssue(IssueSpec{"B", "2", {}, "new", {}, QStringLiteral("10")});
        JiraIssue orphan = makeIssue(IssueSpec{"Z", "99", {}, "new", {}, QStringLiteral("20")});
        f.load(makeConfiguration(QStringLiteral("To Do:1,2|Review:2|Done:3")),
               {makeIssue("A", "1"), typed, orphan, makeIssue("C", "3")});

        QCOMPARE(f.boardService.issueCalls.size(), 1);
        QCOMPARE(f.boardService.issueCalls.first().second, std::optional<QString>(QStringLiteral("status IN (1,2,2,3)")));
        QCOMPARE(f.board(), QStringLiteral("To Do: A B | Review: B | Done: C"));
        QVERIFY(!f.viewModel->isLoading());
        QVERIFY(f.viewModel->hasStartedLoading());
        QVERIFY(f.viewModel->error().isEmpty());
        QCOMPARE(f.viewModel->lastRefreshTime(), pinnedNow);
        QVERIFY(f.viewModel->boardConfiguration().has_value());
        QCOMPARE(f.preferences.values.availableColumnNames, (QStringList{"To Do", "Review", "Done"}));
        // The issue placed in no column still counts for the discovered types.
        QCOMPARE(f.viewModel->discoveredIssueTypes().size(), 2);
        // Each status by its own name (from its issues), with the first
        // column that lists it.
        QCOMPARE(f.viewModel->discoveredStatuses(),
                 (QList<OptionValue>{{"1", "Status 1", {}, "To Do"}, {"2", "Status 2", {}, "To Do"}, {"3", "Status 3", {}, "Done"}}));
        QCOMPARE(f.viewModel->totalIssueCount(), 4);
    }

    // A status no issue of the board is in has no name the board knows:
    // it goes by its column's.
    void statusesWithoutIssuesGoByTheirColumn()
    {
        Fixture f;
        f.load(makeConfiguration(QStringLiteral("To Do:1|Doing:2,5")), {makeIssue("A", "1"), makeIssue("B", "5")});
        QCOMPARE(f.viewModel->discoveredStatuses(),
                 (QList<OptionValue>{{"1", "Status 1", {}, "To Do"}, {"2", "Doing", {}, "Doing"}, {"5", "Status 5", {}, "Doing"}}));
    }

    void loadWithoutStatusesSendsNoQuery()
    {
        Fixture f;
        f.load(makeConfiguration(QStringLiteral("Empty:")), {});
        QCOMPARE(f.boardService.issueCalls.first().second, std::optional<QString>());
    }

    void loadFailures_data()
    {
        QTest::addColumn<bool>("configurationFails");
        QTest::newRow("configuration") << true;
        QTest::newRow("issues") << false;
    }

    void loadFailures()
    {
        QFETCH(bool, configurationFails);
        Fixture f;
        f.loadStandard();
        const auto configuration = f.viewModel->boardConfiguration();
        const QString before = f.board();

        QDateTime later = pinnedNow.addSecs(60);
        f.viewModel->setClock([&] { return later; });
        if (configurationFails) {
            f.boardService.configurationReplies.queued.append({{}, QStringLiteral("Server error"), nullptr});
        } else {
            f.boardService.configurationReplies.queued.append({makeConfiguration(QStringLiteral("Other:9")), {}, nullptr});
            f.boardService.issueReplies.queued.append({{}, QStringLiteral("Server error"), nullptr});
        }
        QTest::ignoreMessage(QtCriticalMsg, "Failed to load board: Server error");
        await(f.viewModel->loadBoard(7));

        QCOMPARE(f.viewModel->error(), QStringLiteral("Server error"));
        QCOMPARE(f.board(), before);
        QCOMPARE(f.viewModel->boardConfiguration(), configuration);
        QVERIFY(!f.viewModel->isLoading());
        QVERIFY(f.viewModel->hasStartedLoading());
        QCOMPARE(f.viewModel->lastRefreshTime(), later);

        // The next load clears the error.
        f.loadStandard();
        QVERIFY(f.viewModel->error().isEmpty());
    }

    void columnOrder_data()
    {
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty keeps board order") << QStringList{} << "To Do | In Progress | Done";
        QTest::newRow("reverse") << QStringList{"Done", "In Progress", "To Do"} << "Done | In Progress | To Do";
        QTest::newRow("unknown ignored, unnamed follow")
            << QStringList{"Nope", "Done"} << "Done | To Do | In Progress";
        QTest::newRow("first position counts") << QStringList{"In Progress", "To Do", "In Progress"}
                                               << "In Progress | To Do | Done";
    }

    void columnOrder()
    {
        QFETCH(QStringList, order);
        QFETCH(QString, expected);
        Fixture f;
        f.preferences.values.columnOrder = order;
        f.load(makeConfiguration(QStringLiteral("To Do:1|In Progress:2|Done:3")), {});
        QStringList names;
        for (const auto &c : f.viewModel->columns())
            names << c.name;
        QCOMPARE(names.join(QStringLiteral(" | ")), expected);
        QCOMPARE(f.preferences.values.availableColumnNames, names);
    }

    void applyColumnOrder()
    {
        Fixture f;
        f.loadStandard();
        QSignalSpy columnsSpy(f.viewModel.get(), &BoardViewModel::columnsChanged);
        f.viewModel->applyColumnOrder(); // empty order: nothing
        QCOMPARE(columnsSpy.count(), 0);

        f.preferences.values.columnOrder = {"Done"};
        f.viewModel->applyColumnOrder();
        QCOMPARE(f.board(), QStringLiteral("Done: E | To Do: A B C | In Progress: D"));
        QCOMPARE(columnsSpy.count(), 1);
        f.viewModel->applyColumnOrder(); // same order: still an edit that notifies
        QCOMPARE(columnsSpy.count(), 2);
        // An emptied order does not restore the board's order.
        f.preferences.values.columnOrder.clear();
        f.viewModel->applyColumnOrder();
        QCOMPARE(f.board(), QStringLiteral("Done: E | To Do: A B C | In Progress: D"));
    }

    void overlappingLoadsKeepTheLatest()
    {
        Fixture f;
        f.loadStandard();
        // Board A is slow; board B is chosen meanwhile and answers first.
        // (Issue replies are taken in the order the fetches happen: B's first.)
        const GatePtr slow = makeGate();
        f.boardService.configurationReplies.queued.append({makeConfiguration(QStringLiteral("A:1")), {}, slow});
        f.boardService.issueReplies.queued.append({{makeIssue("NEW", "1")}, {}, nullptr});
        f.boardService.issueReplies.queued.append({{makeIssue("OLD", "1")}, {}, nullptr});
        auto first = f.viewModel->loadBoard(1);
        QVERIFY(f.viewModel->isLoading());

        const GatePtr fast = makeGate();
        f.boardService.configurationReplies.queued.append({makeConfiguration(QStringLiteral("B:1")), {}, fast});
        auto second = f.viewModel->loadBoard(2);

        fast->release();
        QCOMPARE(f.board(), QStringLiteral("B: NEW"));
        QVERIFY(!f.viewModel->isLoading());

        slow->release();
        QCOMPARE(f.board(), QStringLiteral("B: NEW"));
        QVERIFY(!f.viewModel->isLoading());
        QCOMPARE(f.preferences.values.availableColumnNames, QStringList{"B"});

        // The other way round: the superseded load finishes first and leaves
        // isLoading on until the latest one ends.
        const GatePtr gateA = makeGate();
        const GatePtr gateB = makeGate();
        f.boardService.configurationReplies.queued.append({makeConfiguration(QStringLiteral("A:1")), {}, gateA});
        f.boardService.issueReplies.queued.append({{makeIssue("OLD", "1")}, {}, nullptr});
        auto third = f.viewModel->loadBoard(1);
        f.boardService.configurationReplies.queued.append({{}, QStringLiteral("B failed"), gateB});
        auto fourth = f.viewModel->loadBoard(2);
        // B's cards went when another board's load began: none is shown
        // until a load ends well.
        gateA->release();
        QVERIFY(f.viewModel->isLoading());
        QCOMPARE(f.board(), QString());
        QCOMPARE(f.viewModel->canvasState(), BoardViewModel::CanvasState::Loading);
        QTest::ignoreMessage(QtCriticalMsg, "Failed to load board: B failed");
        gateB->release();
        QVERIFY(!f.viewModel->isLoading());
        QCOMPARE(f.viewModel->error(), QStringLiteral("B failed"));
        QCOMPARE(f.board(), QString());
        QCOMPARE(f.viewModel->canvasState(), BoardViewModel::CanvasState::LoadError);
    }

    void refresh()
    {
        Fixture noBoard(std::nullopt);
        int refreshed = 0;
        noBoard.viewModel->setOnDidRefresh([&] { ++refreshed; });
        QTest::ignoreMessage(QtCriticalMsg, "No board selected to refresh");
        await(noBoard.viewModel->refresh());
        QCOMPARE(refreshed, 0);
        QVERIFY(!noBoard.viewModel->isLoading());
        QVERIFY(noBoard.boardService.configurationCalls.isEmpty());

        Fixture f;
        f.viewModel->setOnDidRefresh([&] { ++refreshed; });
        f.boardService.configurationReplies.queued.append({{}, QStringLiteral("down"), nullptr});
        QTest::ignoreMessage(QtCriticalMsg, "Failed to load board: down");
        await(f.viewModel->refresh());
        QCOMPARE(refreshed, 1); // also after a failed load
        QCOMPARE(f.boardService.configurationCalls, QList<qint64>{7});

        // loadBoard itself never calls it.
        f.loadStandard();
        QCOMPARE(refreshed, 1);
    }

    // Refreshes asked for while the board loads (Ctrl+R held, or the timed
    // refresh meeting the user's) never fetch it twice at once: they fold
    // into one more load once the load under way has ended, failed or not.
    // A load of another board meanwhile drops that load.
    void refreshesWhileLoadingFoldIntoOneMoreLoad()
    {
        const AgileBoardConfiguration configuration = makeConfiguration(QStringLiteral("To Do:1"));
        for (const bool firstFails : {false, true}) {
            Fixture f;
            f.loadStandard();
            int refreshed = 0;
            f.viewModel->setOnDidRefresh([&] { ++refreshed; });
            const GatePtr gate = makeGate();
            if (firstFails) {
                f.boardService.configurationReplies.queued.append({{}, QStringLiteral("down"), gate});
                QTest::ignoreMessage(QtCriticalMsg, "Failed to load board: down");
            } else {
                f.boardService.scriptLoad(configuration, {makeIssue("OLD", "1")}, gate);
            }
            auto first = f.viewModel->refresh();
            for (int i = 0; i < 3; ++i) {
                auto joined = f.viewModel->refresh();
                QVERIFY(joined.isReady());
            }
            QCOMPARE(f.boardService.configurationCalls.size(), 2);

            f.boardService.scriptLoad(configuration, {makeIssue("NEW", "1")});
            gate->release();
            await(std::move(first));
            QCOMPARE(f.boardService.configurationCalls, (QList<qint64>{7, 7, 7}));
            QCOMPARE(f.board(), QStringLiteral("To Do: NEW"));
            QVERIFY(!f.viewModel->isLoading());
            QCOMPARE(refreshed, 2);
            QVERIFY(f.viewModel->error().isEmpty());

            // Nothing is left asked for: the next refresh is one load.
            f.boardService.scriptLoad(configuration, {makeIssue("NEXT", "1")});
            await(f.viewModel->refresh());
            QCOMPARE(f.boardService.configurationCalls.size(), 4);
            QCOMPARE(f.board(), QStringLiteral("To Do: NEXT"));
        }

        Fixture f;
        f.loadStandard();
        // (Issue replies go to the fetches in the order these happen: board 8's first.)
        const GatePtr gate = makeGate();
        f.boardService.configurationReplies.queued.append({configuration, {}, gate});
        f.boardService.configurationReplies.queued.append({makeConfiguration(QStringLiteral("B:1")), {}, nullptr});
        f.boardService.issueReplies.queued.append({{makeIssue("OTHER", "1")}, {}, nullptr});
        f.boardService.issueReplies.queued.append({{makeIssue("OLD", "1")}, {}, nullptr});
        auto refreshing = f.viewModel->refresh();
        auto joined = f.viewModel->refresh();
        await(f.viewModel->loadBoard(8));
        gate->release();
        await(std::move(refreshing));
        QCOMPARE(f.boardService.configurationCalls, (QList<qint64>{7, 7, 8}));
        QCOMPARE(f.board(), QStringLiteral("B: OTHER"));
        QVERIFY(!f.viewModel->isLoading());
    }

    // The bound is on silence, not on the work: a load whose requests keep
    // receiving runs on past the bound; one that receives nothing for that
    // long fails with a message, its requests are ended, and what they
    // bring afterwards is dropped; a later load starts afresh.
    void aLoadFailsOnlyWhenItFallsSilent()
    {
        const AgileBoardConfiguration configuration = makeConfiguration(QStringLiteral("To Do:1"));
        for (const bool withBoardShown : {false, true}) {
            Fixture f;
            if (withBoardShown)
                f.load(configuration, {makeIssue("OLD", "1")});
            constexpr int silenceMs = 1000;
            f.viewModel->setSilenceLimit(std::chrono::milliseconds(silenceMs));

            // Nothing comes in: past the bound it fails, and its requests end.
            const GatePtr hang = makeGate();
            f.boardService.configurationReplies.queued.append({configuration, QString(), hang});
            QTest::ignoreMessage(QtCriticalMsg, "Failed to load board: nothing received for 1000 ms");
            qsizetype before = f.boardService.watches.size();
            auto hanging = f.viewModel->refresh();
            const QPointer<RequestWatch> silent = f.boardService.watches.at(before);
            QVERIFY(silent && !silent->isAborted());
            QTRY_VERIFY_WITH_TIMEOUT(!f.viewModel->isLoading(), 20 * silenceMs);
            QCOMPARE(f.viewModel->error(),
                     QStringLiteral("The site stopped answering while the board loaded. Check your connection and "
                                    "try again."));
            QCOMPARE(f.viewModel->canvasState(),
                     withBoardShown ? BoardViewModel::CanvasState::Board : BoardViewModel::CanvasState::LoadError);
            QVERIFY(!silent || silent->isAborted());
            f.boardService.issueReplies.queued.append({{makeIssue("LATE", "1")}, QString(), nullptr});
            hang->release();
            await(std::move(hanging));
            QCOMPARE(f.board(), withBoardShown ? QStringLiteral("To Do: OLD") : QString());
            QVERIFY(!f.viewModel->error().isEmpty());
            f.boardService.issueReplies.queued.clear();

            // Bytes keep coming for well past the bound: the load goes on to
            // its end. (The behaviour is about time: the waits are what it
            // measures.)
            const GatePtr gate = makeGate();
            f.boardService.configurationReplies.queued.append({configuration, QString(), gate});
            f.boardService.issueReplies.queued.append({{makeIssue("NEW", "1")}, QString(), nullptr});
            before = f.boardService.watches.size();
            auto slow = f.viewModel->refresh();
            const QPointer<RequestWatch> watch = f.boardService.watches.at(before);
            QVERIFY(watch && !watch->isAborted());
            QElapsedTimer running;
            running.start();
            while (running.elapsed() < 3 * silenceMs) {
                emit watch->activity();
                QTest::qWait(silenceMs / 10); // activity at a tenth of the silence allowed
            }
            QVERIFY(f.viewModel->isLoading());
            QVERIFY(f.viewModel->error().isEmpty());
            gate->release();
            await(std::move(slow));
            QCOMPARE(f.board(), QStringLiteral("To Do: NEW"));
            QVERIFY(f.viewModel->error().isEmpty());
            QTRY_VERIFY(!watch); // done with: its leftovers end
        }
    }

    // A load given up ends its requests: superseded by a load of another
    // board, its board no longer chosen, or the session ended. A load tells
    // how far it has got.
    void aLoadGivenUpEndsItsRequests_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("another board") << "another board";
        QTest::newRow("no board chosen") << "no board";
        QTest::newRow("signed out") << "signed out";
    }
    void aLoadGivenUpEndsItsRequests()
    {
        QFETCH(QString, how);
        const bool signedOut = how != QLatin1String("another board");
        const AgileBoardConfiguration configuration = makeConfiguration(QStringLiteral("To Do:1"));
        {
            Fixture f;
            const GatePtr gate = makeGate();
            f.boardService.configurationReplies.queued.append({configuration, QString(), gate});
            auto first = f.viewModel->loadBoard(7);
            const QPointer<RequestWatch> watch = f.boardService.watches.last();
            QVERIFY(watch);
            QSignalSpy progress(f.viewModel.get(), &BoardViewModel::loadProgressChanged);
            watch->reportProgress(50, 5000);
            QCOMPARE(progress.size(), 1);
            QCOMPARE(f.viewModel->loadedIssueCount(), 50);
            QCOMPARE(f.viewModel->expectedIssueCount(), 5000);

            if (how == QLatin1String("signed out")) {
                f.viewModel->abandonLoads();
            } else if (how == QLatin1String("no board")) {
                f.preferences.values.selectedBoardId.reset();
                emit f.preferences.selectedBoardIdChanged();
                QVERIFY(!f.viewModel->isLoading());
            } else {
                f.boardService.scriptLoad(makeConfiguration(QStringLiteral("B:1")), {makeIssue("OTHER", "1")});
                await(f.viewModel->loadBoard(8));
                QCOMPARE(f.board(), QStringLiteral("B: OTHER"));
            }
            QVERIFY(!watch || watch->isAborted());
            if (watch)
                watch->reportProgress(100, 5000); // a given-up load tells nothing more
            QCOMPARE(f.viewModel->loadedIssueCount(), signedOut ? 50 : 0);
            gate->release();
            await(std::move(first));
            QCOMPARE(f.board(), signedOut ? QString() : QStringLiteral("B: OTHER"));
            QVERIFY(!f.viewModel->isLoading());
        }
    }

    // The timer's refresh never stacks on a load under way, and keeps
    // trying after a failure: the failure (with no board, or as the line
    // over the board last loaded) stays on screen while it loads and when
    // it fails again, and goes once a load succeeds.
    void theAutoRefreshRetriesUntilALoadSucceeds()
    {
        const AgileBoardConfiguration configuration = makeConfiguration(QStringLiteral("To Do:1"));
        for (const bool withBoardShown : {false, true}) {
            Fixture f;
            if (withBoardShown)
                f.loadStandard();
            const BoardViewModel::CanvasState failed =
                withBoardShown ? BoardViewModel::CanvasState::Board : BoardViewModel::CanvasState::LoadError;
            const GatePtr gate = makeGate();
            f.boardService.configurationReplies.queued.append({{}, QStringLiteral("down"), gate});
            auto first = f.viewModel->refresh();
            const qsizetype calls = f.boardService.configurationCalls.size();
            auto skipped = f.viewModel->autoRefresh();
            QVERIFY(skipped.isReady());
            QTest::ignoreMessage(QtCriticalMsg, "Failed to load board: down");
            gate->release();
            await(std::move(first));
            QCOMPARE(f.boardService.configurationCalls.size(), calls); // nothing queued
            QCOMPARE(f.viewModel->error(), QStringLiteral("down"));
            QCOMPARE(f.viewModel->canvasState(), failed);

            // Each tick loads again; the failure stays meanwhile and after.
            for (int tick = 0; tick < 2; ++tick) {
                const GatePtr again = makeGate();
                f.boardService.configurationReplies.queued.append({{}, QStringLiteral("still down"), again});
                auto retrying = f.viewModel->autoRefresh();
                QCOMPARE(f.boardService.configurationCalls.size(), calls + tick + 1);
                QVERIFY(f.viewModel->isLoading());
                QVERIFY(!f.viewModel->error().isEmpty());
                QCOMPARE(f.viewModel->canvasState(), failed);
                auto stacked = f.viewModel->autoRefresh();
                QVERIFY(stacked.isReady());
                QCOMPARE(f.boardService.configurationCalls.size(), calls + tick + 1);
                QTest::ignoreMessage(QtCriticalMsg, "Failed to load board: still down");
                again->release();
                await(std::move(retrying));
                QCOMPARE(f.viewModel->error(), QStringLiteral("still down"));
                QCOMPARE(f.viewModel->canvasState(), failed);
            }

            // The site is back: the next tick brings the board, the message goes.
            f.boardService.scriptLoad(configuration, {makeIssue("NEW", "1")});
            await(f.viewModel->autoRefresh());
            QCOMPARE(f.board(), QStringLiteral("To Do: NEW"));
            QVERIFY(f.viewModel->error().isEmpty());
            QCOMPARE(f.viewModel->canvasState(), BoardViewModel::CanvasState::Board);
        }
    }

    // The user's Retry during the timer's load shows the loading view
    // (its progress) instead of the failure, and loads once more after it.
    void retryDuringTheTimersLoadShowsItsProgress()
    {
        const AgileBoardConfiguration configuration = makeConfiguration(QStringLiteral("To Do:1"));
        Fixture f;
        f.boardService.configurationReplies.queued.append({{}, QStringLiteral("down"), nullptr});
        QTest::ignoreMessage(QtCriticalMsg, "Failed to load board: down");
        await(f.viewModel->refresh());
        QCOMPARE(f.viewModel->canvasState(), BoardViewModel::CanvasState::LoadError);
        const GatePtr gate = makeGate();
        f.boardService.configurationReplies.queued.append({configuration, QString(), gate});
        f.boardService.issueReplies.queued.append({{makeIssue("NEW", "1")}, QString(), nullptr});
        auto timer = f.viewModel->autoRefresh();
        QCOMPARE(f.viewModel->canvasState(), BoardViewModel::CanvasState::LoadError);
        auto retry = f.viewModel->refresh();
        QVERIFY(retry.isReady());
        QCOMPARE(f.viewModel->canvasState(), BoardViewModel::CanvasState::Loading);
        f.boardService.scriptLoad(configuration, {makeIssue("NEXT", "1")});
        gate->release();
        await(std::move(timer));
        QTRY_COMPARE(f.board(), QStringLiteral("To Do: NEXT"));
        QTRY_VERIFY(!f.viewModel->isLoading());
        QVERIFY(f.viewModel->error().isEmpty());
    }

    // A load of the board shown last asks for its issues at once, with the
    // last load's query, beside the configuration; the answer counts only if
    // the configuration makes the same query. Otherwise the issues are asked
    // for again with the new one, and a failing configuration fails the load.
    void refreshAsksForIssuesBesideTheConfiguration_data()
    {
        QTest::addColumn<QString>("columns"); // the configuration's, empty: it fails
        QTest::addColumn<int>("issueCalls");  // during the refresh
        QTest::addColumn<QString>("board");
        QTest::newRow("same columns") << QStringLiteral("To Do:1|In Progress:2|Done:3") << 1
                                      << QStringLiteral("To Do: NEW | In Progress: | Done:");
        QTest::newRow("columns changed") << QStringLiteral("Open:1|Closed:3") << 2 << QStringLiteral("Open: NEW | Closed:");
        QTest::newRow("configuration fails") << QString() << 1
                                             << QStringLiteral("To Do: A B C | In Progress: D | Done: E");
    }

    void refreshAsksForIssuesBesideTheConfiguration()
    {
        QFETCH(QString, columns);
        QFETCH(int, issueCalls);
        QFETCH(QString, board);
        Fixture f;
        f.loadStandard();
        const std::optional<QString> lastQuery = f.boardService.issueCalls.last().second;
        const GatePtr gate = makeGate();
        if (columns.isEmpty()) {
            f.boardService.configurationReplies.queued.append({{}, QStringLiteral("down"), gate});
            QTest::ignoreMessage(QtCriticalMsg, "Failed to load board: down");
        } else {
            f.boardService.scriptLoad(makeConfiguration(columns), {makeIssue("NEW", "1")}, gate);
        }
        auto refreshing = f.viewModel->refresh();
        // Asked for before the configuration has answered.
        QCOMPARE(f.boardService.issueCalls.size(), 2);
        QCOMPARE(f.boardService.issueCalls.last().second, lastQuery);
        gate->release();
        await(std::move(refreshing));
        QCOMPARE(f.boardService.issueCalls.size(), 1 + issueCalls);
        QCOMPARE(f.board(), board);
        QCOMPARE(f.viewModel->error().isEmpty(), !columns.isEmpty());

        // Another board's load waits for its own configuration.
        f.boardService.scriptLoad(makeConfiguration(QStringLiteral("B:1")), {makeIssue("OTHER", "1")});
        const qsizetype before = f.boardService.issueCalls.size();
        await(f.viewModel->loadBoard(8));
        QCOMPARE(f.boardService.issueCalls.size(), before + 1);
        QCOMPARE(f.board(), QStringLiteral("B: OTHER"));
    }

    // While a move is being sent, a refresh asks for the issues only once
    // the configuration is in; once the move has ended, at once again.
    void refreshDuringAMoveWaitsForTheConfiguration()
    {
        Fixture f;
        f.loadStandard();
        const AgileBoardConfiguration configuration = makeConfiguration(QStringLiteral("To Do:1|In Progress:2|Done:3"));
        const GatePtr move = makeGate();
        f.issueService.transitionReplies.queued.append({{makeTransition("31", "3")}, {}, move});
        f.issueService.performReplies.queued.append({QString(), nullptr});
        f.viewModel->moveIssue(transferOf("A", "To Do"), QStringLiteral("Done"));

        // A refresh whose configuration waits: the issue calls made before it answers.
        const auto refreshWith = [&](const QList<JiraIssue> &issues) {
            const GatePtr configured = makeGate();
            f.boardService.scriptLoad(configuration, issues, configured);
            auto refreshing = f.viewModel->refresh();
            const qsizetype asked = f.boardService.issueCalls.size();
            configured->release();
            await(std::move(refreshing));
            return asked;
        };
        QCOMPARE(refreshWith({makeIssue("A", "1")}), 1);
        QCOMPARE(f.boardService.issueCalls.size(), 2);

        move->release();
        QTRY_COMPARE(f.issueService.performCalls.size(), 1);
        QCOMPARE(refreshWith({makeIssue("A", "3")}), 3);
        QCOMPARE(f.board(), QStringLiteral("To Do: | In Progress: | Done: A"));
    }

    void updateAndRemoveIssue()
    {
        Fixture f;
        f.loadStandard();
        QSignalSpy columnsSpy(f.viewModel.get(), &BoardViewModel::columnsChanged);

        // New status listed by another column: to the end of that column.
        f.viewModel->updateIssue(makeIssue("A", "2"));
        QCOMPARE(f.board(), QStringLiteral("To Do: B C | In Progress: D A | Done: E"));
        QCOMPARE(columnsSpy.count(), 2);

        // A status no column lists, or none: replaced in place.
        JiraIssue renamed = makeIssue(IssueSpec{"B", "42", QStringLiteral("Renamed")});
        f.viewModel->updateIssue(renamed);
        QCOMPARE(f.board(), QStringLiteral("To Do: B C | In Progress: D A | Done: E"));
        QCOMPARE(f.viewModel->columns().first().issues.first().fields().summary, QStringLiteral("Renamed"));
        JiraIssue noStatus = makeIssue(IssueSpec{"C", QString(), QStringLiteral("No status")});
        f.viewModel->updateIssue(noStatus);
        QCOMPARE(f.viewModel->columns().first().issues.at(1).fields().summary, QStringLiteral("No status"));

        columnsSpy.clear();
        f.viewModel->updateIssue(makeIssue("NOPE-1", "1"));
        f.viewModel->removeIssue(QStringLiteral("NOPE-1"));
        QCOMPARE(columnsSpy.count(), 0);

        f.viewModel->removeIssue(QStringLiteral("D"));
        QCOMPARE(f.board(), QStringLiteral("To Do: B C | In Progress: A | Done: E"));
        QCOMPARE(columnsSpy.count(), 1);
    }

    // --- The change rule ---------------------------------------------------------------

    void changeRule_data()
    {
        QTest::addColumn<QString>("property");
        for (const char *name : {"selectedIssueKey", "draggingIssueKey", "searchText", "includeUnassigned",
                                 "filterUserAccountIds", "swimlaneStrategy"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void changeRule()
    {
        QFETCH(QString, property);
        Fixture f;
        f.loadStandard();
        const QMetaObject *meta = f.viewModel->metaObject();
        const QMetaProperty prop = meta->property(meta->indexOfProperty(property.toLatin1()));
        QVERIFY(prop.isValid());
        QVERIFY(prop.hasNotifySignal());
        QSignalSpy spy(f.viewModel.get(), prop.notifySignal());
        QVariant value;
        if (property == QLatin1String("includeUnassigned"))
            value = true;
        else if (property == QLatin1String("filterUserAccountIds"))
            value = QStringList{"u1", "u2"};
        else if (property == QLatin1String("swimlaneStrategy"))
            value = QVariant::fromValue(SwimlaneStrategy::Epic);
        else
            value = QStringLiteral("A");
        QVERIFY(prop.write(f.viewModel.get(), value));
        QCOMPARE(spy.count(), 1);
        QVERIFY(prop.write(f.viewModel.get(), value));
        QCOMPARE(spy.count(), 1); // equal assignment: nothing
        if (property == QLatin1String("filterUserAccountIds")) {
            QVERIFY(prop.write(f.viewModel.get(), QStringList{"u2", "u1"}));
            QCOMPARE(spy.count(), 1); // a set: order does not count
        }
    }

    void changeRuleCppSetters()
    {
        Fixture f;
        f.loadStandard();
        BoardViewModel &vm = *f.viewModel;

        QSignalSpy columnsSpy(&vm, &BoardViewModel::columnsChanged);
        vm.setColumns(vm.columns());
        QCOMPARE(columnsSpy.count(), 0);

        QSignalSpy filterSpy(&vm, &BoardViewModel::filterStateChanged);
        FilterState same = vm.filterState();
        vm.setFilterState(same);
        QCOMPARE(filterSpy.count(), 0);
        same.searchText = QStringLiteral("x");
        vm.setFilterState(same);
        QCOMPARE(filterSpy.count(), 1);
        vm.clearFilters();
        QCOMPARE(filterSpy.count(), 2); // an edit always notifies
        vm.clearFilters();
        QCOMPARE(filterSpy.count(), 3);

        QSignalSpy collapsedSpy(&vm, &BoardViewModel::collapsedSwimlaneIdsChanged);
        vm.setCollapsedSwimlaneIds({});
        QCOMPARE(collapsedSpy.count(), 0);
        vm.toggleSwimlane(QStringLiteral("L"));
        vm.toggleSwimlane(QStringLiteral("L"));
        QCOMPARE(collapsedSpy.count(), 2);

        // No equality: every assignment notifies.
        QSignalSpy moveErrorSpy(&vm, &BoardViewModel::moveErrorChanged);
        vm.setMoveError(std::nullopt);
        vm.setMoveError(std::nullopt);
        QCOMPARE(moveErrorSpy.count(), 2);

        // An unchanged reload tells only the isLoading observers (the refresh
        // time is pinned here).
        QSignalSpy configurationSpy(&vm, &BoardViewModel::boardConfigurationChanged);
        QSignalSpy typesSpy(&vm, &BoardViewModel::discoveredIssueTypesChanged);
        QSignalSpy statusesSpy(&vm, &BoardViewModel::discoveredStatusesChanged);
        QSignalSpy loadingSpy(&vm, &BoardViewModel::isLoadingChanged);
        QSignalSpy derivedSpy(&vm, &BoardViewModel::derivedChanged);
        columnsSpy.clear();
        f.loadStandard();
        QCOMPARE(columnsSpy.count(), 0);
        QCOMPARE(configurationSpy.count(), 0);
        QCOMPARE(typesSpy.count(), 0);
        QCOMPARE(derivedSpy.count(), 0);
        QCOMPARE(statusesSpy.count(), 0);
        QCOMPARE(loadingSpy.count(), 2);
    }

    // A reload of a big board is told apart from the board shown by any one
    // field of any one issue, wherever it lies; the same board again changes nothing.
    void reloadOfABigBoardFindsOneChangedIssue_data()
    {
        QTest::addColumn<int>("changed"); // the issue whose summary differs, -1 for none
        QTest::addColumn<bool>("columnsChange");
        QTest::newRow("unchanged") << -1 << false;
        QTest::newRow("first issue") << 0 << true;
        QTest::newRow("deep in the first column") << 433 << true;
        QTest::newRow("last issue of the last column") << 899 << true;
    }
    void reloadOfABigBoardFindsOneChangedIssue()
    {
        QFETCH(int, changed);
        QFETCH(bool, columnsChange);
        const auto issues = [](int renamed) {
            QList<JiraIssue> list;
            for (int i = 0; i < 900; ++i) {
                const QString key = QStringLiteral("K-%1").arg(i);
                const QString summary = i == renamed ? QStringLiteral("Renamed") : QStringLiteral("Summary %1").arg(i);
                list.append(makeIssue(IssueSpec{key, i < 600 ? "1" : "2", summary}));
            }
            return list;
        };
        Fixture f;
        const AgileBoardConfiguration configuration = makeConfiguration(QStringLiteral("To Do:1|Done:2"));
        f.load(configuration, issues(-1));
        QSignalSpy columnsSpy(f.viewModel.get(), &BoardViewModel::columnsChanged);
        f.load(configuration, issues(changed));
        QCOMPARE(columnsSpy.count() > 0, columnsChange);
        if (changed >= 0) {
            const QList<BoardColumn> columns = f.viewModel->columns();
            const BoardColumn &column = columns.at(changed < 600 ? 0 : 1);
            QCOMPARE(column.issues.at(changed < 600 ? changed : changed - 600).fields().summary, QStringLiteral("Renamed"));
        }
    }

    // --- Filters and expiry through the view model -------------------------------------

    void filtersAndExpiry()
    {
        Fixture f;
        f.preferences.values.doneColumnExpirationDays = 0;
        f.load(makeConfiguration(QStringLiteral("To Do:1|Mixed:2,3|Done:4|Loose:")),
               {makeIssue(IssueSpec{"ABC-12", "1", "first", "new", QStringLiteral("a")}),
                makeIssue(IssueSpec{"X-2", "1", "xAbCx", "new", std::nullopt}),
                makeIssue(IssueSpec{"M-1", "2", "in mixed", "indeterminate", QStringLiteral("b")}),
                makeIssue(IssueSpec{"OLD-1", "4", "old done", "done", {}, {}, QStringLiteral("2024-06-07T12:00:00.000+0000")}),
                makeIssue(IssueSpec{"NEW-1", "4", "new done", "done", {}, {}, QStringLiteral("2024-06-09T12:00:00.000+0000")}),
                makeIssue(IssueSpec{"UPD-1", "4", "fallback", "done", {}, {}, QStringLiteral("2024-06-03"),
                                    QStringLiteral("2024-06-01T00:00:00.000+0000")})});
        QCOMPARE(f.shown(), QStringLiteral("To Do: ABC-12 X-2 | Mixed: M-1 | Done: OLD-1 NEW-1 UPD-1 | Loose:"));
        QCOMPARE(f.viewModel->visibleIssueCount(), 6);

        // Expiry 7 with the pinned clock: eight days back goes, six days stays,
        // an unparsable resolution date falls back to the update date.
        f.preferences.setExpirationDays(7);
        QCOMPARE(f.shown(), QStringLiteral("To Do: ABC-12 X-2 | Mixed: M-1 | Done: NEW-1 | Loose:"));

        // Time passes: the clock tick recomputes without any data change.
        QDateTime now = pinnedNow.addDays(2);
        f.viewModel->setClock([&] { return now; });
        f.viewModel->clockTicked();
        QCOMPARE(f.shown(), QStringLiteral("To Do: ABC-12 X-2 | Mixed: M-1 | Done: | Loose:"));
        f.preferences.setExpirationDays(0);

        f.viewModel->setSearchText(QStringLiteral("abc"));
        QCOMPARE(f.shown(), QStringLiteral("To Do: ABC-12 X-2 | Mixed: | Done: | Loose:"));
        f.viewModel->setSearchText(QString());

        f.viewModel->setIncludeUnassigned(true);
        QCOMPARE(f.shown(), QStringLiteral("To Do: X-2 | Mixed: | Done: OLD-1 NEW-1 UPD-1 | Loose:"));
        f.viewModel->setFilterUserAccountIds({"b"});
        QCOMPARE(f.shown(), QStringLiteral("To Do: X-2 | Mixed: M-1 | Done: OLD-1 NEW-1 UPD-1 | Loose:"));

        // One hidden status hides the whole column; a column without statuses stays.
        FilterState hidden = f.viewModel->filterState();
        hidden.userAccountIds.clear();
        hidden.includeUnassigned = false;
        hidden.hiddenStatusIds = {QStringLiteral("3")};
        f.viewModel->setFilterState(hidden);
        QCOMPARE(f.shown(), QStringLiteral("To Do: ABC-12 X-2 | Done: OLD-1 NEW-1 UPD-1 | Loose:"));
        QCOMPARE(f.viewModel->visibleIssueCount(), 5);
        QCOMPARE(f.viewModel->totalIssueCount(), 6);

        // clearFilters keeps the hidden sets; saveHiddenFilters writes both, also unchanged.
        f.viewModel->setSearchText(QStringLiteral("zzz"));
        f.viewModel->clearFilters();
        QCOMPARE(f.viewModel->filterState().hiddenStatusIds, QSet<QString>{QStringLiteral("3")});
        QVERIFY(f.viewModel->filterState().searchText.isEmpty());
        f.viewModel->saveHiddenFilters();
        f.viewModel->saveHiddenFilters();
        QCOMPARE(f.preferences.writes.hiddenStatusIds, 2);
        QCOMPARE(f.preferences.writes.hiddenIssueTypeIds, 2);
        QCOMPARE(f.preferences.values.hiddenStatusIds, QSet<QString>{QStringLiteral("3")});
    }

    // The facts the filters and the lanes read are prepared on a worker after
    // a load. Until they arrive the board prepares what it needs itself, and
    // an issue updated meanwhile keeps its own facts when they come.
    void searchBeforeAndAfterThePreparedFacts()
    {
        Fixture f;
        f.loadStandard(); // the fake answers at once: no event has run since
        f.viewModel->updateIssue(makeIssue(IssueSpec{"B", "1", QStringLiteral("Zebra crossing")}));
        const QList<std::pair<QString, QString>> searches{
            {QStringLiteral("zebra"), QStringLiteral("To Do: B | In Progress: | Done:")},
            {QStringLiteral("summary of b"), QStringLiteral("To Do: | In Progress: | Done:")},
            {QStringLiteral("summary of"), QStringLiteral("To Do: A C | In Progress: D | Done: E")},
            {QString(), QStringLiteral("To Do: A B C | In Progress: D | Done: E")},
        };
        for (const auto &[text, shown] : searches) {
            f.viewModel->setSearchText(text);
            QCOMPARE(f.shown(), shown);
        }
        f.viewModel->setSwimlaneStrategy(SwimlaneStrategy::Assignee);
        const QString lanes = describeRows(f.viewModel->columnsModel()->cards(0));
        f.viewModel->setSwimlaneStrategy(SwimlaneStrategy::None);

        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        for (const auto &[text, shown] : searches) {
            f.viewModel->setSearchText(text);
            QCOMPARE(f.shown(), shown);
        }
        f.viewModel->setSwimlaneStrategy(SwimlaneStrategy::Assignee);
        QCOMPARE(describeRows(f.viewModel->columnsModel()->cards(0)), lanes);

        // Lanes of a long column, grouped before any facts arrived: the
        // grouping holds the facts of hundreds of issues at once.
        Fixture large;
        large.viewModel->setSwimlaneStrategy(SwimlaneStrategy::Assignee);
        QList<JiraIssue> issues;
        QStringList byLane[3];
        for (int i = 0; i < 600; ++i) {
            const QString key = QStringLiteral("K-%1").arg(i);
            issues.append(makeIssue(IssueSpec{key, "1", {}, "new", QStringLiteral("u%1").arg(i % 3)}));
            byLane[i % 3].append(key);
        }
        QString expected;
        for (int lane = 0; lane < 3; ++lane)
            expected += QStringLiteral("%1[User u%2] ").arg(lane ? QStringLiteral(" ") : QString()).arg(lane) + byLane[lane].join(QLatin1Char(' '));
        large.load(makeConfiguration(QStringLiteral("To Do:1|Done:3")), issues);
        QCOMPARE(describeRows(large.viewModel->columnsModel()->cards(0)), expected);
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        large.viewModel->setSwimlaneStrategy(SwimlaneStrategy::None);
        large.viewModel->setSwimlaneStrategy(SwimlaneStrategy::Assignee);
        QCOMPARE(describeRows(large.viewModel->columnsModel()->cards(0)), expected);
    }

    // --- Swimlanes of real issues ----------------------------------------------------

    void swimlanesOfIssues()
    {
        Fixture f;
        auto withParent = [](const QString &key, const QString &parentKey, const QString &typeName,
                             std::optional<qint64> level, const std::optional<QString> &summary) {
            JiraIssue issue = makeIssue(key, "1");
            ParentIssue parent;
            parent.key = parentKey;
            ParentIssue::ParentFields fields;
            fields.summary = summary;
            JiraIssueType type;
            type.id = QStringLiteral("t");
            type.name = typeName;
            type.hierarchyLevel = level;
            fields.issuetype = type;
            parent.fields = fields;
            issue.mutableFields().parent = parent;
            return issue;
        };
        auto withEpicLink = [](JiraIssue issue, const std::optional<QString> &key, const std::optional<QString> &name,
                               const std::optional<QString> &color) {
            EpicLink epic;
            epic.key = key;
            epic.name = name;
            if (color) {
                EpicLink::EpicColor c;
                c.key = color;
                epic.color = c;
            }
            issue.mutableFields().epic = epic;
            return issue;
        };
        const QList<JiraIssue> issues{
            // Parent typed "EPIC" wins over the epic link.
            withEpicLink(withParent("A", "EP-1", "EPIC", std::nullopt, QStringLiteral("Beta")), QStringLiteral("EP-9"),
                         QStringLiteral("Other"), std::nullopt),
            // Another type name but level 2: counts as the epic; no summary: named by key.
            withParent("B", "EP-2", "Initiative", 2, std::nullopt),
            // Level 0: the epic link decides.
            withEpicLink(withParent("C", "ST-1", "Story", 0, QStringLiteral("Story parent")), QStringLiteral("EP-3"),
                         QStringLiteral("alpha"), QStringLiteral("color_4")),
            // An epic link without key: no epic.
            withEpicLink(makeIssue("D", "1"), std::nullopt, QStringLiteral("Named"), std::nullopt),
            makeIssue(IssueSpec{"E", "1", {}, "new", QStringLiteral("u1")}),
        };
        f.load(makeConfiguration(QStringLiteral("Col:1|Empty:2")), issues);
        const BoardColumn column = f.viewModel->columns().first();
        auto lanes = [&](const BoardColumn &c) {
            QStringList out;
            for (const Swimlane &lane : f.viewModel->swimlanes(c)) {
                QStringList keys;
                for (const JiraIssue &i : lane.issues)
                    keys << i.key();
                out << lane.id + QLatin1Char(':') + lane.name + (lane.color ? QLatin1Char('[') + *lane.color + QLatin1Char(']') : QString())
                        + QLatin1Char('=') + keys.join(QLatin1Char(','));
            }
            return out;
        };

        QCOMPARE(lanes(column), QStringList{"__flat__:=A,B,C,D,E"});
        f.viewModel->setSwimlaneStrategy(SwimlaneStrategy::Story);
        QCOMPARE(lanes(column), QStringList{"__flat__:=A,B,C,D,E"});
        f.viewModel->setSwimlaneStrategy(SwimlaneStrategy::Epic);
        QCOMPARE(lanes(column), (QStringList{"EP-3:alpha[color_4]=C", "EP-1:Beta=A", "EP-2:EP-2=B", "__unassigned__:No Epic=D,E"}));
        QVERIFY(lanes(f.viewModel->columns().at(1)).isEmpty());
        f.viewModel->setSwimlaneStrategy(SwimlaneStrategy::ParentChild);
        QCOMPARE(lanes(column), (QStringList{"EP-1:Beta=A", "EP-2:EP-2=B", "ST-1:Story parent=C", "__unassigned__:No Parent=D,E"}));
        f.viewModel->setSwimlaneStrategy(SwimlaneStrategy::Assignee);
        QCOMPARE(lanes(column), (QStringList{"u1:User u1=E", "__unassigned__:Unassigned=A,B,C,D"}));

        // The rows of the column model: headers, cards, collapsed lanes without cards.
        BoardColumnRowsModel *rows = f.viewModel->columnsModel()->cards(0);
        QCOMPARE(describeRows(rows), QStringLiteral("[User u1] E [Unassigned] A B C D"));
        f.viewModel->toggleSwimlane(QStringLiteral("__unassigned__"));
        QCOMPARE(describeRows(rows), QStringLiteral("[User u1] E [Unassigned*]"));
        // The catch-all id is shared by the groupings: it stays collapsed.
        f.viewModel->setSwimlaneStrategy(SwimlaneStrategy::Epic);
        QCOMPARE(describeRows(rows), QStringLiteral("[alpha] C [Beta] A [EP-2] B [No Epic*]"));
        f.viewModel->setSwimlaneStrategy(SwimlaneStrategy::None);
        QCOMPARE(describeRows(rows), QStringLiteral("A B C D E"));
    }

    // --- Moves between columns -------------------------------------------------------

    void moveSucceeds()
    {
        Fixture f;
        f.loadStandard();
        QStringList transitioned;
        f.viewModel->setOnIssueTransitioned([&](const QString &key) { transitioned << key; });
        // Two transitions lead into the target column: the first listed runs.
        const GatePtr gate = makeGate();
        f.issueService.transitionReplies.queued.append(
            {{makeTransition("11", "1"), makeTransition("21", "2"), makeTransition("22", "2")}, {}, gate});

        f.viewModel->moveIssue(transferOf("A", "To Do"), QStringLiteral("In Progress"));
        // Optimistic: at the end of the target column before the server answers.
        QCOMPARE(f.board(), QStringLiteral("To Do: B C | In Progress: D A | Done: E"));
        QVERIFY(f.analytics.events.isEmpty());
        gate->release();
        QCOMPARE(f.issueService.performCalls, (QList<std::pair<QString, QString>>{{"A", "21"}}));
        QCOMPARE(f.board(), QStringLiteral("To Do: B C | In Progress: D A | Done: E"));
        QCOMPARE(f.analytics.summary(), QStringList{"status_changed:drag"});
        QCOMPARE(transitioned, QStringList{"A"});
        QVERIFY(!f.viewModel->moveError());
    }

    void moveFails_data()
    {
        QTest::addColumn<int>("failure"); // 0 transitions fail, 1 none fits, 2 transition fails
        QTest::addColumn<QString>("message");
        QTest::newRow("fetching transitions fails") << 0 << "Failed to move issue: Network down";
        QTest::newRow("no transition fits") << 1 << "Cannot move B to Done. No valid workflow transition available.";
        QTest::newRow("transition fails") << 2 << "Failed to move issue: Network down";
    }

    void moveFails()
    {
        QFETCH(int, failure);
        QFETCH(QString, message);
        Fixture f;
        f.loadStandard();
        if (failure == 0)
            f.issueService.transitionReplies.queued.append({{}, QStringLiteral("Network down"), nullptr});
        else if (failure == 1)
            f.issueService.transitionReplies.queued.append({{makeTransition("11", "2")}, {}, nullptr});
        else {
            f.issueService.transitionReplies.queued.append({{makeTransition("31", "3")}, {}, nullptr});
            f.issueService.performReplies.queued.append({QStringLiteral("Network down"), nullptr});
        }
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("Failed to move issue|No valid transition")));
        f.viewModel->moveIssue(transferOf("B", "To Do"), QStringLiteral("Done"));
        // Back in its old place, where the site still ranks it.
        QCOMPARE(f.board(), QStringLiteral("To Do: A B C | In Progress: D | Done: E"));
        QVERIFY(f.viewModel->moveError());
        QCOMPARE(f.viewModel->moveErrorMessage(), message);
        QCOMPARE(f.viewModel->moveErrorTitle(), QStringLiteral("Cannot Move Issue"));
        QVERIFY(f.analytics.events.isEmpty());
    }

    // A transition sent but not confirmed is never put back on a guess: the
    // issue is read again and its card follows the status the site reports.
    void unconfirmedMoveIsReadAgain_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::addColumn<QString>("statusRead"); // "" when the read fails too
        QTest::addColumn<QString>("board");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("events");
        const QString moved = "The server did not confirm the move of B, so Tavolin re-read the issue: it is in Status 3.";
        const QString stayed = "The server did not confirm the move of B, so Tavolin re-read the issue: it is in Status 1.";
        const QString unread = "The server did not confirm the move of B and Tavolin could not re-read the issue, "
                               "so refresh the board to see where it is.";
        QTest::newRow("drag, it moved") << false << "3" << "To Do: A C | In Progress: D | Done: E B" << moved << 1;
        QTest::newRow("drag, it did not") << false << "1" << "To Do: A B C | In Progress: D | Done: E" << stayed << 0;
        QTest::newRow("drag, unreadable") << false << "" << "To Do: A C | In Progress: D | Done: E B" << unread << 0;
        QTest::newRow("menu, it moved") << true << "3" << "To Do: A C | In Progress: D | Done: E B" << moved << 1;
        QTest::newRow("menu, it did not") << true << "1" << "To Do: A B C | In Progress: D | Done: E" << stayed << 0;
    }

    void unconfirmedMoveIsReadAgain()
    {
        QFETCH(bool, fromMenu);
        QFETCH(QString, statusRead);
        QFETCH(QString, board);
        QFETCH(QString, message);
        QFETCH(int, events);
        Fixture f;
        f.loadStandard();
        QStringList transitioned;
        f.viewModel->setOnIssueTransitioned([&](const QString &key) { transitioned << key; });
        f.issueService.transitionReplies.queued.append({{makeTransition("31", "3")}, {}, nullptr});
        f.issueService.performReplies.queued.append({FakeIssueService::unconfirmed, nullptr});
        const GatePtr reading = makeGate();
        if (statusRead.isEmpty())
            f.issueService.issueReplies.queued.append({{}, QStringLiteral("Network down"), reading});
        else
            f.issueService.issueReplies.queued.append({makeIssue("B", statusRead), {}, reading});
        if (statusRead.isEmpty())
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("Could not re-read B")));

        QSignalSpy notices(f.viewModel.get(), &BoardViewModel::moveNotice);
        if (fromMenu)
            f.viewModel->changeStatus(QStringLiteral("B"), makeTransition("31", "3"));
        else
            f.viewModel->moveIssue(transferOf("B", "To Do"), QStringLiteral("Done"));
        // While the issue is read again, the card stays where it was dropped.
        QCOMPARE(f.board(), QStringLiteral("To Do: A C | In Progress: D | Done: E B"));
        QVERIFY(!f.viewModel->moveError());
        reading->release();

        QCOMPARE(f.issueService.performCalls.size(), 1); // never sent again
        QCOMPARE(f.issueService.issueCalls, QStringList{"B"});
        QCOMPARE(f.board(), board);
        // Found made: a notice, as the panel says it; otherwise the alert.
        if (events > 0) {
            QVERIFY(!f.viewModel->moveError());
            QCOMPARE(notices.size(), 1);
            QCOMPARE(notices.at(0).at(0).toString(), message);
        } else {
            QVERIFY(notices.isEmpty());
            QCOMPARE(f.viewModel->moveErrorTitle(), QStringLiteral("Move Not Confirmed"));
            QCOMPARE(f.viewModel->moveErrorMessage(), message);
        }
        QCOMPARE(f.analytics.events.size(), events);
        QCOMPARE(transitioned.size(), events);
    }

    void moveWithUnknownIssueDoesNothing()
    {
        Fixture f;
        f.loadStandard();
        QSignalSpy columnsSpy(f.viewModel.get(), &BoardViewModel::columnsChanged);
        QTest::ignoreMessage(QtCriticalMsg, "Could not find source/target columns or issue for move");
        f.viewModel->moveIssue(transferOf("D", "To Do"), QStringLiteral("Done"));
        QCOMPARE(columnsSpy.count(), 0);
        QVERIFY(f.issueService.transitionCalls.isEmpty());
        QVERIFY(!f.viewModel->moveError());
    }

    void reloadDuringPendingMove()
    {
        Fixture f;
        f.loadStandard();
        const GatePtr gate = makeGate();
        f.issueService.transitionReplies.queued.append({{}, QStringLiteral("Network down"), gate});
        f.viewModel->moveIssue(transferOf("A", "To Do"), QStringLiteral("Done"));
        QCOMPARE(f.board(), QStringLiteral("To Do: B C | In Progress: D | Done: E A"));

        // The reload lands first, with the columns in another order and A in progress.
        f.preferences.values.columnOrder = {"Done", "In Progress"};
        f.load(makeConfiguration(QStringLiteral("To Do:1|In Progress:2|Done:3")),
               {makeIssue("A", "2"), makeIssue("B", "1"), makeIssue("D", "2"), makeIssue("E", "3")});
        QCOMPARE(f.board(), QStringLiteral("Done: E | In Progress: A D | To Do: B"));

        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("Failed to move issue")));
        gate->release();
        // The rollback works on the reloaded board: out of the column that holds
        // A now, back before the card that followed it in the source column,
        // wherever that column stands.
        QCOMPARE(f.board(), QStringLiteral("Done: E | In Progress: D | To Do: A B"));
    }

    void changeStatus()
    {
        Fixture f;
        f.loadStandard();
        QStringList transitioned;
        f.viewModel->setOnIssueTransitioned([&](const QString &key) { transitioned << key; });

        // Into another column: moved at once, kept on success.
        f.viewModel->changeStatus(QStringLiteral("A"), makeTransition("31", "3"));
        QCOMPARE(f.board(), QStringLiteral("To Do: B C | In Progress: D | Done: E A"));
        QCOMPARE(f.analytics.summary(), QStringList{"status_changed:card_menu"});
        QCOMPARE(transitioned, QStringList{"A"});

        // Own column or no column: no local move.
        f.viewModel->changeStatus(QStringLiteral("B"), makeTransition("11", "1"));
        f.viewModel->changeStatus(QStringLiteral("C"), makeTransition("99", "99"));
        QCOMPARE(f.board(), QStringLiteral("To Do: B C | In Progress: D | Done: E A"));

        // Failure after a local move: back to its place in the old column.
        f.issueService.performReplies.queued.append({QStringLiteral("Nope"), nullptr});
        QTest::ignoreMessage(QtCriticalMsg, "Failed to change status of D: Nope");
        f.viewModel->changeStatus(QStringLiteral("D"), makeTransition("11", "1"));
        QCOMPARE(f.board(), QStringLiteral("To Do: B C | In Progress: D | Done: E A"));
        QCOMPARE(f.viewModel->moveErrorMessage(), QStringLiteral("Failed to move issue: Nope"));

        // Failure without a local move: nothing to put back, the error still shows.
        f.viewModel->clearMoveError();
        f.issueService.performReplies.queued.append({QStringLiteral("Nope"), nullptr});
        QTest::ignoreMessage(QtCriticalMsg, "Failed to change status of C: Nope");
        f.viewModel->changeStatus(QStringLiteral("C"), makeTransition("99", "99"));
        QCOMPARE(f.viewModel->moveErrorMessage(), QStringLiteral("Failed to move issue: Nope"));
        QCOMPARE(f.analytics.events.size(), 3);

        QTest::ignoreMessage(QtCriticalMsg, "Could not find issue NOPE to change status");
        f.viewModel->changeStatus(QStringLiteral("NOPE"), makeTransition("11", "1"));
    }

    void loadTransitions()
    {
        Fixture f;
        f.loadStandard();
        f.issueService.transitionReplies.queued.append({{makeTransition("2", "9"), makeTransition("1", "8")}, {}, nullptr});
        const auto list = await(f.viewModel->loadTransitions(QStringLiteral("A")));
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.first().id, QStringLiteral("2"));

        f.issueService.transitionReplies.queued.append({{}, QStringLiteral("Offline"), nullptr});
        QTest::ignoreMessage(QtCriticalMsg, "Failed to load transitions for A: Offline");
        QVERIFY(await(f.viewModel->loadTransitions(QStringLiteral("A"))).isEmpty());
        QVERIFY(!f.viewModel->moveError());
    }

    void destroyedWhileMovePending()
    {
        Fixture f;
        f.loadStandard();
        const GatePtr transitions = makeGate();
        const GatePtr rank = makeGate();
        const GatePtr load = makeGate();
        f.issueService.transitionReplies.queued.append({{makeTransition("21", "2")}, {}, transitions});
        f.issueService.rankReplies.queued.append({QStringLiteral("late"), rank});
        f.viewModel->moveIssue(transferOf("A", "To Do"), QStringLiteral("In Progress"));
        f.viewModel->rerankIssue(QStringLiteral("C"), MoveDirection::Top);
        f.boardService.configurationReplies.queued.append({makeConfiguration(QStringLiteral("X:1")), {}, load});
        auto pendingLoad = f.viewModel->loadBoard(3);
        f.viewModel.reset(); // sign-out
        transitions->release();
        rank->release();
        load->release();
        QVERIFY(f.issueService.performCalls.isEmpty());
        QCOMPARE(f.boardService.issueCalls.size(), 1); // only the first load's
        QVERIFY(f.analytics.events.isEmpty());
    }

    // --- Rank changes -----------------------------------------------------------------

    void rerank_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("board");   // empty: unchanged, no request
        QTest::addColumn<QString>("request"); // "B before A"
        // Column To Do holds A H B C; H is the only card whose summary lacks "card".
        QTest::newRow("top of first") << "A" << int(MoveDirection::Top) << "" << "" << "";
        QTest::newRow("bottom of last") << "C" << int(MoveDirection::Bottom) << "" << "" << "";
        QTest::newRow("top") << "C" << int(MoveDirection::Top) << "" << "C A H B" << "C before A";
        QTest::newRow("down") << "A" << int(MoveDirection::Down) << "" << "H A B C" << "A after H";
        QTest::newRow("bottom") << "A" << int(MoveDirection::Bottom) << "" << "H B C A" << "A after C";
        // With H hidden by the search, up on B goes before A; H stays behind A.
        QTest::newRow("up over hidden") << "B" << int(MoveDirection::Up) << "card" << "B A H C" << "B before A";
        QTest::newRow("down over hidden") << "A" << int(MoveDirection::Down) << "card" << "H B A C" << "A after B";
    }

    void rerank()
    {
        QFETCH(QString, key);
        QFETCH(int, direction);
        QFETCH(QString, search);
        QFETCH(QString, board);
        QFETCH(QString, request);
        Fixture f;
        f.load(makeConfiguration(QStringLiteral("To Do:1|Done:3")),
               {makeIssue(IssueSpec{"A", "1", "card a"}), makeIssue(IssueSpec{"H", "1", "hidden"}),
                makeIssue(IssueSpec{"B", "1", "card b"}), makeIssue(IssueSpec{"C", "1", "card c"})});
        f.viewModel->setSearchText(search);
        QSignalSpy columnsSpy(f.viewModel.get(), &BoardViewModel::columnsChanged);
        f.viewModel->rerankIssue(key, MoveDirection(direction));
        if (board.isEmpty()) {
            QCOMPARE(columnsSpy.count(), 0);
            QVERIFY(f.issueService.rankCalls.isEmpty());
            QVERIFY(f.analytics.events.isEmpty());
            return;
        }
        QCOMPARE(f.board(), QStringLiteral("To Do: ") + board + QStringLiteral(" | Done:"));
        QCOMPARE(f.issueService.rankCalls.size(), 1);
        const auto call = f.issueService.rankCalls.first();
        QCOMPARE(call.key + (call.before ? QStringLiteral(" before ") : QStringLiteral(" after ")) + call.anchor, request);
        QCOMPARE(f.analytics.summary(), QStringList{"card_reordered:card_menu"});
    }

    void rerankWithinEpicLane()
    {
        Fixture f;
        auto inEpic = [](const QString &key, const std::optional<QString> &epicKey) {
            JiraIssue issue = makeIssue(key, "1");
            if (epicKey) {
                EpicLink epic;
                epic.key = epicKey;
                epic.name = *epicKey;
                issue.mutableFields().epic = epic;
            }
            return issue;
        };
        f.load(makeConfiguration(QStringLiteral("To Do:1")),
               {inEpic("X", std::nullopt), inEpic("E1", "EP"), inEpic("Y", std::nullopt), inEpic("E2", "EP")});
        f.viewModel->setSwimlaneStrategy(SwimlaneStrategy::Epic);
        f.viewModel->rerankIssue(QStringLiteral("E2"), MoveDirection::Top);
        QCOMPARE(f.board(), QStringLiteral("To Do: X E2 E1 Y"));
        QCOMPARE(f.issueService.rankCalls.first().anchor, QStringLiteral("E1"));
        QVERIFY(f.issueService.rankCalls.first().before);
    }

    void rerankUnknownKeyLogs()
    {
        Fixture f;
        f.loadStandard();
        QTest::ignoreMessage(QtCriticalMsg, "Could not find column for issue NOPE to move");
        f.viewModel->rerankIssue(QStringLiteral("NOPE"), MoveDirection::Up);
        QVERIFY(f.issueService.rankCalls.isEmpty());
    }

    void reorderByDrop()
    {
        Fixture f;
        f.loadStandard();
        // On itself, next to itself, or on a card of another column: nothing.
        f.viewModel->reorderIssue(transferOf("B", "To Do"), QStringLiteral("B"), true);
        f.viewModel->reorderIssue(transferOf("B", "To Do"), QStringLiteral("A"), false);
        f.viewModel->reorderIssue(transferOf("B", "To Do"), QStringLiteral("C"), true);
        f.viewModel->reorderIssue(transferOf("B", "To Do"), QStringLiteral("D"), true);
        QVERIFY(f.issueService.rankCalls.isEmpty());
        QCOMPARE(f.board(), QStringLiteral("To Do: A B C | In Progress: D | Done: E"));

        f.viewModel->reorderIssue(transferOf("C", "To Do"), QStringLiteral("A"), true);
        QCOMPARE(f.board(), QStringLiteral("To Do: C A B | In Progress: D | Done: E"));
        QCOMPARE(f.issueService.rankCalls.size(), 1);
        QCOMPARE(f.analytics.summary(), QStringList{"card_reordered:drag"});

        // A failure restores the previous order and shows the error.
        f.issueService.rankReplies.queued.append({QStringLiteral("Rank refused"), nullptr});
        QTest::ignoreMessage(QtCriticalMsg, "Failed to reorder A: Rank refused");
        f.viewModel->reorderIssue(transferOf("A", "To Do"), QStringLiteral("B"), false);
        QCOMPARE(f.board(), QStringLiteral("To Do: C A B | In Progress: D | Done: E"));
        QCOMPARE(f.viewModel->moveErrorMessage(), QStringLiteral("Failed to move issue: Rank refused"));
        QCOMPARE(f.analytics.events.size(), 1);
    }

    void failedRankKeepsCardsThatMovedMeanwhile()
    {
        Fixture f;
        f.loadStandard();
        const GatePtr gate = makeGate();
        f.issueService.rankReplies.queued.append({QStringLiteral("Rank refused"), gate});
        f.viewModel->rerankIssue(QStringLiteral("C"), MoveDirection::Top);
        QCOMPARE(f.board(), QStringLiteral("To Do: C A B | In Progress: D | Done: E"));

        // While the rank is pending, B leaves the column and D arrives.
        f.issueService.transitionReplies.queued.append({{makeTransition("31", "3")}, {}, nullptr});
        f.issueService.transitionReplies.queued.append({{makeTransition("11", "1")}, {}, nullptr});
        f.viewModel->moveIssue(transferOf("B", "To Do"), QStringLiteral("Done"));
        f.viewModel->moveIssue(transferOf("D", "In Progress"), QStringLiteral("To Do"));
        QCOMPARE(f.board(), QStringLiteral("To Do: C A D | In Progress: | Done: E B"));

        QTest::ignoreMessage(QtCriticalMsg, "Failed to rerank C: Rank refused");
        gate->release();
        // A and C go back to their saved order; D stays, B does not come back.
        QCOMPARE(f.board(), QStringLiteral("To Do: A C D | In Progress: | Done: E B"));
        QCOMPARE(f.viewModel->moveErrorMessage(), QStringLiteral("Failed to move issue: Rank refused"));
    }

    // A rank sent but not confirmed is never put back or sent again on a
    // guess: the site's order of the card, its anchor and the card it moved
    // past is read, and the card stands where that order has it. The card
    // shows as pending until then.
    void unconfirmedRankIsReadAgain_data()
    {
        QTest::addColumn<QStringList>("siteOrder"); // empty when the read fails
        QTest::addColumn<QString>("board");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("events");
        QTest::newRow("it went through") << QStringList{"C", "A", "B"} << "To Do: C A B | In Progress: D | Done: E"
                                         << "The server did not confirm the new place of C, so Tavolin re-read the order: "
                                            "it is before A." << 1;
        QTest::newRow("it did not") << QStringList{"A", "B", "C"} << "To Do: A B C | In Progress: D | Done: E"
                                    << "The server did not confirm the new place of C, so Tavolin re-read the order: "
                                       "it is still where it was." << 0;
        QTest::newRow("the order can't be read") << QStringList() << "To Do: C A B | In Progress: D | Done: E"
                                                 << "The server did not confirm the new place of C and Tavolin could "
                                                    "not re-read the order, so refresh the board to see where it is." << 0;
    }

    void unconfirmedRankIsReadAgain()
    {
        QFETCH(QStringList, siteOrder);
        QFETCH(QString, board);
        QFETCH(QString, message);
        QFETCH(int, events);
        Fixture f;
        f.loadStandard();
        const GatePtr sending = makeGate();
        f.issueService.rankReplies.queued.append({FakeIssueService::unconfirmed, sending});
        const GatePtr reading = makeGate();
        QList<JiraIssue> read;
        for (const QString &key : siteOrder)
            read.append(makeIssue(key, "1"));
        f.issueService.searchReplies.queued.append({read, siteOrder.isEmpty() ? QStringLiteral("Network down") : QString(), reading});

        QSignalSpy notices(f.viewModel.get(), &BoardViewModel::moveNotice);
        f.viewModel->reorderIssue(transferOf("C", "To Do"), QStringLiteral("A"), true);
        QCOMPARE(f.board(), QStringLiteral("To Do: C A B | In Progress: D | Done: E"));
        QCOMPARE(f.viewModel->pendingIssueKeys(), QStringList{"C"});
        sending->release();
        QCOMPARE(f.viewModel->pendingIssueKeys(), QStringList{"C"}); // still settling
        QVERIFY(!f.viewModel->moveError());
        reading->release();

        QCOMPARE(f.issueService.rankCalls.size(), 1); // never sent again
        // C moved past B (its neighbour on the way up) to stand before A.
        QCOMPARE(f.issueService.searchCalls.size(), 1);
        QCOMPARE(f.issueService.searchCalls.first().first, QStringLiteral("key in (\"C\", \"A\", \"B\") ORDER BY Rank ASC"));
        QCOMPARE(f.board(), board);
        QVERIFY(f.viewModel->pendingIssueKeys().isEmpty());
        // Found made: a notice; otherwise the alert.
        if (events > 0) {
            QVERIFY(!f.viewModel->moveError());
            QCOMPARE(notices.size(), 1);
            QCOMPARE(notices.at(0).at(0).toString(), message);
        } else {
            QVERIFY(notices.isEmpty());
            QCOMPARE(f.viewModel->moveErrorTitle(), QStringLiteral("Move Not Confirmed"));
            QCOMPARE(f.viewModel->moveErrorMessage(), message);
        }
        QCOMPARE(f.analytics.events.size(), events);
    }

    // --- List models -------------------------------------------------------------------

    // A column of another board is another column, with rows of its own,
    // even where both boards hold the same; the board chosen last, chosen
    // again after no board, keeps its columns and their rows. The search
    // board stands for whichever project is chosen: each choice is new.
    void boardChosenAgainKeepsItsColumns_data()
    {
        QTest::addColumn<qint64>("shown");
        QTest::addColumn<qint64>("chosen");
        QTest::addColumn<bool>("keptColumns");
        QTest::newRow("the same board") << qint64(7) << qint64(7) << true;
        QTest::newRow("another board") << qint64(7) << qint64(8) << false;
        QTest::newRow("the search board") << qint64(-1) << qint64(-1) << false;
    }

    void boardChosenAgainKeepsItsColumns()
    {
        QFETCH(qint64, shown);
        QFETCH(qint64, chosen);
        QFETCH(bool, keptColumns);
        Fixture f(shown);
        const auto load = [&f](qint64 boardId) {
            f.boardService.scriptLoad(makeConfiguration(QStringLiteral("To Do:1|Done:3")),
                                      {makeIssue("A", "1"), makeIssue("B", "1"), makeIssue("E", "3")});
            await(f.viewModel->loadBoard(boardId));
        };
        load(shown);
        BoardColumnListModel *columns = f.viewModel->columnsModel();
        BoardColumnRowsModel *todo = columns->cards(0);
        QSignalSpy columnsRemoved(columns, &QAbstractItemModel::rowsRemoved);
        QSignalSpy columnsReset(columns, &QAbstractItemModel::modelReset);
        QSignalSpy rowsRemoved(todo, &QAbstractItemModel::rowsRemoved);

        f.preferences.values.selectedBoardId.reset();
        emit f.preferences.selectedBoardIdChanged();
        f.preferences.values.selectedBoardId = chosen;
        emit f.preferences.selectedBoardIdChanged();
        load(chosen);

        QCOMPARE(f.board(), QStringLiteral("To Do: A B | Done: E"));
        QCOMPARE(columnsRemoved.isEmpty() && columnsReset.isEmpty(), keptColumns);
        if (keptColumns) {
            QCOMPARE(columns->cards(0), todo);
            QVERIFY(rowsRemoved.isEmpty());
        }
        QCOMPARE(describeRows(columns->cards(0)), QStringLiteral("A B"));
    }

    void listModelsChangeByRows()
    {
        Fixture f;
        QAbstractItemModelTester columnsTester(f.viewModel->columnsModel(),
                                               QAbstractItemModelTester::FailureReportingMode::QtTest);
        f.loadStandard();
        BoardColumnListModel *columns = f.viewModel->columnsModel();
        QCOMPARE(columns->rowCount(), 3);
        BoardColumnRowsModel *todo = columns->cards(0);
        BoardColumnRowsModel *done = columns->cards(2);
        QAbstractItemModelTester todoTester(todo, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester doneTester(done, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(describeRows(todo), QStringLiteral("A B C"));
        QCOMPARE(columns->data(columns->index(0), BoardColumnListModel::NameRole).toString(), QStringLiteral("To Do"));
        QCOMPARE(columns->data(columns->index(0), BoardColumnListModel::CardsRole).value<QObject *>(), todo);

        QSignalSpy resets(todo, &QAbstractItemModel::modelReset);
        QSignalSpy removed(todo, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(todo, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(todo, &QAbstractItemModel::dataChanged);
        QSignalSpy doneInserted(done, &QAbstractItemModel::rowsInserted);
        QSignalSpy columnsChanged(columns, &QAbstractItemModel::dataChanged);
        QSignalSpy columnsInserted(columns, &QAbstractItemModel::rowsInserted);

        // An unchanged refresh emits nothing.
        f.loadStandard();
        QCOMPARE(removed.count() + inserted.count() + changed.count() + columnsChanged.count(), 0);

        // A move is one removal here and one insertion there.
        const GatePtr gate = makeGate();
        f.issueService.transitionReplies.queued.append({{makeTransition("31", "3")}, {}, gate});
        f.viewModel->moveIssue(transferOf("B", "To Do"), QStringLiteral("Done"));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(doneInserted.count(), 1);
        QCOMPARE(describeRows(done), QStringLiteral("E B"));
        gate->release();

        // A reorder within the column: one removal and one insertion.
        removed.clear();
        f.viewModel->reorderIssue(transferOf("C", "To Do"), QStringLiteral("A"), true);
        QCOMPARE(describeRows(todo), QStringLiteral("C A"));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(inserted.count(), 1);

        // A changed issue is one dataChanged.
        f.viewModel->updateIssue(makeIssue(IssueSpec{"A", "1", QStringLiteral("new summary")}));
        QCOMPARE(changed.count(), 1);

        // Typing in the search box filters by rows; the column rows stay.
        f.viewModel->setSearchText(QStringLiteral("of C"));
        QCOMPARE(describeRows(todo), QStringLiteral("C"));
        QCOMPARE(columns->rowCount(), 3);
        QCOMPARE(columnsInserted.count(), 0);
        QCOMPARE(resets.count(), 0);

        // Hiding a status removes its column's row; the others keep their models.
        FilterState hidden = f.viewModel->filterState();
        hidden.hiddenStatusIds = {QStringLiteral("2")};
        f.viewModel->setFilterState(hidden);
        QCOMPARE(columns->rowCount(), 2);
        QCOMPARE(columns->cards(0), todo);
        QCOMPARE(columns->cards(1), done);
        hidden.hiddenStatusIds.clear();
        f.viewModel->setFilterState(hidden);
        QCOMPARE(columns->rowCount(), 3);
        QCOMPARE(columnsInserted.count(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_BoardViewModel)
#include "tst_BoardViewModel.moc"
