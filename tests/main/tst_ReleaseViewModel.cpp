/*
 * Runs ReleaseViewModel against fake project and issue services that answer from queues and write
 * each request to a shared journal. A test queues its replies first, then starts a load and waits
 * for it, and finally compares the journal and the model's state with what it expects. Loading the
 * versions picks one and searches its issues, so one load usually uses a reply from both queues.
 * Where a late answer matters, a gate holds the reply back while the test changes the project or
 * version.
 */
#include "core/TextCatalogue.h"
#include "main/MainTestFakes.h"
#include "main/ReleaseViewModel.h"
#include "support/TaskRunner.h"

#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTest>

namespace {

// Member order matters: the services take a pointer to the journal and the model takes pointers to
// the services, so each is built after what it points to and destroyed before it.
struct ReleaseFixture
{
    // The due text's singular and plural, as in the app.
    TextCatalogue catalogue;
    CallJournal journal;
    FakeProjectService projects{&journal};
    FakeIssueService issues{&journal};
    ReleaseViewModel model{&projects, &issues};

    ReleaseFixture()
    {
        // A fixed "now" of 10 March 2026, 09:00 UTC, keeps the due text independent of the day the
        // tests run; a release on 12 March is then "due in 2 days".
        model.setClock([] { return QDateTime(QDate(2026, 3, 10), QTime(9, 0), QTimeZone::utc()); }, QTimeZone::utc());
        // Fixes the form of dates in labels, such as "Mar 12", whatever the machine's locale.
        model.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // Resets to project "WEB" with these versions and the first search's issues.
    void load(const QList<JiraFixVersion> &versions, const QList<JiraIssue> &found)
    {
        // The reset comes first because a version reply counts only for the project being shown.
        // Both replies are queued before the load starts, since the issue search follows the
        // version reply within the same awaited call.
        model.reset(QStringLiteral("WEB"));
        projects.versionReplies.queued.append({versions, {}, {}});
        issues.searchAllReplies.queued.append({found, {}, {}});
        await(model.loadVersions(QStringLiteral("WEB")));
    }
};

// The whole journal entry for version 100; comparing it in full pins the rank order as well as the
// id.
const QString search100 = QStringLiteral("search:fixVersion = 100 ORDER BY rank ASC");

} // namespace

class ReleaseViewModelTest : public QObject
{
    Q_OBJECT

private slots:
    void loadsActiveVersionsAndTheFirstOnesIssues()
    {
        ReleaseFixture f;
        // Version 90 is already released, so it must be left out of the list and the selection
        // must fall on 100, the first one remaining.
        f.load({makeVersion("90", "old", true), makeVersion("100", "v1", {}, {}, QStringLiteral("2026-03-12")),
                makeVersion("110", "v2")},
               {makeReleaseIssue("A", "1", "done"), makeReleaseIssue("B", "2", "indeterminate"),
                makeReleaseIssue("C", "3", "new")});

        QCOMPARE(f.journal.calls, (QStringList{"versions:WEB", search100}));
        QCOMPARE(f.issues.searchAllFields.first(),
                 std::optional<QStringList>({"summary", "status", "issuetype", "assignee", "fixVersions"}));
        QCOMPARE(f.model.versions().size(), 2);
        QCOMPARE(f.model.selectedVersionIdText(), QStringLiteral("100"));
        QCOMPARE(f.model.versionEntries().first().label, QStringLiteral("v1 \u00B7 Mar 12"));
        QVERIFY(f.model.isShowingLoadedVersion());
        QVERIFY(!f.model.isLoadingVersions());
        QVERIFY(!f.model.isLoadingIssues());
        // The counts go by status category: "done", "indeterminate" and "new" occur once each
        // among the three issues.
        QCOMPARE(f.model.doneCount(), 1);
        QCOMPARE(f.model.inProgressCount(), 1);
        QCOMPARE(f.model.toDoCount(), 1);
        QCOMPARE(f.model.dueText(), QStringLiteral("due in 2 days"));
        QVERIFY(!f.model.isOverdue());
        // No board: grouped by status, headers before their issues.
        QCOMPARE(f.model.rows()->rowCount(), 6);
        // Three issues in three statuses make three headers and three issue rows, six in all. The
        // "new" status leads although its issue came last in the reply, so the groups do not
        // follow reply order.
        QCOMPARE(f.model.rows()->rows().first().name, QStringLiteral("Status 3"));
    }

