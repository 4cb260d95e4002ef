// The detail view model against scripted services: opening an issue (skip,
// reset, the event, concurrent fetches, failures, superseded replies),
// editing start and the option-list caches, story points and the sprint,
// what stays with each issue, delete and archive, uploads and the user
// search. The comments and the field edits have tests of their own.
#include "DetailPanelFixture.h"

#include "detail/IssueDetailViewModel.h"
#include "detail/IssueFieldValues.h"
#include "services/SessionDrafts.h"
#include "services/SprintField.h"
#include "services/StoryPointsField.h"

#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using Field = IssueDetailViewModel::EditingField;

// Drives one IssueDetailViewModel through a DetailPanelFixture, whose fake services answer from
// scripted replies and log the calls they get. The tests share no state: each slot builds its own
// fixtures, scripts the replies, acts on the view model, then checks its state, the call logs and
// the analytics events. A reply can carry a gate, which holds it back until release(), so a test
// can look at the view model in the middle of a load or make replies arrive out of order. Scripts
// must be in place before the call that uses them, and a gate must be released before the task
// waiting on it is awaited.
class tst_IssueDetailViewModel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds the tests through the meta-object, so a new test runs only if it is declared
    // among these private slots.
    void loadIssueFetchesIssueAndCommentsAtOnce();
    void loadIssueSkipsTheLoadedKeyAndResets();
    void loadFailuresKeepTheirOwnSide();
    void repliesForALeftIssueAreDropped();
    void startEditingFillsDraftsAndCachesLists();
    void issueTypesFollowTheIssuesProjectAndKind();
    void optionListsFollowTheIssuesProject();
    void storyPointsReadBackFromTheSiteField();
    void sprintFromTheSiteFieldOrTheBoard();
    void saveErrorsAndPendingFilesStayWithTheirIssue();
    void deleteAndArchiveCallBackBeforeTheFlagDrops();
    void uploadsGoOnAfterAFailure();
    void lateUserSearchNeverReplacesANewerOne();
};

void tst_IssueDetailViewModel::loadIssueFetchesIssueAndCommentsAtOnce()
{
    // Only the issue reply is held, which freezes the load halfway. Had the view model fetched the
    // comments after the issue, the comment call log would still be empty at the first check
    // below.
    DetailPanelFixture f;
    const GatePtr issueGate = makeGate();
    f.issues.issueReplies.queued.append(f.issues.issueReplies.held(QStringLiteral("PRJ-1"), issueGate));
    // The task is kept rather than awaited, because the checks up to the release look at the
    // unfinished load. They rely on loadIssue sending its requests before it first waits.
    auto task = f.viewModel.loadIssue(QStringLiteral("PRJ-1"));
    // The comments are requested while the issue is still on its way.
    QCOMPARE(f.comments.fetchCalls, QStringList{QStringLiteral("PRJ-1")});
    QVERIFY(f.viewModel.isLoadingIssue());
    QVERIFY(!f.viewModel.issue());
    // The comment reply has no gate, so the thread is already filled although the issue is still
    // missing.
    QCOMPARE(f.viewModel.commentThread()->comments().size(), 1);
    // The release has to come before the await: the load cannot end while its issue reply is held.
    issueGate->release();
    await(std::move(task));
    QCOMPARE(f.viewModel.issue()->fields().summary, QStringLiteral("First"));
    QVERIFY(!f.viewModel.isLoadingIssue());
    QVERIFY(!f.viewModel.commentThread()->isLoadingComments());
    QCOMPARE(analyticsEventNames(f.analytics), QStringList{QStringLiteral("issue_opened")});
}

void tst_IssueDetailViewModel::loadIssueSkipsTheLoadedKeyAndResets()
{
    DetailPanelFixture f;
    f.open(QStringLiteral("PRJ-1"));
    f.viewModel.startEditing(Field::Summary);
    // The error is set after startEditing because starting an editor clears the save error. In the
    // other order there would be nothing left to keep or lose.
    f.viewModel.fieldEdits()->setSaveError(QStringLiteral("Earlier failure"));
    f.viewModel.fieldEdits()->setDraftSummary(QStringLiteral("typed"));

    // The same key again: nothing is fetched, sent or reset.
    QSignalSpy issueSpy(&f.viewModel, &IssueDetailViewModel::issueChanged);
    f.open(QStringLiteral("PRJ-1"));
    // Both logs count from the creation of the fixture, so a size of 1 means the first open made
    // the only request and sent the only event.
    QCOMPARE(f.issues.issueCalls.size(), 1);
    QCOMPARE(f.analytics.events.size(), 1);
    QCOMPARE(issueSpy.count(), 0);
    QCOMPARE(f.viewModel.fieldEdits()->editingField(), std::optional<Field>(Field::Summary));
    QCOMPARE(f.viewModel.fieldEdits()->draftSummary(), QStringLiteral("typed"));

    // Another key: the per-issue state resets; the save error stays with
    // the issue it happened on.
    f.viewModel.fieldEdits()->setEditingField(Field::Status);
    // A scripted reply with a value reads value, error, gate: here one transition, no error and no
    // gate. It is queued first because starting the status editor requests the transitions.
    f.issues.transitionReplies.queued.append({{makeTransition(QStringLiteral("11"), QStringLiteral("4"))}, {}, {}});
    f.viewModel.startEditing(Field::Status);
    // startEditing gives back no task to await for the list it loads, so the test runs the event
    // loop until the transition shows up.
    QTRY_COMPARE(f.viewModel.availableTransitions().size(), 1);
    // Set once more, since starting the status editor has just cleared it. This is the error that
    // must be hidden on PRJ-2 and return with PRJ-1 at the end of the test.
    f.viewModel.fieldEdits()->setSaveError(QStringLiteral("Earlier failure"));
    f.open(QStringLiteral("PRJ-2"));
    QCOMPARE(f.viewModel.issue()->key(), QStringLiteral("PRJ-2"));
    QCOMPARE(f.viewModel.fieldEdits()->editingField(), std::nullopt);
    QVERIFY(f.viewModel.availableTransitions().isEmpty());
    QCOMPARE(f.viewModel.commentThread()->comments().first().id, QStringLiteral("2"));
    QCOMPARE(f.viewModel.fieldEdits()->saveError(), std::nullopt);
    // Two events for three opens: PRJ-1 and PRJ-2 sent one each, and the repeated open of PRJ-1
    // sent none.
    QCOMPARE(analyticsEventNames(f.analytics), (QStringList{QStringLiteral("issue_opened"), QStringLiteral("issue_opened")}));

    // A key whose load failed loads again in full, event included.
    f.issues.issueReplies.queued.append({{}, QStringLiteral("Server down")});
    // PRJ-1 was loaded earlier, but PRJ-2 has been opened since, so this is a real load and takes
    // the queued failure. The next open of the same key must not be skipped, as no issue was
    // loaded.
    f.open(QStringLiteral("PRJ-1"));
    QVERIFY(!f.viewModel.issue());
    f.open(QStringLiteral("PRJ-1"));
    QVERIFY(f.viewModel.issue());
    // The event belongs to opening, not to success: two from before, one from the failed open and
    // one from the open that worked make 4.
    QCOMPARE(f.analytics.events.size(), 4);
    QCOMPARE(f.viewModel.fieldEdits()->saveError(), std::optional<QString>(QStringLiteral("Earlier failure")));
}

