/*
 * Runs the main window's hub, MainViewModel, against scripted services and checks the order of its
 * requests, what it selects and clears, and what it writes to the preferences. A test queues
 * replies on the fakes before it makes the call that uses them; a gate on a reply holds it back,
 * so that the state in between can be checked. The fakes note their calls in a journal as strings
 * such as "boards:WEB", which shows both the order and that nothing was asked for twice. Tasks are
 * awaited to their end, while work that hands back no task is polled with the QTRY macros.
 */
#include "support/FakeAttachmentService.h"
#include "support/FakeCommentService.h"
#include "main/MainHubFixture.h"
#include "support/TaskRunner.h"

#include "model/JsonView.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

namespace {

// A scripted reply is made of its value, its error text and its gate. The empty error means
// success, and with the default empty gate the reply is not held back.
Scripted<QList<AgileBoard>> boardList(const QList<AgileBoard> &boards, GatePtr gate = {})
{
    return {boards, {}, std::move(gate)};
}

} // namespace

class MainViewModelTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The board view model reports its own load failures; they are not under test here.
        QLoggingCategory::setFilterRules(QStringLiteral("io.tavolin.Tavolin.board-viewmodel=false"));
    }

    // Projects and field definitions load together; boards wait for both.
    // A project with exactly one board selects it and loads it once, even
    // when the sidebar then reports the same choice.
    void startUpLoadsInOrderAndTheOnlyBoardOnce()
    {
        MainHubFixture f(QStringLiteral("WEB"));
        // One gate for each reply, so that the two can arrive separately and the hub is seen with
        // only one of them in.
        const GatePtr projectsGate = makeGate();
        const GatePtr fieldsGate = makeGate();
        f.projects.projectListReplies.queued.append({{makeProject("WEB", "Web Store")}, {}, projectsGate});
        f.fields.fieldReplies.append({{makeField("summary", "Summary")}, {}, fieldsGate});
        f.boards.boardReplies.queued.append(boardList({makeBoard(7, "Web board")}));
        f.projects.versionReplies.queued.append(Scripted<QList<JiraFixVersion>>{});

        // Started but not awaited: the load stops at the gates, which leaves the journal and the
        // loading flags open to checks halfway.
        auto load = f.hub->loadInitialData();
        QCOMPARE(f.journal.calls, (QStringList{"projects", "fields"}));
        QVERIFY(f.hub->isLoadingProjects());
        QVERIFY(f.hub->isLoadingFields());
        projectsGate->release();
        // The projects have arrived but the fields have not, so no request may have been added
        // yet.
        QCOMPARE(f.journal.calls, (QStringList{"projects", "fields"}));
        fieldsGate->release();
        await(std::move(load));

        // Only the order that matters is fixed: the first two calls, and the board list before the
        // configuration of a board in it. Where the versions request falls among the later calls
        // is left open.
        QCOMPARE(f.journal.calls.mid(0, 2), (QStringList{"projects", "fields"}));
        QVERIFY(f.journal.calls.contains("versions:WEB"));
        QVERIFY(f.journal.calls.indexOf("boards:WEB") < f.journal.calls.indexOf("configuration:7"));
        QCOMPARE(f.boards.currentProjectKey(), std::optional<QString>("WEB"));
        // The fixture was given no stored board, so 7 can only come from the list with its single
        // entry. The choice must reach the preferences as well.
        QCOMPARE(f.hub->selectedBoardId(), std::optional<qint64>(7));
        QCOMPARE(f.preferences.values.selectedBoardId, std::optional<qint64>(7));
        QCOMPARE(f.hub->windowTitle(), QStringLiteral("Web Store - Web board"));

        await(f.hub->selectBoard(7)); // the picker reporting the program's change
        // Still 1 after the second selection: choosing the board already selected does not load it
        // again.
        QCOMPARE(f.journal.count("configuration:7"), 1);
        QVERIFY(!f.hub->isLoadingBoards());
    }

    void startUpWithAStoredBoardOrNoProject_data()
    {
        QTest::addColumn<std::optional<QString>>("projectKey");
        QTest::addColumn<std::optional<qint64>>("boardId");
        QTest::addColumn<QStringList>("calls");
        // The stored board 3 is one of the two listed, so its configuration is loaded although
        // nothing is picked automatically.
        QTest::newRow("stored project and board")
            << std::optional<QString>("WEB") << std::optional<qint64>(3)
            << QStringList{"projects", "fields", "versions:WEB", "boards:WEB", "configuration:3"};
        // Without a project the start ends after the two general requests; the board reply queued
        // by the test stays unused.
        QTest::newRow("no stored project") << std::optional<QString>() << std::optional<qint64>()
                                           << QStringList{"projects", "fields"};
    }

    void startUpWithAStoredBoardOrNoProject()
    {
        QFETCH(std::optional<QString>, projectKey);
        QFETCH(std::optional<qint64>, boardId);
        QFETCH(QStringList, calls);
        MainHubFixture f(projectKey, boardId);
        // Two boards: nothing is chosen automatically.
        f.boards.boardReplies.queued.append(boardList({makeBoard(3, "A"), makeBoard(4, "B")}));
        await(f.hub->loadInitialData());
        // The whole list is compared, so an extra request or a changed order fails as well.
        QCOMPARE(f.journal.calls, calls);
        QCOMPARE(f.hub->selectedBoardId(), boardId);
    }

    void selectingAProjectStartsOver()
    {
        MainHubFixture f(QStringLiteral("WEB"), 3);
        // One blank user is enough: the list must be filled before the switch, or finding it empty
        // afterwards would prove nothing.
        f.users.assignableReplies.queued.append({{JiraUser{}}, {}, {}});
        await(f.hub->loadAssignableUsersIfNeeded());
        f.hub->board()->setSelectedIssueKey(QStringLiteral("WEB-1"));
        f.hub->board()->setSearchText(QStringLiteral("login"));
        f.boards.boardReplies.queued.append(boardList({makeBoard(3, "Web")}));
        // Fills the board list with one entry, which the check during the switch expects to find
        // still there.
        await(f.hub->loadBoards(QStringLiteral("WEB")));

        const GatePtr boardsGate = makeGate();
        // Held back, so that everything up to the release is checked while the new project's
        // boards are still due.
        f.boards.boardReplies.queued.append(boardList({makeBoard(8, "App 1"), makeBoard(9, "App 2")}, boardsGate));
        // Drops the calls made while setting up, so the journal holds only what the switch asks
        // for.
        f.journal.calls.clear();
        auto select = f.hub->selectProject(QStringLiteral("APP"));
        QCOMPARE(f.hub->selectedProjectKey(), std::optional<QString>("APP"));
        QCOMPARE(f.preferences.values.selectedProjectKey, std::optional<QString>("APP"));
        // The selection and its stored copy are cleared at once, without waiting for the new
        // boards; otherwise board 3 of the old project would stay chosen under APP.
        QCOMPARE(f.hub->selectedBoardId(), std::nullopt);
        QCOMPARE(f.preferences.values.selectedBoardId, std::nullopt);
        QVERIFY(f.hub->assignableUsers().isEmpty());
        QCOMPARE(f.hub->board()->selectedIssueKey(), QString());
        QCOMPARE(f.hub->board()->searchText(), QString());
        QCOMPARE(f.hub->boards().size(), 1); // the old list stays until the new one arrives
        QCOMPARE(f.hub->releases()->projectKey(), std::optional<QString>("APP"));
        boardsGate->release();
        await(std::move(select));
        QCOMPARE(f.hub->boards().size(), 2);
        // Two boards arrived, so none is chosen and no configuration is requested. A list with one
        // board would have selected it.
        QCOMPARE(f.hub->selectedBoardId(), std::nullopt);
        QVERIFY(!f.journal.calls.contains("configuration:8"));
    }

    // Equal values notify nothing but are still written through.
    void equalAssignmentsNotifyNothing()
    {
        MainHubFixture f(QStringLiteral("WEB"));
        QSignalSpy projectChanged(f.hub.get(), &MainViewModel::selectedProjectKeyChanged);
        QSignalSpy boardsChanged(f.hub.get(), &MainViewModel::boardsChanged);
        // Taken as the base, so the test does not depend on writes made while the fixture was set
        // up.
        const int writes = f.preferences.writes.selectedProjectKey;
        // Two equal lists, one for each selection below. The first fills the empty list and
        // notifies once; the second changes nothing, so the count of boardsChanged stays at 1.
        f.boards.boardReplies.queued.append(boardList({makeBoard(3, "A"), makeBoard(4, "B")}));
        f.boards.boardReplies.queued.append(boardList({makeBoard(3, "A"), makeBoard(4, "B")}));
        await(f.hub->selectProject(QStringLiteral("WEB")));
        await(f.hub->selectProject(QStringLiteral("WEB")));
        QCOMPARE(projectChanged.count(), 0);
        QCOMPARE(boardsChanged.count(), 1);
        QCOMPARE(f.preferences.writes.selectedProjectKey, writes + 2);
        // Selecting the same project again still asks for its boards each time; only the
        // notifications are held back.
        QCOMPARE(f.journal.count("boards:WEB"), 2);
    }

    // Closing the panel gives back, off the main thread, the JSON readers
    // the issue's replies were decoded with.
    void givingBackMemoryLetsGoOfSpareJsonReaders()
    {
        MainHubFixture f(QStringLiteral("WEB"));
        (void)JsonParsedDocument(QByteArrayLiteral("{\"comments\":[]}"));
        // Parsing and dropping a document has left a reader to spare. Without this check the zero
        // at the end could pass with nothing given back.
        QVERIFY(JsonParsedDocument::spareReaderCount() > 0);
        f.hub->giveBackFreeMemory();
        // The readers are let go on a pool thread, so the count is settled only once the pool has
        // finished.
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(JsonParsedDocument::spareReaderCount(), 0);
    }

    void removalClearsTheSelectionOnlyForThatIssue_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("selectedAfter");
        QTest::newRow("the open issue") << "WEB-1" << "";
        QTest::newRow("another issue") << "WEB-2" << "WEB-2";
        // "WEB-10" begins with "WEB-1", so comparing only the start of the key would wrongly clear
        // this selection.
        QTest::newRow("a key that only starts alike") << "WEB-10" << "WEB-10";
    }

    void removalClearsTheSelectionOnlyForThatIssue()
    {
        QFETCH(QString, selected);
        QFETCH(QString, selectedAfter);
        MainHubFixture f(QStringLiteral("WEB"));
        // The release list needs a loaded version before it can hold issues, so one version and
        // its two issues are scripted.
        f.projects.versionReplies.queued.append({{makeVersion("100", "v1")}, {}, {}});
        f.issues.searchAllReplies.queued.append({{makeReleaseIssue("WEB-1", "1", "new"), makeReleaseIssue("WEB-2", "1", "new")}, {}, {}});
        await(f.hub->reloadReleases(QStringLiteral("WEB")));
        f.hub->board()->setSelectedIssueKey(selected);

        f.hub->propagateIssueRemoval(QStringLiteral("WEB-1"));
        QCOMPARE(f.hub->board()->selectedIssueKey(), selectedAfter);
        // The removed issue leaves the release list in every row of the table, whichever issue is
        // selected: two issues less WEB-1 leaves WEB-2.
        QCOMPARE(f.hub->releases()->issues().size(), 1);
        QCOMPARE(f.hub->releases()->issues().first().key(), QStringLiteral("WEB-2"));
    }

    void anUpdateReachesTheReleaseListOnlyWhenAVersionIsLoaded()
    {
        MainHubFixture f(QStringLiteral("WEB"));
        JiraIssue edited = makeReleaseIssue("WEB-9", "1", "new");
        f.hub->propagateIssueUpdate(edited);
        // No version is loaded yet, so the update must not start a list of its own.
        QVERIFY(f.hub->releases()->issues().isEmpty());

        f.projects.versionReplies.queued.append({{makeVersion("100", "v1")}, {}, {}});
        // The version loads with no issues, so the one issue found at the end can only have come
        // from the update: an issue not yet listed is added.
        f.issues.searchAllReplies.queued.append(Scripted<QList<JiraIssue>>{});
        await(f.hub->reloadReleases(QStringLiteral("WEB")));
        f.hub->propagateIssueUpdate(edited);
        QCOMPARE(f.hub->releases()->issues().size(), 1);
    }

    // The board's issues carry what the agile API adds (the epic link, the
    // sprint, the flag); the issue the detail panel fetches again after a save
    // does not. The card keeps those and takes everything else from the save.
    void aSavedIssueKeepsWhatTheBoardAdded()
    {
        // The services and preferences are declared before the hub, which is handed pointers to
        // them. They are therefore destroyed after it, and must stay so if this is rearranged.
        FakeIssueService issues;
        FakeCommentService comments;
        FakeUserService users;
        FakeAttachmentService attachments;
        FakeProjectService projects;
        CallJournal journal;
        FakeBoardService boards{&journal};
        TestMainPreferences preferences;
        TestPreferences boardPreferences;
        boardPreferences.values.selectedBoardId = 7;
        MainViewModel::Dependencies dependencies;
        dependencies.projectService = &projects;
        dependencies.boardService = &boards;
        dependencies.issueService = &issues;
        dependencies.userService = &users;
        dependencies.commentService = &comments;
        dependencies.attachmentService = &attachments;
        dependencies.preferences = &preferences;
        dependencies.boardPreferences = &boardPreferences;
        MainViewModel hub(dependencies);

        // Status "1" belongs to the To Do column of the configuration below, and the saved copy
        // has status "2", which belongs to Done. The save therefore has to move the card as well
        // as change its summary.
        JiraIssue onBoard = makeIssue(IssueSpec{"WEB-1", "1", QStringLiteral("Old summary")});
        EpicLink epic;
        epic.key = QStringLiteral("WEB-100");
        epic.name = QStringLiteral("Checkout");
        epic.color = EpicLink::EpicColor{QStringLiteral("color_4")};
        onBoard.mutableFields().epic = epic;
        // An entry in additionalFields stands in for a field that only the board's copy has; the
        // copies made for the detail panel lack it.
        onBoard.mutableFields().additionalFields.insert(QStringLiteral("flagged"), AnyCodableValue(true));
        boards.scriptLoad(makeConfiguration(QStringLiteral("To Do:1|Done:2")), {onBoard});
        await(hub.board()->loadBoard(7));

        // The platform API's copy: the same issue without the agile additions.
        issues.issueReplies.forArgument.insert(QStringLiteral("WEB-1"), {makeIssue(IssueSpec{"WEB-1", "1", QStringLiteral("Old summary")})});
        await(hub.detail()->loadIssue(QStringLiteral("WEB-1")));
        JiraIssue saved = makeIssue(IssueSpec{"WEB-1", "2", QStringLiteral("New summary")});
        // Replaces the reply for WEB-1, so that the fetch after the save returns the new status
        // and summary. It must come after loadIssue(), which needs the old copy.
        issues.issueReplies.forArgument.insert(QStringLiteral("WEB-1"), {saved});
        await(hub.detail()->fieldEdits()->saveField(QStringLiteral("summary"), AnyCodableValue(QStringLiteral("New summary"))));

        const QList<BoardColumn> columns = hub.board()->columns();
        // The card has left the first column and appears once in the second, so it was moved and
        // not duplicated.
        QVERIFY(columns.at(0).issues.isEmpty());
        QCOMPARE(columns.at(1).issues.size(), 1);
        const JiraIssueFields &shown = columns.at(1).issues.first().fields();
        QCOMPARE(shown.summary, QStringLiteral("New summary"));
        QCOMPARE(shown.epic, std::optional<EpicLink>(epic));
        QCOMPARE(shown.additionalFields.value(QStringLiteral("flagged")), AnyCodableValue(true));
        // Grouping by epic uses the kept link: the only lane takes the epic's key as its id. With
        // the link lost, the card could not be in lane WEB-100.
        hub.board()->setSwimlaneStrategy(SwimlaneStrategy::Epic);
        const QList<Swimlane> lanes = hub.board()->swimlanes(columns.at(1));
        QCOMPARE(lanes.size(), 1);
        QCOMPARE(lanes.first().id, QStringLiteral("WEB-100"));
    }

    void assignableUsersLoadOnlyWhenNeeded()
    {
        MainHubFixture f;
        await(f.hub->loadAssignableUsersIfNeeded()); // no project: nothing
        QVERIFY(f.journal.calls.isEmpty());

        f.preferences.values.selectedProjectKey = QStringLiteral("WEB");
        MainHubFixture g(QStringLiteral("WEB"));
        // Keeps the first request open, so that the second call falls in the time it is still
        // running.
        const GatePtr gate = makeGate();
        JiraUser ann;
        ann.accountId = QStringLiteral("a1");
        ann.displayName = QStringLiteral("Ann");
        g.users.assignableReplies.queued.append({{ann}, {}, gate});
        auto first = g.hub->loadAssignableUsersIfNeeded();
        await(g.hub->loadAssignableUsersIfNeeded()); // while the first runs: nothing
        // A single entry for two calls: the second one joined no queue and sent no request of its
        // own.
        QCOMPARE(g.journal.calls, QStringList{"users:WEB"});
        gate->release();
        await(std::move(first));
        QCOMPARE(g.hub->assignableUsers().size(), 1);
        await(g.hub->loadAssignableUsersIfNeeded()); // loaded already: nothing
        QCOMPARE(g.journal.calls, QStringList{"users:WEB"});
        QCOMPARE(g.hub->assignableUserValues().first().displayName, QStringLiteral("Ann"));
    }

    // The toolbar's people are the selected project's: a reply still due
    // for the project chosen before is dropped, and the new project's are
    // asked for next. A failed load is not an empty list: it says so, and
    // Retry (or the next request) loads again.
    void assignableUsersBelongToTheSelectedProject()
    {
        MainHubFixture f(QStringLiteral("WEB"));
        JiraUser ann;
        ann.accountId = QStringLiteral("a1");
        ann.displayName = QStringLiteral("Ann");
        JiraUser bob;
        bob.accountId = QStringLiteral("b1");
        bob.displayName = QStringLiteral("Bob");
        const GatePtr gate = makeGate();
        // Ann's reply is held until the project has changed, which makes it arrive too late.
        f.users.assignableReplies.queued.append({{ann}, {}, gate});
        auto web = f.hub->loadAssignableUsersIfNeeded();
        QVERIFY(f.hub->isLoadingUsers());
        await(f.hub->selectProject(QStringLiteral("APP")));
        // The flag drops although the request for WEB is still open, because loading now refers to
        // APP, for which nobody has asked yet.
        QVERIFY(!f.hub->isLoadingUsers());
        // The late reply comes in here. It may neither fill APP's list with Ann nor count as a
        // failure.
        gate->release();
        await(std::move(web));
        QVERIFY(f.hub->assignableUsers().isEmpty());
        QVERIFY(!f.hub->assignableUsersFailed());

        // The list is empty and the error text is set, which makes this a failed load and not a
        // project without people.
        f.users.assignableReplies.queued.append({{}, QStringLiteral("offline"), {}});
        QSignalSpy failed(f.hub.get(), &MainViewModel::assignableUsersFailedChanged);
        await(f.hub->loadAssignableUsersIfNeeded());
        QVERIFY(f.hub->assignableUsersFailed());
        QCOMPARE(failed.size(), 1);
        QVERIFY(f.hub->assignableUserValues().isEmpty());

        f.users.assignableReplies.queued.append({{bob}, {}, {}});
        f.hub->retryAssignableUsers();
        // The retry is not awaited, so its end is polled. This works only because the flag is
        // already up when retryAssignableUsers() returns; otherwise the check would pass before
        // Bob had arrived.
        QTRY_VERIFY(!f.hub->isLoadingUsers());
        QVERIFY(!f.hub->assignableUsersFailed());
        QCOMPARE(f.hub->assignableUserValues().size(), 1);
        QCOMPARE(f.hub->assignableUserValues().first().displayName, QStringLiteral("Bob"));
        // Two requests for APP, the failed one and the retry: selecting the project asked for no
        // users by itself. WEB was asked once, and its dropped reply did not cause another
        // request.
        QCOMPARE(f.journal.count("users:APP"), 2);
        QCOMPARE(f.journal.count("users:WEB"), 1);
    }

    void fieldDefinitionsKeepTheFirstOfAnIdAndReloadWhenEmpty()
    {
        MainHubFixture f;
        // The first load fails, which leaves the definitions empty and so gives the board refresh
        // a reason to ask again.
        f.fields.fieldReplies.append({{}, QStringLiteral("offline"), {}});
        await(f.hub->loadFieldDefinitions());
        QVERIFY(f.hub->fieldDefinitions().isEmpty());

        // A board refresh loads them again while they are missing.
        f.fields.fieldReplies.append({{makeField("customfield_1", "First"), makeField("customfield_1", "Second")}, {}, {}});
        f.hub->afterBoardRefresh();
        // afterBoardRefresh() is not awaited, so the result is polled. Two definitions share one
        // id, which leaves a single entry under the first one's name.
        QTRY_COMPARE(f.hub->fieldDefinitions().size(), 1);
        QCOMPARE(f.hub->fieldDefinitions().value("customfield_1").name, QStringLiteral("First"));
        f.hub->afterBoardRefresh();
        QTest::qWait(10); // a third load of the fields would have been asked for by now
        // The failed load and the one reload make two; the second refresh found definitions
        // present and asked for nothing.
        QCOMPARE(f.journal.count("fields"), 2);
    }

    void windowTitle_data()
    {
        QTest::addColumn<std::optional<QString>>("projectKey");
        QTest::addColumn<std::optional<qint64>>("boardId");
        QTest::addColumn<QString>("title");
        using Key = std::optional<QString>;
        using Id = std::optional<qint64>;
        QTest::newRow("project and board") << Key("WEB") << Id(7) << "Web Store - Kanban";
        // A negative id is looked up like any other: -1 is in the list below, so its name appears
        // in the title.
        QTest::newRow("fallback board") << Key("WEB") << Id(-1) << "Web Store - WEB Board";
        // The id 99 is in no list entry, so the title falls back to the project's name alone.
        QTest::newRow("board not listed") << Key("WEB") << Id(99) << "Web Store";
        QTest::newRow("no board") << Key("WEB") << Id() << "Web Store";
        // Without a listed project the title is the application's name, even though board 7 is in
        // the list.
        QTest::newRow("project not listed") << Key("OPS") << Id(7) << "Tavolin";
        QTest::newRow("no project") << Key() << Id(7) << "Tavolin";
        // "web" does not match "WEB", so this ends like a project that is not listed.
        QTest::newRow("key compared exactly") << Key("web") << Id(7) << "Tavolin";
    }

    void windowTitle()
    {
        QFETCH(std::optional<QString>, projectKey);
        QFETCH(std::optional<qint64>, boardId);
        QFETCH(QString, title);
        // WEB appears twice here, and 7 twice among the boards, so the expected titles also show
        // that the first match wins: "Web Store" and "Kanban", not "Duplicate" and "Second".
        const QList<JiraProject> projects{makeProject("APP", "App"), makeProject("WEB", "Web Store"),
                                          makeProject("WEB", "Duplicate")};
        const QList<AgileBoard> boards{makeBoard(7, "Kanban"), makeBoard(-1, "WEB Board"), makeBoard(7, "Second")};
        // The title depends on nothing but these four arguments, so no hub or fixture is needed.
        QCOMPARE(MainViewModel::windowTitleFor(projectKey, projects, boardId, boards), title);
    }
};

QTEST_GUILESS_MAIN(MainViewModelTest)
#include "tst_MainViewModel.moc"