    void rowsFollowTheBoardColumns()
    {
        ReleaseFixture f;
        f.load({makeVersion("100", "v1")}, {makeReleaseIssue("A", "1", "new"), makeReleaseIssue("B", "7", "new")});
        // The column takes in status 1 only. B has status 7, which no column claims, so it goes to
        // the extra group at the end instead of vanishing.
        f.model.setBoardColumns({{"To Do", "To Do", {"1"}, {}, std::nullopt, std::nullopt}});
        QStringList names;
        for (const auto &row : f.model.rows()->rows())
            names.append(row.header ? QStringLiteral("# ") + row.name : row.key);
        QCOMPARE(names, (QStringList{"# To Do", "A", "# Not on this board", "B"}));
        QCOMPARE(f.model.rows()->rows().at(1).accessibleName, QStringLiteral("A, Summary of A, Status 1, unassigned"));
    }

    void boardColumnsKeepTheIssueRows()
    {
        // The release's issues arrive before the board's columns: the issues'
        // rows stay when the columns regroup them, and setting the same
        // columns again changes nothing.
        ReleaseFixture f;
        // Two issues share status 1 and C has status 7, so there are two groups both before and
        // after the columns arrive; only the headers differ.
        f.load({makeVersion("100", "v1")}, {makeReleaseIssue("A", "1", "new"), makeReleaseIssue("B", "1", "new"),
                                            makeReleaseIssue("C", "7", "new")});
        ReleaseRowsModel *rows = f.model.rows();
        QList<QPersistentModelIndex> issueRows;
        for (int i = 0; i < rows->rowCount(); ++i)
            if (!rows->rows().at(i).header)
                issueRows.append(QPersistentModelIndex(rows->index(i)));
        QSignalSpy resets(rows, &QAbstractItemModel::modelAboutToBeReset);
        QSignalSpy changes(rows, &QAbstractItemModel::dataChanged);
        const QList<BoardColumn> columns{{"To Do", "To Do", {"1"}, {}, std::nullopt, std::nullopt}};

        f.model.setBoardColumns(columns);

        QCOMPARE(resets.size(), 0);
        // The new headers replace the old ones as rows; renaming a header in place would show up
        // here as a data change.
        QCOMPARE(changes.size(), 0);
        QStringList shown;
        // Key and row are read through the same held index, which shows that each index still
        // belongs to its own issue and where that issue stands now.
        for (const QPersistentModelIndex &index : std::as_const(issueRows))
            shown.append(index.data(ReleaseRowsModel::IssueKeyRole).toString() + QLatin1Char('@')
                         + QString::number(index.row()));
        QCOMPARE(shown, (QStringList{"A@1", "B@2", "C@4"}));

        // These spies begin after the regrouping, whose header changes would otherwise be counted.
        // The two older spies can be reused because both were just found to be at zero.
        QSignalSpy moves(rows, &QAbstractItemModel::rowsMoved);
        QSignalSpy inserts(rows, &QAbstractItemModel::rowsInserted);
        QSignalSpy removes(rows, &QAbstractItemModel::rowsRemoved);
        f.model.setBoardColumns(columns);
        // Hands the model its own issues back, so the rows are worked out from equal data and
        // nothing may be announced.
        f.model.setIssues(f.model.issues());
        QCOMPARE(moves.size() + inserts.size() + removes.size() + changes.size() + resets.size(), 0);
    }

    void selectionAfterAVersionReload_data()
    {
        QTest::addColumn<QList<JiraFixVersion>>("reloaded");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("still active: kept, reloaded in place")
            << QList<JiraFixVersion>{makeVersion("90", "a"), makeVersion("110", "b")} << "110"
            << QStringList{"versions:WEB", "search:fixVersion = 110 ORDER BY rank ASC"};
        QTest::newRow("released since: the first active one")
            << QList<JiraFixVersion>{makeVersion("90", "a"), makeVersion("110", "b", true)} << "90"
            << QStringList{"versions:WEB", "search:fixVersion = 90 ORDER BY rank ASC"};
        QTest::newRow("all released: nothing searched")
            << QList<JiraFixVersion>{makeVersion("90", "a", true), makeVersion("110", "b", false, true)} << ""
            << QStringList{"versions:WEB"};
    }