void tst_IssueDetailViewModel::loadFailuresKeepTheirOwnSide()
{
    // The issue and the comments fail independently. Here the issue fails while the comments still
    // arrive, and the second fixture has it the other way round.
    DetailPanelFixture f;
    f.issues.issueReplies.queued.append({{}, QStringLiteral("Issue does not exist")});
    f.open(QStringLiteral("PRJ-1"));
    QVERIFY(!f.viewModel.issue());
    QCOMPARE(f.viewModel.error(), std::optional<QString>(QStringLiteral("Issue does not exist")));
    QVERIFY(!f.viewModel.isLoadingIssue());
    QCOMPARE(f.viewModel.commentThread()->comments().size(), 1);

    // Retry keeps the old message while it runs and leaves it after a success.
    await(f.viewModel.reload());
    // reload() asks for the current key again even though its load failed. The queued failure was
    // used up by the open, so this request gets the fixture's normal issue.
    QVERIFY(f.viewModel.issue());
    QCOMPARE(f.viewModel.error(), std::optional<QString>(QStringLiteral("Issue does not exist")));
    // The one event comes from the failed open; reload() sends none.
    QCOMPARE(f.analytics.events.size(), 1);

    DetailPanelFixture g;
    g.comments.commentReplies.queued.append({{}, QStringLiteral("Comments unavailable")});
    g.open(QStringLiteral("PRJ-1"));
    QVERIFY(g.viewModel.issue());
    QVERIFY(g.viewModel.commentThread()->comments().isEmpty());
    // A comment failure must not show up as the panel's error, which speaks for the issue alone.
    QCOMPARE(g.viewModel.error(), std::nullopt);
    QVERIFY(!g.viewModel.commentThread()->isLoadingComments());

    DetailPanelFixture h;
    await(h.viewModel.reload()); // no key: nothing
    QVERIFY(h.issues.issueCalls.isEmpty());
}

void tst_IssueDetailViewModel::repliesForALeftIssueAreDropped()
{
    // Three cases, each with its own fixture: late successes, a late failure, and a save that ends
    // after the switch.
    DetailPanelFixture f;
    const GatePtr oldIssue = makeGate();
    const GatePtr oldComments = makeGate();
    // The queued replies go to the next call whatever its key, so PRJ-1 takes both held ones and
    // PRJ-2 is then answered at once from the normal replies.
    f.issues.issueReplies.queued.append(f.issues.issueReplies.held(QStringLiteral("PRJ-1"), oldIssue));
    f.comments.commentReplies.queued.append(f.comments.commentReplies.held(QStringLiteral("PRJ-1"), oldComments));
    auto first = f.viewModel.loadIssue(QStringLiteral("PRJ-1"));
    f.open(QStringLiteral("PRJ-2")); // the user clicked another card

    // PRJ-2 is fully loaded by now. Letting both old replies through gives each of them the chance
    // to overwrite the issue or the comments on screen, which the checks below rule out.
    oldIssue->release();
    oldComments->release();
    await(std::move(first));
    QCOMPARE(f.viewModel.issue()->key(), QStringLiteral("PRJ-2"));
    QCOMPARE(f.viewModel.commentThread()->comments().size(), 1);
    QCOMPARE(f.viewModel.commentThread()->comments().first().id, QStringLiteral("2"));
    QVERIFY(!f.viewModel.isLoadingIssue());

    // A late failure of the old issue does not mark the new one failed.
    DetailPanelFixture g;
    const GatePtr failing = makeGate();
    g.issues.issueReplies.queued.append({{}, QStringLiteral("Timed out"), failing});
    auto stale = g.viewModel.loadIssue(QStringLiteral("PRJ-1"));
    const GatePtr newIssue = makeGate();
    // Queued replies are used in order. The failing one already went to PRJ-1, so this one goes to
    // PRJ-2, and each load can be finished separately.
    g.issues.issueReplies.queued.append(g.issues.issueReplies.held(QStringLiteral("PRJ-2"), newIssue));
    auto current = g.viewModel.loadIssue(QStringLiteral("PRJ-2"));
    failing->release();
    await(std::move(stale));
    QCOMPARE(g.viewModel.error(), std::nullopt);
    // The loading flag belongs to the newest load. If the end of the old one lowered it, the panel
    // would look finished while PRJ-2 is still held.
    QVERIFY(g.viewModel.isLoadingIssue()); // the new load still runs
    newIssue->release();
    await(std::move(current));
    QCOMPARE(g.viewModel.issue()->key(), QStringLiteral("PRJ-2"));

    // A save on the old issue that ends after the switch reports the old
    // issue to the owner and leaves the new one on screen.
    DetailPanelFixture h;
    h.open(QStringLiteral("PRJ-1"));
    h.viewModel.startEditing(Field::Summary);
    h.viewModel.fieldEdits()->setDraftSummary(QStringLiteral("Renamed"));
    const GatePtr update = makeGate();
    // An update reply reads error, gate. The empty error makes this save succeed, but only once
    // the gate opens.
    h.issues.updateReplies.queued.append({{}, update});
    auto save = h.viewModel.fieldEdits()->saveSummary();
    h.open(QStringLiteral("PRJ-2"));
    // The scripted PRJ-1 is changed while the save is still held, so an issue read after the save
    // already carries the new summary, as it would on a real server.
    h.issues.issueReplies.forArgument[QStringLiteral("PRJ-1")].value.mutableFields().summary = QStringLiteral("Renamed");
    update->release();
    await(std::move(save));
    QCOMPARE(h.viewModel.issue()->key(), QStringLiteral("PRJ-2"));
    // The owner hears of the save exactly once and gets PRJ-1 with its new summary, although the
    // panel shows PRJ-2 throughout.
    QCOMPARE(h.updated.size(), 1);
    QCOMPARE(h.updated.first().key(), QStringLiteral("PRJ-1"));
    QCOMPARE(h.updated.first().fields().summary, QStringLiteral("Renamed"));
}