    void selectionAfterAVersionReload()
    {
        QFETCH(QList<JiraFixVersion>, reloaded);
        QFETCH(QString, selected);
        QFETCH(QStringList, calls);
        ReleaseFixture f;
        f.load({makeVersion("100", "v1"), makeVersion("110", "v2")}, {makeReleaseIssue("A", "1", "new")});
        f.issues.searchAllReplies.queued.append({{makeReleaseIssue("B", "1", "new", QStringList{"110"})}, {}, {}});
        // Moves off the default choice first: with 100 still selected, a kept selection could not
        // be told from a fallback to the first active version.
        await(f.model.selectVersion(QStringLiteral("110")));
        f.journal.calls.clear();

        f.projects.versionReplies.queued.append({reloaded, {}, {}});
        // Queued in every case; when all versions are released no search is made and this reply is
        // left unused.
        f.issues.searchAllReplies.queued.append({{makeReleaseIssue("C", "1", "new")}, {}, {}});
        await(f.model.loadVersions(QStringLiteral("WEB")));
        QCOMPARE(f.journal.calls, calls);
        QCOMPARE(f.model.selectedVersionIdText(), selected);
        // C can come only from the search after the reload, so finding it instead of B shows the
        // issues were fetched anew.
        QCOMPARE(keysOf(f.model.issues()), selected.isEmpty() ? QStringList() : QStringList{"C"});
        // No loaded version reads as an empty string here, which lets the "selected" column serve
        // the case with no active version too.
        QCOMPARE(f.model.loadedVersionId().value_or(QString()), selected);
    }

    // A version reply for a project that is no longer shown changes nothing,
    // not even the loading flag; so does a failed one.
    void versionReplyForAnotherProjectIsDropped_data()
    {
        QTest::addColumn<QString>("error");
        QTest::newRow("success") << QString();
        QTest::newRow("failure") << QStringLiteral("Network down");
    }

    void versionReplyForAnotherProjectIsDropped()
    {
        QFETCH(QString, error);
        ReleaseFixture f;
        f.model.reset(QStringLiteral("WEB"));
        const GatePtr gate = makeGate();
        f.projects.versionReplies.queued.append({{makeVersion("100", "v1")}, error, gate});
        // Started but not awaited: the reply is held at the gate, so the load stays under way
        // while the project changes.
        auto load = f.model.loadVersions(QStringLiteral("WEB"));
        QVERIFY(f.model.isLoadingVersions());

        f.model.reset(QStringLiteral("APP"));
        // Attached after the reset, which may change the flag itself; only a signal caused by the
        // late reply would be counted.
        QSignalSpy loadingChanged(&f.model, &ReleaseViewModel::isLoadingVersionsChanged);
        // The gate must open before the await, as the load cannot finish while its reply is held.
        gate->release();
        await(std::move(load));
        QVERIFY(f.model.versions().isEmpty());
        QVERIFY(!f.model.versionsError());
        QCOMPARE(loadingChanged.count(), 0);
        // A dropped version reply must not go on to search the issues of its version either.
        QCOMPARE(f.journal.count(search100), 0);
    }

    // Switching from A to B empties the list at once; A's reply, success or
    // failure, arrives afterwards and is ignored.
    void issueReplyForAnotherVersionIsDropped_data()
    {
        QTest::addColumn<QString>("error");
        QTest::newRow("success") << QString();
        QTest::newRow("failure") << QStringLiteral("Search failed");
    }

    void issueReplyForAnotherVersionIsDropped()
    {
        QFETCH(QString, error);
        ReleaseFixture f;
        f.load({makeVersion("100", "A"), makeVersion("110", "B"), makeVersion("120", "C")},
               {makeReleaseIssue("X", "1", "new")});
        const GatePtr slowB = makeGate();
        f.issues.searchAllReplies.queued.append({{makeReleaseIssue("B1", "1", "new", QStringList{"110"})}, error, slowB});
        // The search for 110 is now waiting at its gate, and the old list must be gone before any
        // answer arrives.
        auto selectB = f.model.selectVersion(QStringLiteral("110"));
        QVERIFY(f.model.issues().isEmpty());
        QVERIFY(!f.model.isShowingLoadedVersion());

        // Queued only once the search for 110 is under way, so that this reply goes to the search
        // for 120.
        f.issues.searchAllReplies.queued.append({{makeReleaseIssue("C1", "1", "new", QStringList{"120"})}, {}, {}});
        await(f.model.selectVersion(QStringLiteral("120")));
        // The held reply arrives last, when 120 is already loaded. Neither its issue B1 nor, in
        // the failure case, its error may reach the model.
        slowB->release();
        await(std::move(selectB));
        QCOMPARE(keysOf(f.model.issues()), QStringList{"C1"});
        QCOMPARE(f.model.loadedVersionId(), std::optional<QString>("120"));
        QVERIFY(!f.model.issuesError());
    }

    // The version id goes into the query only as plain digits; anything else
    // is refused before a request is sent.
    void versionIdMustBeDigits_data()
    {
        QTest::addColumn<QString>("versionId");
        QTest::addColumn<bool>("searched");
        QTest::newRow("digits") << "10001" << true;
        QTest::newRow("clause appended") << "10001 OR project = SECRET" << false;
        QTest::newRow("quoted") << "\"10001\"" << false;
        QTest::newRow("empty") << "" << false;
        // "-1" would pass a check that merely converts the text to a number; the sign is not a
        // digit, so it has to be refused.
        QTest::newRow("negative") << "-1" << false;
    }