void tst_IssueDetailViewModel::startEditingFillsDraftsAndCachesLists()
{
    // Goes through the drafts first, then the lists that are kept between editors, and last the
    // transitions, which are not kept.
    DetailPanelFixture f;
    f.viewModel.startEditing(Field::Summary); // no issue: nothing
    QCOMPARE(f.viewModel.fieldEdits()->editingField(), std::nullopt);

    JiraIssue issue = makeDetailIssue(QStringLiteral("PRJ-1"), QStringLiteral("First"));
    // The labels are deliberately out of alphabetical order, so the check on the draft also shows
    // that the issue's own order is kept. The version ids 20 and 10 do the same further down.
    issue.mutableFields().labels = QList<QString>{QStringLiteral("b"), QStringLiteral("a")};
    JiraFixVersion v1, v2;
    v1.id = QStringLiteral("20");
    v2.id = QStringLiteral("10");
    issue.mutableFields().fixVersions = QList<JiraFixVersion>{v1, v2};
    // A whole number must appear in the draft without decimals: 8.0 becomes the text 8.
    issue.mutableFields().storyPoints = 8.0;
    issue.mutableFields().duedate = QStringLiteral("2024-03-05");
    f.issues.issueReplies.forArgument.insert(issue.key(), {issue});
    f.open(QStringLiteral("PRJ-1"));

    // A leftover error and half-typed label text are planted here so that the checks can see
    // startEditing clear both.
    f.viewModel.fieldEdits()->setSaveError(QStringLiteral("old"));
    f.viewModel.fieldEdits()->setDraftLabelInput(QStringLiteral("half typed"));
    f.viewModel.startEditing(Field::Labels);
    QCOMPARE(f.viewModel.fieldEdits()->saveError(), std::nullopt);
    QCOMPARE(f.viewModel.fieldEdits()->draftLabels(), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    QCOMPARE(f.viewModel.fieldEdits()->draftLabelInput(), QString());
    f.viewModel.startEditing(Field::StoryPoints);
    QCOMPARE(f.viewModel.fieldEdits()->draftStoryPoints(), QStringLiteral("8"));
    f.viewModel.startEditing(Field::DueDate);
    QCOMPARE(f.viewModel.fieldEdits()->draftDueDate(), QDate(2024, 3, 5));
    QVERIFY(f.viewModel.fieldEdits()->draftHasDueDate());

    // Option lists load once and stay cached, also for later issues.
    f.users.assignableReplies.standing.value = {JiraUser{QStringLiteral("u1"), QStringLiteral("Ann")}};
    JiraFixVersion version;
    version.id = QStringLiteral("10");
    f.projects.versionReplies.standing.value = {version};
    f.projects.priorityReplies.standing.value = {JiraPriority{QStringLiteral("1"), QStringLiteral("High")}};
    // The project lists a standard type and a sub-task type. PRJ-1 is not a sub-task, so only Task
    // may be left in the picker.
    JiraIssueType task{QStringLiteral("10001"), QStringLiteral("Task")};
    JiraIssueType subtask{QStringLiteral("10002"), QStringLiteral("Sub-task")};
    subtask.subtask = true;
    f.projects.projectReplies.standing.value.issueTypes = QList<JiraIssueType>{task, subtask};
    // The four editors are started without waiting in between. Moving on to another field must not
    // drop the list that an earlier one is still loading.
    for (Field field : {Field::Assignee, Field::FixVersions, Field::Priority, Field::IssueType})
        f.viewModel.startEditing(field);
    // All four flags have to be down before the counts below mean anything; a list still loading
    // would look like an empty one.
    QTRY_VERIFY(!f.viewModel.isLoadingIssueTypes() && !f.viewModel.isLoadingPriorities()
                && !f.viewModel.isLoadingVersions() && !f.viewModel.isLoadingAssignableUsers());
    QCOMPARE(f.viewModel.fieldEdits()->selectedVersionIds(), (QStringList{QStringLiteral("20"), QStringLiteral("10")}));
    QCOMPARE(f.viewModel.assignableUsers().size(), 1);
    QCOMPARE(f.viewModel.availableIssueTypes(), QList<JiraIssueType>{task});
    // PRJ-2 belongs to the same project as PRJ-1, so the lists still fit and the four starts must
    // add no calls. Each count below therefore stays at 1.
    f.open(QStringLiteral("PRJ-2"));
    for (Field field : {Field::Assignee, Field::FixVersions, Field::Priority, Field::IssueType})
        f.viewModel.startEditing(field);
    QCOMPARE(f.users.assignableCalls.size(), 1);
    QCOMPARE(f.projects.versionCalls.size(), 1);
    QCOMPARE(f.projects.priorityCalls, 1);
    QCOMPARE(f.projects.projectCalls.size(), 1);
    await(f.viewModel.refreshVersions()); // reloads even when filled
    QCOMPARE(f.projects.versionCalls.size(), 2);

    // A failed or empty load leaves the list empty, so the next start tries again.
    DetailPanelFixture g;
    g.open(QStringLiteral("PRJ-1"));
    // Only the first priority request fails. The second start must send a request of its own,
    // which gives 2 calls; had the failure counted as loaded, there would be 1.
    g.projects.priorityReplies.queued.append({{}, QStringLiteral("Forbidden"), {}});
    g.viewModel.startEditing(Field::Priority);
    QTRY_VERIFY(!g.viewModel.isLoadingPriorities());
    g.viewModel.startEditing(Field::Priority);
    QTRY_VERIFY(!g.viewModel.isLoadingPriorities());
    QCOMPARE(g.projects.priorityCalls, 2);

    // The status editor empties and reloads its transitions every time.
    g.issues.transitionReplies.queued.append({{makeTransition(QStringLiteral("11"), QStringLiteral("4"))}, {}, {}});
    g.viewModel.startEditing(Field::Status);
    QTRY_COMPARE(g.viewModel.availableTransitions().size(), 1);
    const GatePtr gate = makeGate();
    // The gate keeps the second request open, so the test can see that the old transition is gone
    // before any answer arrives. Offering it meanwhile would show choices that may no longer
    // apply.
    g.issues.transitionReplies.queued.append({{}, QStringLiteral("Nope"), gate});
    g.viewModel.startEditing(Field::Status);
    QVERIFY(g.viewModel.availableTransitions().isEmpty());
    QVERIFY(g.viewModel.isLoadingTransitions());
    gate->release();
    QTRY_VERIFY(!g.viewModel.isLoadingTransitions());
    // Failing to load the transitions is not a failed save, so it must not appear as a save error.
    QCOMPARE(g.viewModel.fieldEdits()->saveError(), std::nullopt);
}

// The type picker offers what the open issue may change to: its project's
// sub-task types for a sub-task, its standard types otherwise. A list read for
// another project or kind is read again; a reply that arrives after the panel
// moved to another project is not shown.
void tst_IssueDetailViewModel::issueTypesFollowTheIssuesProjectAndKind()
{
    // The length of the project call log is the main evidence here: it tells a list that was
    // reused from one that was read again.
    DetailPanelFixture f;
    JiraIssueType task{QStringLiteral("10001"), QStringLiteral("Task")};
    JiraIssueType bug{QStringLiteral("10004"), QStringLiteral("Bug")};
    JiraIssueType subtask{QStringLiteral("10002"), QStringLiteral("Sub-task")};
    subtask.subtask = true;
    JiraIssueType otherTask{QStringLiteral("20001"), QStringLiteral("Chore")};
    // Scripts an issue under its key with a given type and project. The project is changed in
    // place, so makeDetailIssue has to supply one.
    const auto addIssue = [&](const QString &key, const JiraIssueType &type, const QString &project) {
        JiraIssue issue = makeDetailIssue(key);
        issue.mutableFields().issuetype = type;
        issue.mutableFields().project->key = project;
        f.issues.issueReplies.forArgument.insert(key, {issue});
    };
    addIssue(QStringLiteral("PRJ-1"), task, QStringLiteral("PRJ"));
    addIssue(QStringLiteral("PRJ-2"), bug, QStringLiteral("PRJ"));
    addIssue(QStringLiteral("PRJ-3"), subtask, QStringLiteral("PRJ"));
    addIssue(QStringLiteral("OTH-1"), otherTask, QStringLiteral("OTH"));
    f.projects.projectReplies.standing.value.issueTypes = QList<JiraIssueType>{task, subtask, bug};

    // Opens the issue, starts the type editor and returns the list once loading ends. It waits
    // with qWaitFor because QTRY_VERIFY contains a plain return, which does not compile in a
    // lambda that returns a list.
    const auto typesFor = [&](const QString &key) {
        f.open(key);
        f.viewModel.startEditing(Field::IssueType);
        QTest::qWaitFor([&] { return !f.viewModel.isLoadingIssueTypes(); });
        return f.viewModel.availableIssueTypes();
    };
    QCOMPARE(typesFor(QStringLiteral("PRJ-1")), (QList<JiraIssueType>{task, bug}));
    QCOMPARE(typesFor(QStringLiteral("PRJ-3")), QList<JiraIssueType>{subtask});
    // One read for the standard types and one for the sub-task types: the project is the same, but
    // the kind changed.
    QCOMPARE(f.projects.projectCalls.size(), 2);
    QCOMPARE(typesFor(QStringLiteral("PRJ-1")), (QList<JiraIssueType>{task, bug}));
    QCOMPARE(typesFor(QStringLiteral("PRJ-2")), (QList<JiraIssueType>{task, bug})); // same project and kind
    // Going back to PRJ-1 is the third read, because the sub-task list had replaced the standard
    // one; only the latest list is kept. PRJ-2 is a Bug in the same project, also a standard type,
    // so it reuses that list and the count stays at 3.
    QCOMPARE(f.projects.projectCalls.size(), 3);
    f.projects.projectReplies.standing.value.issueTypes = QList<JiraIssueType>{otherTask};
    QCOMPARE(typesFor(QStringLiteral("OTH-1")), QList<JiraIssueType>{otherTask});
    QCOMPARE(f.projects.projectCalls.size(), 4);

    // PRJ's reply comes only after the panel moved on to OTH-1.
    f.projects.projectReplies.standing.value.issueTypes = QList<JiraIssueType>{task, subtask, bug};
    const GatePtr gate = makeGate();
    // The gated reply carries PRJ's types, copied from the standing value, so there is a real list
    // that could wrongly appear after the switch.
    f.projects.projectReplies.queued.append({f.projects.projectReplies.standing.value, {}, gate});
    f.open(QStringLiteral("PRJ-3"));
    f.viewModel.startEditing(Field::IssueType);
    QVERIFY(f.viewModel.availableIssueTypes().isEmpty()); // not OTH's types while PRJ's load
    f.open(QStringLiteral("OTH-1"));
    gate->release();
    // The list is empty here for two reasons: starting the editor on PRJ-3 dropped OTH's types,
    // and the late PRJ reply was ignored. Had it been taken, Sub-task or Task and Bug would show
    // under OTH-1.
    QTRY_VERIFY(!f.viewModel.isLoadingIssueTypes());
    QVERIFY(f.viewModel.availableIssueTypes().isEmpty());
    // The standing reply goes back to OTH's type before the last read, which shows that the
    // ignored reply does not stop a fresh load.
    f.projects.projectReplies.standing.value.issueTypes = QList<JiraIssueType>{otherTask};
    QCOMPARE(typesFor(QStringLiteral("OTH-1")), QList<JiraIssueType>{otherTask});
}

// The assignee and fix-version pickers offer the lists of the open issue's
// project: an issue of another project reads its own, and a reply for the
// project left behind neither fills nor fails the lists shown.
void tst_IssueDetailViewModel::optionListsFollowTheIssuesProject()
{
    // PRJ offers Ann and version 10, OTH offers Bob and version 20, so each list shows which
    // project it came from.
    DetailPanelFixture f;
    JiraIssue other = makeDetailIssue(QStringLiteral("OTH-1"));
    other.mutableFields().project->key = QStringLiteral("OTH");
    f.issues.issueReplies.forArgument.insert(QStringLiteral("OTH-1"), {other});
    const JiraUser ann{QStringLiteral("u1"), QStringLiteral("Ann")};
    const JiraUser bob{QStringLiteral("u2"), QStringLiteral("Bob")};
    JiraFixVersion first;
    first.id = QStringLiteral("10");
    JiraFixVersion second;
    second.id = QStringLiteral("20");
    // Starts both pickers and waits for both lists. QTRY_VERIFY leaves the enclosing function with
    // a plain return, so this lambda has to return nothing.
    const auto editLists = [&f] {
        for (Field field : {Field::Assignee, Field::FixVersions})
            f.viewModel.startEditing(field);
        QTRY_VERIFY(!f.viewModel.isLoadingAssignableUsers() && !f.viewModel.isLoadingVersions());
    };

    f.users.assignableReplies.standing.value = {ann};
    f.projects.versionReplies.standing.value = {first};
    f.open(QStringLiteral("PRJ-1"));
    editLists();
    f.users.assignableReplies.standing.value = {bob};
    f.projects.versionReplies.standing.value = {second};
    // Opening an issue of another project is enough to empty both lists, before any picker is
    // started. Ann cannot be offered for OTH-1 even for a moment.
    f.open(QStringLiteral("OTH-1"));
    QVERIFY(f.viewModel.assignableUsers().isEmpty());
    QVERIFY(f.viewModel.availableVersions().isEmpty());
    editLists();
    QCOMPARE(f.viewModel.assignableUsers(), QList<JiraUser>{bob});
    QCOMPARE(f.viewModel.availableVersions(), QList<JiraFixVersion>{second});
    // The users are requested by project key, once for each project.
    QCOMPARE(f.users.assignableCalls, (QStringList{QStringLiteral("PRJ"), QStringLiteral("OTH")}));
    QCOMPARE(f.projects.versionCalls.size(), 2);

    // PRJ's users fail only after the panel moved on to OTH-1.
    f.open(QStringLiteral("PRJ-1"));
    const GatePtr gate = makeGate();
    f.users.assignableReplies.queued.append({{}, QStringLiteral("Forbidden"), gate});
    // The load is called directly instead of through startEditing, which gives the test a task to
    // await after the switch.
    auto late = f.viewModel.loadAssignableUsers();
    QVERIFY(f.viewModel.isLoadingAssignableUsers());
    f.open(QStringLiteral("OTH-1"));
    // The flag drops as soon as the panel moves to the other project, while the PRJ request is
    // still held. Otherwise OTH-1 would show a load that is not its own.
    QVERIFY(!f.viewModel.isLoadingAssignableUsers());
    gate->release();
    await(std::move(late));
    // The Forbidden reply was for PRJ. Marking the list as failed here would blame OTH for it.
    QVERIFY(!f.viewModel.assignableUsersFailed());
    QVERIFY(!f.viewModel.isLoadingAssignableUsers());
}

void tst_IssueDetailViewModel::storyPointsReadBackFromTheSiteField()
{
    // Real sites send story points only under their custom field: a saved
    // value shows in the panel and fills the draft.
    DetailPanelFixture f;
    // The value is put only among the additional fields, under the custom field's id, and the
    // plain storyPoints field is left alone. The 5 checked below can therefore only come from the
    // custom field.
    f.issues.issueReplies.forArgument[QStringLiteral("PRJ-1")].value.mutableFields().additionalFields.insert(
        QStringLiteral("customfield_10016"), AnyCodableValue(5.0));
    f.open(QStringLiteral("PRJ-1"));
    QVERIFY(f.viewModel.issueData().hasStoryPoints);
    QCOMPARE(f.viewModel.issueData().storyPoints, 5.0);
    f.viewModel.startEditing(Field::StoryPoints);
    QCOMPARE(f.viewModel.fieldEdits()->draftStoryPoints(), QStringLiteral("5"));
}

void tst_IssueDetailViewModel::sprintFromTheSiteFieldOrTheBoard()
{
    // The platform API sends the sprint only in the site's sprint field.
    JiraField sprintField;
    // A field definition as the site describes it: an array of json whose custom type is the one
    // named in SprintField.
    sprintField.id = QStringLiteral("customfield_10020");
    sprintField.name = QStringLiteral("Sprint");
    sprintField.custom = true;
    JiraField::FieldSchema schema;
    schema.type = QStringLiteral("array");
    schema.items = QStringLiteral("json");
    schema.custom = QString::fromLatin1(SprintField::sprintFieldType);
    sprintField.schema = schema;
    // Builds one sprint entry as it appears in the issue's field value, which is an array of such
    // objects.
    const auto sprintRecord = [](qint64 id, const char *name, const char *state) {
        return AnyCodableValue::object({{QStringLiteral("id"), AnyCodableValue(id)},
                                        {QStringLiteral("name"), AnyCodableValue(QString::fromLatin1(name))},
                                        {QStringLiteral("state"), AnyCodableValue(QString::fromLatin1(state))},
                                        {QStringLiteral("boardId"), AnyCodableValue(qint64(2))},
                                        {QStringLiteral("goal"), AnyCodableValue(QString())}});
    };
    // The board's sprint has the same id, 15, as the issue's active one but another name, so the
    // name shown tells which source was used.
    JiraSprint onBoard;
    onBoard.id = 15;
    onBoard.name = QStringLiteral("Board's sprint");
    onBoard.state = QStringLiteral("active");
    JiraIssue boardCopy = makeDetailIssue(QStringLiteral("PRJ-1"));
    boardCopy.mutableFields().sprint = onBoard;

    DetailPanelFixture f;
    QList<JiraField> definitions{storyPointsFieldDefinition()};
    // The source returns the local list, captured by reference. Appending to that list later
    // changes what the view model reads, without setting the source again.
    f.viewModel.setStoryPointsSources({}, [&definitions] { return definitions; });
    f.viewModel.setBoardIssueSource([&boardCopy](const QString &key) {
        // The board knows PRJ-1 alone; for other keys the source returns no issue.
        return key == boardCopy.key() ? std::optional<JiraIssue>(boardCopy) : std::nullopt;
    });
    f.issues.issueReplies.forArgument[QStringLiteral("PRJ-1")].value.mutableFields().additionalFields.insert(
        QStringLiteral("customfield_10020"),
        AnyCodableValue::array({sprintRecord(14, "ORB Sprint 14", "closed"), sprintRecord(15, "ORB Sprint 15", "active")}));
    f.open(QStringLiteral("PRJ-1"));
    // The sprint field is not known yet: the board's copy tells.
    QCOMPARE(f.viewModel.issueData().sprintName, QStringLiteral("Board's sprint"));

    // Once the field definitions are known, the issue's own field does.
    definitions.append(sprintField);
    QSignalSpy changed(&f.viewModel, &IssueDetailViewModel::issueChanged);
    // Appending to the list notifies nobody, so the view model has to be told. It then works out
    // the open issue again without a fetch and announces that once.
    f.viewModel.storyPointsSourcesChanged();
    QCOMPARE(changed.size(), 1);
    // The field holds sprint 14, closed, and sprint 15, active. The active one is shown.
    QCOMPARE(f.viewModel.issueData().sprintName, QStringLiteral("ORB Sprint 15"));

    // Taken out of its sprint on the site: no sprint row, whatever the board's
    // older copy says.
    f.issues.issueReplies.forArgument[QStringLiteral("PRJ-1")].value.mutableFields().additionalFields.remove(QStringLiteral("customfield_10020"));
    // The scripted issue has changed, and only a reload fetches it, since opening the loaded key
    // again is skipped. With the sprint field now known, its absence means no sprint, and the
    // board's copy is not asked.
    await(f.viewModel.reload());
    QVERIFY(!f.viewModel.issueData().hasSprint);

    // Only closed sprints: none open.
    f.issues.issueReplies.forArgument[QStringLiteral("PRJ-1")].value.mutableFields().additionalFields.insert(
        QStringLiteral("customfield_10020"), AnyCodableValue::array({sprintRecord(14, "ORB Sprint 14", "closed")}));
    await(f.viewModel.reload());
    // The board's copy still names an active sprint, so this also shows that a field holding only
    // closed sprints does not fall back to the board.
    QVERIFY(!f.viewModel.issueData().hasSprint);
}

void tst_IssueDetailViewModel::saveErrorsAndPendingFilesStayWithTheirIssue()
{
    // The view model puts "Failed to save: " in front of the server's message. The same text is
    // expected in both cases below, whether the save fails before or after the switch.
    const QString refused = QStringLiteral("Failed to save: Field 'summary' cannot be set.");
    // A save that failed before the user chose another card.
    DetailPanelFixture f;
    f.open(QStringLiteral("PRJ-1"));
    f.viewModel.startEditing(Field::Summary);
    f.viewModel.fieldEdits()->setDraftSummary(QStringLiteral("Renamed"));
    f.issues.updateReplies.queued.append({QStringLiteral("Field 'summary' cannot be set.")});
    await(f.viewModel.fieldEdits()->saveSummary());
    QCOMPARE(f.viewModel.fieldEdits()->saveError(), std::optional<QString>(refused));
    f.open(QStringLiteral("PRJ-2"));
    QCOMPARE(f.viewModel.fieldEdits()->saveError(), std::nullopt);
    QCOMPARE(f.viewModel.fieldEdits()->editingField(), std::nullopt);
    // Coming back restores more than the message: the editor is open again with the typed text, so
    // the user can correct it and save once more.
    f.open(QStringLiteral("PRJ-1"));
    QCOMPARE(f.viewModel.fieldEdits()->saveError(), std::optional<QString>(refused));
    QCOMPARE(f.viewModel.fieldEdits()->editingField(), std::optional<Field>(Field::Summary));
    QCOMPARE(f.viewModel.fieldEdits()->draftSummary(), QStringLiteral("Renamed"));

    // A save that fails after the user chose another card.
    DetailPanelFixture g;
    g.open(QStringLiteral("PRJ-1"));
    g.viewModel.startEditing(Field::Summary);
    g.viewModel.fieldEdits()->setDraftSummary(QStringLiteral("Renamed"));
    const GatePtr update = makeGate();
    // Here the failure is held until PRJ-2 is on screen. It must be stored with PRJ-1, not shown
    // on the issue that is open when it arrives.
    g.issues.updateReplies.queued.append({QStringLiteral("Field 'summary' cannot be set."), update});
    auto save = g.viewModel.fieldEdits()->saveSummary();
    g.open(QStringLiteral("PRJ-2"));
    update->release();
    await(std::move(save));
    QCOMPARE(g.viewModel.fieldEdits()->saveError(), std::nullopt);
    // The saving flag must not stay up on PRJ-2 because of a save that belongs to PRJ-1.
    QVERIFY(!g.viewModel.fieldEdits()->isSaving());
    g.open(QStringLiteral("PRJ-1"));
    QCOMPARE(g.viewModel.fieldEdits()->saveError(), std::optional<QString>(refused));
    QCOMPARE(g.viewModel.fieldEdits()->editingField(), std::optional<Field>(Field::Summary));
    QCOMPARE(g.viewModel.fieldEdits()->draftSummary(), QStringLiteral("Renamed"));

    // Files chosen for one issue wait there; files another part of the app
    // could not upload join their issue's list with the banner.
    const PendingAttachment chosen{QUuid::createUuid(), QStringLiteral("a.png"), QByteArray("a"), std::nullopt, std::nullopt};
    const PendingAttachment handed{QUuid::createUuid(), QStringLiteral("b.pdf"), QByteArray("b"), std::nullopt, std::nullopt};
    g.viewModel.setPendingAttachments({chosen});
    // The file is handed over for PRJ-2 while PRJ-1 is open, so PRJ-1's own list keeps its single
    // file.
    g.viewModel.keepFailedUploads(QStringLiteral("PRJ-2"), {handed}, QStringLiteral("Failed to upload b.pdf: Upload refused"));
    QCOMPARE(g.viewModel.pendingAttachments().size(), 1);
    g.open(QStringLiteral("PRJ-2"));
    QCOMPARE(g.viewModel.pendingAttachments().size(), 1);
    QCOMPARE(g.viewModel.pendingAttachments().first().filename, QStringLiteral("b.pdf"));
    QCOMPARE(g.viewModel.uploadError(), QStringLiteral("Failed to upload b.pdf: Upload refused"));
    await(g.viewModel.uploadPendingAttachments());
    // Only the open issue's files are sent. The file waiting on PRJ-1 is neither uploaded nor
    // lost, as the next open shows.
    QCOMPARE(g.attachments.uploads(), QStringList{QStringLiteral("PRJ-2 b.pdf")});
    QVERIFY(g.viewModel.pendingAttachments().isEmpty());
    g.open(QStringLiteral("PRJ-1"));
    QCOMPARE(g.viewModel.pendingAttachments().size(), 1);
    QCOMPARE(g.viewModel.pendingAttachments().first().filename, QStringLiteral("a.png"));

    // A file still being read when another issue opens joins the issue it
    // was chosen for, not the one shown when the reading ends.
    QTemporaryDir dir;
    const QString notes = dir.filePath(QStringLiteral("c.txt"));
    {
        // The inner block closes the file before it is added, so its text is written out by the
        // time it is read.
        QFile file(notes);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("notes");
    }
    // Each issue has its own list model. The guarded pointer becomes null if the model is
    // destroyed, so the comparisons below would notice if PRJ-1's model did not outlive the
    // switch.
    QPointer<PendingAttachmentListModel> first = g.viewModel.pendingAttachmentsModel();
    QSignalSpy read(first.data(), &PendingAttachmentListModel::filesAdded);
    first->addFileUrls({QUrl::fromLocalFile(notes)});
    g.open(QStringLiteral("PRJ-2"));
    QVERIFY(g.viewModel.pendingAttachmentsModel() != first);
    // The end of the reading is awaited on PRJ-1's model while PRJ-2 is shown, and PRJ-2's list
    // must still be empty afterwards.
    QTRY_COMPARE(read.count(), 1);
    QVERIFY(g.viewModel.pendingAttachments().isEmpty());
    g.open(QStringLiteral("PRJ-1"));
    QCOMPARE(g.viewModel.pendingAttachmentsModel(), first.data());
    // Two files: a.png, which was already waiting, and c.txt, which joined while another issue was
    // on screen.
    QCOMPARE(g.viewModel.pendingAttachmentCount(), 2);
    QCOMPARE(g.viewModel.pendingAttachments().at(1).filename, QStringLiteral("c.txt"));
}

void tst_IssueDetailViewModel::deleteAndArchiveCallBackBeforeTheFlagDrops()
{
    DetailPanelFixture f;
    // With no issue open both calls return false and send no request.
    QVERIFY(!await(f.viewModel.deleteIssue()));
    QVERIFY(!await(f.viewModel.archiveIssue()));
    QVERIFY(f.issues.deleteCalls.isEmpty() && f.issues.archiveCalls.isEmpty());

    f.open(QStringLiteral("PRJ-1"));
    QVERIFY(await(f.viewModel.deleteIssue()));
    // Deleting leaves PRJ-1 open in the view model, so archiving can follow directly and reports
    // the same key.
    QVERIFY(await(f.viewModel.archiveIssue()));
    // The fixture records a bool with each removed key, and it must be true both times, while the
    // flag read after the calls must be false.
    QCOMPARE(f.removed, (QList<std::pair<QString, bool>>{{QStringLiteral("PRJ-1"), true}, {QStringLiteral("PRJ-1"), true}}));
    QVERIFY(!f.viewModel.isPerformingDestructiveAction());
    // mid(1) skips the issue_opened event sent by the open.
    QCOMPARE(analyticsEventNames(f.analytics).mid(1), (QStringList{QStringLiteral("issue_deleted"), QStringLiteral("issue_archived")}));

    f.issues.deleteReplies.queued.append({QStringLiteral("Forbidden")});
    QVERIFY(!await(f.viewModel.deleteIssue()));
    QCOMPARE(f.viewModel.fieldEdits()->saveError(), std::optional<QString>(QStringLiteral("Failed to delete issue: Forbidden")));
    f.issues.archiveReplies.queued.append({QStringLiteral("Invalid request: the issue could not be archived")});
    QVERIFY(!await(f.viewModel.archiveIssue()));
    QCOMPARE(f.viewModel.fieldEdits()->saveError(),
             std::optional<QString>(QStringLiteral("Failed to archive issue: Invalid request: the issue could not be archived")));
    // Still the 2 entries from the successful calls: a failed delete or archive must not tell the
    // owner that the issue is gone.
    QCOMPARE(f.removed.size(), 2);
    QVERIFY(!f.viewModel.isPerformingDestructiveAction());
}

void tst_IssueDetailViewModel::uploadsGoOnAfterAFailure()
{
    DetailPanelFixture f;
    f.open(QStringLiteral("PRJ-1"));
    await(f.viewModel.uploadPendingAttachments()); // nothing pending: nothing at all
    QCOMPARE(f.issues.issueCalls.size(), 1);

    QList<PendingAttachment> files;
    for (const char *name : {"a.png", "b.pdf", "c.txt"})
        files.append(PendingAttachment{QUuid::createUuid(), QString::fromLatin1(name), QByteArray("data"), std::nullopt, std::nullopt});
    f.viewModel.setPendingAttachments(files);
    // The reply is scripted by file name, so b.pdf alone fails. It is the middle one of three,
    // which shows that c.txt is still tried after it.
    f.attachments.uploadReplies.forArgument.insert(QStringLiteral("b.pdf"), {{}, QStringLiteral("Upload refused"), {}});
    await(f.viewModel.uploadPendingAttachments());
    QCOMPARE(f.attachments.uploads(), (QStringList{QStringLiteral("PRJ-1 a.png"), QStringLiteral("PRJ-1 b.pdf"), QStringLiteral("PRJ-1 c.txt")}));
    // Said beside the Upload button, not with the saves at the panel's top.
    QCOMPARE(f.viewModel.uploadError(), QStringLiteral("Failed to upload b.pdf: Upload refused"));
    QCOMPARE(f.viewModel.fieldEdits()->saveError(), std::nullopt);
    // The event counts the files that arrived: 3 sent, 1 refused, so 2.
    QCOMPARE(analyticsEventNames(f.analytics).last(), QStringLiteral("attachments_uploaded count=2"));
    // The file that failed stays pending, so Upload can be pressed again.
    QCOMPARE(f.viewModel.pendingAttachments().size(), 1);
    QCOMPARE(f.viewModel.pendingAttachments().first().id, files.at(1).id);
    QVERIFY(!f.viewModel.isUploadingAttachments());
    // The first fetch was the open and the second follows the uploads. The owner gets no update
    // for it, as the next check shows.
    QCOMPARE(f.issues.issueCalls.size(), 2);
    QVERIFY(f.updated.isEmpty());

    // Every file failing: no event, the issue still fetched again.
    await(f.viewModel.uploadPendingAttachments());
    // Still the issue_opened event and the first upload event. The fetch count rises to 3 all the
    // same.
    QCOMPARE(f.analytics.events.size(), 2);
    QCOMPARE(f.issues.issueCalls.size(), 3);
    QCOMPARE(f.viewModel.pendingAttachments().size(), 1);
    // Pressed again once the server takes it: gone from the list.
    f.attachments.uploadReplies.forArgument.clear();
    await(f.viewModel.uploadPendingAttachments());
    QVERIFY(f.viewModel.pendingAttachments().isEmpty());
    QCOMPARE(analyticsEventNames(f.analytics).last(), QStringLiteral("attachments_uploaded count=1"));
}

void tst_IssueDetailViewModel::lateUserSearchNeverReplacesANewerOne()
{
    DetailPanelFixture f;
    // The query is built into the name found, so each result shows which search produced it.
    const auto found = [](const QString &name) {
        return QList<JiraUser>{JiraUser{QStringLiteral("id-") + name, QStringLiteral("Found ") + name}};
    };
    const GatePtr slow = makeGate();
    f.users.searchReplies.forArgument.insert(QStringLiteral("an"), {found(QStringLiteral("an")), {}, slow});
    // Scripted with its spaces. A trimmed query would not match this entry, and Found ann would
    // not come back.
    f.users.searchReplies.forArgument.insert(QStringLiteral(" ann "), {found(QStringLiteral("ann"))});
    auto old = f.viewModel.searchUsers(QStringLiteral("an"));
    // The newer search starts and ends while the older one is held, so the old reply is the last
    // to arrive and must still lose.
    await(f.viewModel.searchUsers(QStringLiteral(" ann ")));
    QCOMPARE(f.users.searchCalls.last(), QStringLiteral(" ann ")); // sent as typed
    slow->release();
    await(std::move(old));
    QCOMPARE(f.viewModel.userSearchResults().size(), 1);
    QCOMPARE(f.viewModel.userSearchResults().first().displayName, QStringLiteral("Found ann"));

    // A blank query empties the results without a request, also against a
    // search still in flight.
    const GatePtr pending = makeGate();
    f.users.searchReplies.forArgument.insert(QStringLiteral("bo"), {found(QStringLiteral("bo")), {}, pending});
    auto running = f.viewModel.searchUsers(QStringLiteral("bo"));
    // The blank query sends nothing but counts as the newest search, so the held reply for bo is
    // dropped when it comes.
    await(f.viewModel.searchUsers(QStringLiteral("  ")));
    pending->release();
    await(std::move(running));
    QVERIFY(f.viewModel.userSearchResults().isEmpty());
    // Three requests: an, ann with its spaces, and bo. The blank query is not among them.
    QCOMPARE(f.users.searchCalls.size(), 3);

    // A failed search keeps the previous results and says it failed, until
    // a search succeeds or the text is cleared.
    f.users.searchReplies.forArgument.insert(QStringLiteral("cy"), {found(QStringLiteral("cy"))});
    await(f.viewModel.searchUsers(QStringLiteral("cy")));
    QVERIFY(!f.viewModel.userSearchFailed());
    f.users.searchReplies.forArgument.insert(QStringLiteral("cyd"), {{}, QStringLiteral("Rate limited"), {}});
    await(f.viewModel.searchUsers(QStringLiteral("cyd")));
    // The results of cy stay in place under the failure, so the user keeps something to choose
    // from.
    QCOMPARE(f.viewModel.userSearchResults().first().displayName, QStringLiteral("Found cy"));
    QVERIFY(f.viewModel.userSearchFailed());
    await(f.viewModel.searchUsers(QStringLiteral(" ")));
    QVERIFY(!f.viewModel.userSearchFailed());
    // The blank query has just cleared the failure, so the same search fails once more to raise it
    // again. The last search then shows that a success clears it too.
    await(f.viewModel.searchUsers(QStringLiteral("cyd")));
    QVERIFY(f.viewModel.userSearchFailed());
    f.users.searchReplies.forArgument.remove(QStringLiteral("cyd"));
    await(f.viewModel.searchUsers(QStringLiteral("cyd")));
    QVERIFY(!f.viewModel.userSearchFailed());
}

// Supplies a main with an event loop but no GUI application, so the tests run without a display.
// The moc include below is needed because the Q_OBJECT class is defined in this source file rather
// than in a header.
QTEST_GUILESS_MAIN(tst_IssueDetailViewModel)
#include "tst_IssueDetailViewModel.moc"