    void versionIdMustBeDigits()
    {
        QFETCH(QString, versionId);
        QFETCH(bool, searched);
        ReleaseFixture f;
        // The id under test belongs to the only version, so the load selects it by itself and the
        // search is attempted without a call to selectVersion.
        f.load({makeVersion(versionId, "odd")}, {makeReleaseIssue("A", "1", "new", QStringList{versionId})});
        QCOMPARE(f.journal.count(QStringLiteral("search:fixVersion = %1 ORDER BY rank ASC").arg(versionId)),
                 searched ? 1 : 0);
        // The total catches a search sent with some altered form of the id, which the exact match
        // above would miss: versions plus search makes 2, versions alone 1.
        QCOMPARE(f.journal.calls.size(), searched ? 2 : 1);
        QCOMPARE(f.model.hasIssuesError(), !searched);
        // A refusal must also end the loading state, even though no reply will come to end it.
        QVERIFY(!f.model.isLoadingIssues());
    }

    // Earlier data survives a failure: a failed reload of the shown list
    // keeps it; Retry then searches again.
    void failuresKeepWhatIsShownAndRetryReloads()
    {
        ReleaseFixture f;
        f.load({makeVersion("100", "v1")}, {makeReleaseIssue("A", "1", "new")});
        f.issues.searchAllReplies.queued.append({{}, QStringLiteral("Search failed"), {}});
        await(f.model.loadIssues());
        // The failed search leaves A listed and version 100 still counted as loaded; the error is
        // shown beside the old data.
        QCOMPARE(keysOf(f.model.issues()), QStringList{"A"});
        QVERIFY(f.model.isShowingLoadedVersion());
        QCOMPARE(f.model.issuesError(), std::optional<QString>("Search failed"));

        f.projects.versionReplies.queued.append({{}, QStringLiteral("Versions failed"), {}});
        await(f.model.loadVersions(QStringLiteral("WEB")));
        // The version list likewise keeps its one entry when its own reload fails.
        QCOMPARE(f.model.versions().size(), 1);
        QVERIFY(f.model.hasVersionsError());

        // Retry after a version failure reloads the versions (then the issues).
        f.journal.calls.clear();
        f.projects.versionReplies.queued.append({{makeVersion("100", "v1")}, {}, {}});
        f.issues.searchAllReplies.queued.append({{makeReleaseIssue("B", "1", "new")}, {}, {}});
        // One retry uses both queued replies and has to clear both errors, including the one left
        // by the issue search.
        await(f.model.retry());
        QCOMPARE(f.journal.calls, (QStringList{"versions:WEB", search100}));
        QVERIFY(!f.model.hasVersionsError());
        QVERIFY(!f.model.hasIssuesError());
        QCOMPARE(keysOf(f.model.issues()), QStringList{"B"});

        // Selecting the version already chosen sends nothing.
        f.journal.calls.clear();
        await(f.model.selectVersion(QStringLiteral("100")));
        QVERIFY(f.journal.calls.isEmpty());
    }

    void removeAndReloadIssues()
    {
        ReleaseFixture f;
        // A is listed twice on purpose: removing it must take out both entries and leave only B.
        f.load({makeVersion("100", "v1")}, {makeReleaseIssue("A", "1", "new"), makeReleaseIssue("B", "1", "new"),
                                            makeReleaseIssue("A", "1", "new")});
        f.model.removeIssue(QStringLiteral("A"));
        QCOMPARE(keysOf(f.model.issues()), QStringList{"B"});

        // An issue not in the list is not fetched.
        f.journal.calls.clear();
        await(f.model.reloadIssue(QStringLiteral("Z")));
        QVERIFY(f.journal.calls.isEmpty());

        // A listed issue moved to done is replaced where it stands.
        f.issues.issueReplies.queued.append({makeReleaseIssue("B", "3", "done"), {}, {}});
        // B goes from "new" to "done", so the done count rises from 0 to 1 without a new search;
        // the journal shows a single issue request.
        await(f.model.reloadIssue(QStringLiteral("B")));
        QCOMPARE(f.journal.calls, QStringList{"issue:B"});
        QCOMPARE(f.model.doneCount(), 1);

        // A failed fetch changes nothing.
        f.issues.issueReplies.queued.append({{}, QStringLiteral("gone"), {}});
        await(f.model.reloadIssue(QStringLiteral("B")));
        // The count stays at 1, so the failed fetch neither dropped B nor put its old status back.
        QCOMPARE(f.model.doneCount(), 1);
    }
};

QTEST_GUILESS_MAIN(ReleaseViewModelTest)
#include "tst_ReleaseViewModel.moc"
