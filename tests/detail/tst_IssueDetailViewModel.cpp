// The detail view model against scripted services: opening an issue (skip,
// reset, the event, concurrent fetches, failures, superseded replies),
// comments, editing start and the option-list caches, every field save with
// its exact request body, validation, story points, status and type
// changes, delete and archive, uploads and the user search.
#include "support/TaskRunner.h"
#include "DetailTestFakes.h"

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

namespace {

const QDateTime pinnedNow(QDate(2024, 6, 15), QTime(12, 0));

QStringList eventNames(const RecordingAnalytics &analytics)
{
    QStringList names;
    for (qsizetype i = 0; i < analytics.events.size(); ++i) {
        QString name = analytics.events.at(i);
        const QVariantMap &properties = analytics.propertyMaps.at(i);
        for (auto it = properties.cbegin(); it != properties.cend(); ++it)
            name += QLatin1Char(' ') + it.key() + QLatin1Char('=') + it.value().toString();
        names << name;
    }
    return names;
}

JiraComment makeComment(const QString &id, const QString &text)
{
    JiraComment comment;
    comment.id = id;
    comment.body = ADFDocument::fromPlainText(text);
    return comment;
}

// The site's story-points field, as a real site defines it.
JiraField storyPointsField()
{
    JiraField field;
    field.id = QStringLiteral("customfield_10016");
    field.name = QStringLiteral("Story point estimate");
    field.custom = true;
    JiraField::FieldSchema schema;
    schema.type = QStringLiteral("number");
    schema.custom = QString::fromLatin1(StoryPointsField::storyPointsFieldType);
    field.schema = schema;
    return field;
}

struct Fixture : DetailViewModelFixture
{
    QList<JiraIssue> updated;
    QList<std::pair<QString, bool>> removed; // key, busy flag at the time

    Fixture()
    {
        viewModel.setClock([] { return pinnedNow; });
        viewModel.setOnIssueUpdated([this](const JiraIssue &issue) { updated.append(issue); });
        viewModel.setOnIssueRemoved([this](const QString &key) {
            removed.append({key, viewModel.isPerformingDestructiveAction()});
        });
        viewModel.setStoryPointsSources([] { return std::optional<AgileBoardConfiguration>(); },
                                        [] { return QList<JiraField>{storyPointsField()}; });
        issues.issues.insert(QStringLiteral("PRJ-1"), makeDetailIssue(QStringLiteral("PRJ-1"), QStringLiteral("First")));
        issues.issues.insert(QStringLiteral("PRJ-2"), makeDetailIssue(QStringLiteral("PRJ-2"), QStringLiteral("Second")));
        comments.comments.insert(QStringLiteral("PRJ-1"), {makeComment(QStringLiteral("1"), QStringLiteral("one"))});
        comments.comments.insert(QStringLiteral("PRJ-2"), {makeComment(QStringLiteral("2"), QStringLiteral("two"))});
    }

    void open(const QString &key) { await(viewModel.loadIssue(key)); }
};

} // namespace

class tst_IssueDetailViewModel : public QObject
{
    Q_OBJECT

private slots:
    void loadIssueFetchesIssueAndCommentsAtOnce();
    void loadIssueSkipsTheLoadedKeyAndResets();
    void loadFailuresKeepTheirOwnSide();
    void failedCommentsCountAsNotLoaded_data();
    void failedCommentsCountAsNotLoaded();
    void repliesForALeftIssueAreDropped();
    void addComment();
    void unconfirmedCommentIsLookedFor_data();
    void unconfirmedCommentIsLookedFor();
    void startEditingFillsDraftsAndCachesLists();
    void issueTypesFollowTheIssuesProjectAndKind();
    void optionListsFollowTheIssuesProject();
    void saveSendsOneField_data();
    void saveSendsOneField();
    void unreadableDescriptionIsNeverSavedUntouched_data();
    void unreadableDescriptionIsNeverSavedUntouched();
    void validationMessages_data();
    void validationMessages();
    void storyPoints_data();
    void storyPoints();
    void storyPointsReadBackFromTheSiteField();
    void sprintFromTheSiteFieldOrTheBoard();
    void failedSaveKeepsEditModeAndReportsRefetchedIssue();
    void draftsStayWithTheirIssueAndField();
    void saveErrorsAndPendingFilesStayWithTheirIssue();
    void fieldDraftsOutliveTheSessionForItsAccount();
    void statusAndTypeChanges();
    void savingLastsUntilTheLastSaveEnds();
    void deleteAndArchiveCallBackBeforeTheFlagDrops();
    void uploadsGoOnAfterAFailure();
    void lateUserSearchNeverReplacesANewerOne();
};

void tst_IssueDetailViewModel::loadIssueFetchesIssueAndCommentsAtOnce()
{
    Fixture f;
    const GatePtr issueGate = makeGate();
    f.issues.fetchHolds.append({issueGate, {}});
    auto task = f.viewModel.loadIssue(QStringLiteral("PRJ-1"));
    // The comments are requested while the issue is still on its way.
    QCOMPARE(f.comments.fetchCalls, QStringList{QStringLiteral("PRJ-1")});
    QVERIFY(f.viewModel.isLoadingIssue());
    QVERIFY(!f.viewModel.issue());
    QCOMPARE(f.viewModel.commentThread()->comments().size(), 1);
    issueGate->release();
    await(std::move(task));
    QCOMPARE(f.viewModel.issue()->fields().summary, QStringLiteral("First"));
    QVERIFY(!f.viewModel.isLoadingIssue());
    QVERIFY(!f.viewModel.commentThread()->isLoadingComments());
    QCOMPARE(eventNames(f.analytics), QStringList{QStringLiteral("issue_opened")});
}

void tst_IssueDetailViewModel::loadIssueSkipsTheLoadedKeyAndResets()
{
    Fixture f;
    f.open(QStringLiteral("PRJ-1"));
    f.viewModel.startEditing(Field::Summary);
    f.viewModel.fieldEdits()->setSaveError(QStringLiteral("Earlier failure"));
    f.viewModel.fieldEdits()->setDraftSummary(QStringLiteral("typed"));

    // The same key again: nothing is fetched, sent or reset.
    QSignalSpy issueSpy(&f.viewModel, &IssueDetailViewModel::issueChanged);
    f.open(QStringLiteral("PRJ-1"));
    QCOMPARE(f.issues.fetchCalls.size(), 1);
    QCOMPARE(f.analytics.events.size(), 1);
    QCOMPARE(issueSpy.count(), 0);
    QCOMPARE(f.viewModel.fieldEdits()->editingField(), std::optional<Field>(Field::Summary));
    QCOMPARE(f.viewModel.fieldEdits()->draftSummary(), QStringLiteral("typed"));

    // Another key: the per-issue state resets; the save error stays with
    // the issue it happened on.
    f.viewModel.fieldEdits()->setEditingField(Field::Status);
    f.issues.transitionReplies.append({{makeTransition(QStringLiteral("11"), QStringLiteral("4"))}, {}, {}});
    f.viewModel.startEditing(Field::Status);
    QTRY_COMPARE(f.viewModel.availableTransitions().size(), 1);
    f.viewModel.fieldEdits()->setSaveError(QStringLiteral("Earlier failure"));
    f.open(QStringLiteral("PRJ-2"));
    QCOMPARE(f.viewModel.issue()->key(), QStringLiteral("PRJ-2"));
    QCOMPARE(f.viewModel.fieldEdits()->editingField(), std::nullopt);
    QVERIFY(f.viewModel.availableTransitions().isEmpty());
    QCOMPARE(f.viewModel.commentThread()->comments().first().id, QStringLiteral("2"));
    QCOMPARE(f.viewModel.fieldEdits()->saveError(), std::nullopt);
    QCOMPARE(eventNames(f.analytics), (QStringList{QStringLiteral("issue_opened"), QStringLiteral("issue_opened")}));

    // A key whose load failed loads again in full, event included.
    f.issues.fetchHolds.append({{}, QStringLiteral("Server down")});
    f.open(QStringLiteral("PRJ-1"));
    QVERIFY(!f.viewModel.issue());
    f.open(QStringLiteral("PRJ-1"));
    QVERIFY(f.viewModel.issue());
    QCOMPARE(f.analytics.events.size(), 4);
    QCOMPARE(f.viewModel.fieldEdits()->saveError(), std::optional<QString>(QStringLiteral("Earlier failure")));
}

void tst_IssueDetailViewModel::loadFailuresKeepTheirOwnSide()
{
    Fixture f;
    f.issues.fetchHolds.append({{}, QStringLiteral("Issue does not exist")});
    f.open(QStringLiteral("PRJ-1"));
    QVERIFY(!f.viewModel.issue());
    QCOMPARE(f.viewModel.error(), std::optional<QString>(QStringLiteral("Issue does not exist")));
    QVERIFY(!f.viewModel.isLoadingIssue());
    QCOMPARE(f.viewModel.commentThread()->comments().size(), 1);

    // Retry keeps the old message while it runs and leaves it after a success.
    await(f.viewModel.reload());
    QVERIFY(f.viewModel.issue());
    QCOMPARE(f.viewModel.error(), std::optional<QString>(QStringLiteral("Issue does not exist")));
    QCOMPARE(f.analytics.events.size(), 1);

    Fixture g;
    g.comments.fetchHolds.append({{}, QStringLiteral("Comments unavailable")});
    g.open(QStringLiteral("PRJ-1"));
    QVERIFY(g.viewModel.issue());
    QVERIFY(g.viewModel.commentThread()->comments().isEmpty());
    QCOMPARE(g.viewModel.error(), std::nullopt);
    QVERIFY(!g.viewModel.commentThread()->isLoadingComments());

    Fixture h;
    await(h.viewModel.reload()); // no key: nothing
    QVERIFY(h.issues.fetchCalls.isEmpty());
}

void tst_IssueDetailViewModel::failedCommentsCountAsNotLoaded_data()
{
    QTest::addColumn<bool>("afterPost"); // the re-read after an unconfirmed post failed
    QTest::addColumn<bool>("byRefresh"); // read again by the refresh, not by opening the issue
    QTest::addColumn<int>("shown");      // comments shown once read again
    QTest::newRow("load, reopened") << false << false << 1;
    QTest::newRow("load, refreshed") << false << true << 1;
    QTest::newRow("re-read, reopened") << true << false << 2;
    QTest::newRow("re-read, refreshed") << true << true << 2;
}

// A comment list that failed to load is not "already loaded": opening the
// issue again, or a refresh, reads it again (once), and nothing else of the
// issue is reset or sent.
void tst_IssueDetailViewModel::failedCommentsCountAsNotLoaded()
{
    QFETCH(bool, afterPost);
    QFETCH(bool, byRefresh);
    QFETCH(int, shown);
    Fixture f;
    if (!afterPost)
        f.comments.fetchHolds.append({{}, QStringLiteral("Comments unavailable")});
    f.open(QStringLiteral("PRJ-1"));
    if (afterPost) {
        f.comments.nextPost = DetailCommentService::Unconfirmed::Stored;
        f.comments.fetchHolds.append({{}, QStringLiteral("Offline")});
        QVERIFY(!await(f.viewModel.commentThread()->addComment(ADFDocument::fromPlainText(QStringLiteral("Hello")))));
    }
    QVERIFY(f.viewModel.commentThread()->commentsFailedToLoad());
    f.viewModel.startEditing(Field::Summary);
    f.viewModel.fieldEdits()->setDraftSummary(QStringLiteral("typed"));
    const qsizetype fetchesBefore = f.comments.fetchCalls.size();

    if (byRefresh)
        await(f.viewModel.commentThread()->reloadFailedComments());
    else
        f.open(QStringLiteral("PRJ-1"));
    QCOMPARE(f.comments.fetchCalls.size(), fetchesBefore + 1);
    QCOMPARE(f.viewModel.commentThread()->comments().size(), shown);
    QVERIFY(!f.viewModel.commentThread()->commentsFailedToLoad());
    QVERIFY(!f.viewModel.commentThread()->isLoadingComments());
    QCOMPARE(f.issues.fetchCalls.size(), 1);
    QCOMPARE(f.viewModel.fieldEdits()->draftSummary(), QStringLiteral("typed"));
    QCOMPARE(eventNames(f.analytics).count(QStringLiteral("issue_opened")), 1);

    // Loaded now: neither reads them again.
    f.open(QStringLiteral("PRJ-1"));
    await(f.viewModel.commentThread()->reloadFailedComments());
    QCOMPARE(f.comments.fetchCalls.size(), fetchesBefore + 1);
}

void tst_IssueDetailViewModel::repliesForALeftIssueAreDropped()
{
    Fixture f;
    const GatePtr oldIssue = makeGate();
    const GatePtr oldComments = makeGate();
    f.issues.fetchHolds.append({oldIssue, {}});
    f.comments.fetchHolds.append({oldComments, {}});
    auto first = f.viewModel.loadIssue(QStringLiteral("PRJ-1"));
    f.open(QStringLiteral("PRJ-2")); // the user clicked another card

    oldIssue->release();
    oldComments->release();
    await(std::move(first));
    QCOMPARE(f.viewModel.issue()->key(), QStringLiteral("PRJ-2"));
    QCOMPARE(f.viewModel.commentThread()->comments().size(), 1);
    QCOMPARE(f.viewModel.commentThread()->comments().first().id, QStringLiteral("2"));
    QVERIFY(!f.viewModel.isLoadingIssue());

    // A late failure of the old issue does not mark the new one failed.
    Fixture g;
    const GatePtr failing = makeGate();
    g.issues.fetchHolds.append({failing, QStringLiteral("Timed out")});
    auto stale = g.viewModel.loadIssue(QStringLiteral("PRJ-1"));
    const GatePtr newIssue = makeGate();
    g.issues.fetchHolds.append({newIssue, {}});
    auto current = g.viewModel.loadIssue(QStringLiteral("PRJ-2"));
    failing->release();
    await(std::move(stale));
    QCOMPARE(g.viewModel.error(), std::nullopt);
    QVERIFY(g.viewModel.isLoadingIssue()); // the new load still runs
    newIssue->release();
    await(std::move(current));
    QCOMPARE(g.viewModel.issue()->key(), QStringLiteral("PRJ-2"));

    // A save on the old issue that ends after the switch reports the old
    // issue to the owner and leaves the new one on screen.
    Fixture h;
    h.open(QStringLiteral("PRJ-1"));
    h.viewModel.startEditing(Field::Summary);
    h.viewModel.fieldEdits()->setDraftSummary(QStringLiteral("Renamed"));
    const GatePtr update = makeGate();
    h.issues.updateHolds.append({update, {}});
    auto save = h.viewModel.fieldEdits()->saveSummary();
    h.open(QStringLiteral("PRJ-2"));
    h.issues.issues[QStringLiteral("PRJ-1")].mutableFields().summary = QStringLiteral("Renamed");
    update->release();
    await(std::move(save));
    QCOMPARE(h.viewModel.issue()->key(), QStringLiteral("PRJ-2"));
    QCOMPARE(h.updated.size(), 1);
    QCOMPARE(h.updated.first().key(), QStringLiteral("PRJ-1"));
    QCOMPARE(h.updated.first().fields().summary, QStringLiteral("Renamed"));
}

void tst_IssueDetailViewModel::addComment()
{
    Fixture f;
    QVERIFY(!await(f.viewModel.commentThread()->addComment(ADFDocument::fromPlainText(QStringLiteral("x")))));
    QVERIFY(f.comments.addCalls.isEmpty());

    f.open(QStringLiteral("PRJ-1"));
    f.comments.addHolds.append({{}, QStringLiteral("Offline")});
    QVERIFY(!await(f.viewModel.commentThread()->addComment(ADFDocument::fromPlainText(QStringLiteral("Hello")))));
    QCOMPARE(f.viewModel.error(), std::optional<QString>(QStringLiteral("Failed to add comment: Offline")));
    QCOMPARE(f.viewModel.commentThread()->comments().size(), 1);

    QVERIFY(await(f.viewModel.commentThread()->addComment(ADFDocument::fromPlainText(QStringLiteral("Hello")))));
    QCOMPARE(f.viewModel.error(), std::nullopt);
    QCOMPARE(f.viewModel.commentThread()->comments().size(), 2);
    QCOMPARE(f.viewModel.commentThread()->comments().last().body->plainText(), QStringLiteral("Hello"));
    QCOMPARE(eventNames(f.analytics), (QStringList{QStringLiteral("issue_opened"), QStringLiteral("comment_added")}));

    // A post that ends after the user moved on is not added to the new issue.
    const GatePtr gate = makeGate();
    f.comments.addHolds.append({gate, {}});
    auto post = f.viewModel.commentThread()->addComment(ADFDocument::fromPlainText(QStringLiteral("Late")));
    f.open(QStringLiteral("PRJ-2"));
    gate->release();
    QVERIFY(await(std::move(post)));
    QCOMPARE(f.comments.addCalls.last(), QStringLiteral("PRJ-1 Late"));
    QCOMPARE(f.viewModel.commentThread()->comments().size(), 1);
    QCOMPARE(f.viewModel.commentThread()->comments().first().id, QStringLiteral("2"));
}

void tst_IssueDetailViewModel::unconfirmedCommentIsLookedFor_data()
{
    QTest::addColumn<int>("situation"); // 0 stored, 1 lost, 2 comments unreadable
    QTest::addColumn<bool>("added");
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("message");
    // Found posted: nothing failed, so the panel holds no error (the
    // composer says it in passing).
    QTest::newRow("stored") << 0 << true << 2 << QString();
    QTest::newRow("lost") << 1 << false << 1
                          << "The server did not confirm the comment and it is not among the comments Tavolin re-read, "
                             "so it is still here to send again.";
    QTest::newRow("unreadable") << 2 << false << 1
                                << "The server did not confirm the comment and Tavolin could not re-read the comments, "
                                   "so check them before you send it again.";
}

// A post the server did not confirm is never sent again on a guess: the
// comments are read again, and they say whether the draft has gone out.
void tst_IssueDetailViewModel::unconfirmedCommentIsLookedFor()
{
    QFETCH(int, situation);
    QFETCH(bool, added);
    QFETCH(int, shown);
    QFETCH(QString, message);
    Fixture f;
    f.open(QStringLiteral("PRJ-1"));
    QCOMPARE(f.viewModel.commentThread()->comments().size(), 1);
    f.comments.nextPost = situation == 1 ? DetailCommentService::Unconfirmed::Lost : DetailCommentService::Unconfirmed::Stored;
    if (situation == 2)
        f.comments.fetchHolds.append({{}, QStringLiteral("Offline")});
    const int fetchesBefore = int(f.comments.fetchCalls.size());

    QCOMPARE(await(f.viewModel.commentThread()->addComment(ADFDocument::fromPlainText(QStringLiteral("Hello")))), added);
    QCOMPARE(f.comments.addCalls.size(), 1);
    QCOMPARE(f.comments.fetchCalls.size(), fetchesBefore + 1);
    QCOMPARE(f.viewModel.commentThread()->comments().size(), shown);
    QCOMPARE(f.viewModel.error(), message.isEmpty() ? std::nullopt : std::optional<QString>(message));
    QCOMPARE(eventNames(f.analytics).contains(QStringLiteral("comment_added")), added);
}

void tst_IssueDetailViewModel::startEditingFillsDraftsAndCachesLists()
{
    Fixture f;
    f.viewModel.startEditing(Field::Summary); // no issue: nothing
    QCOMPARE(f.viewModel.fieldEdits()->editingField(), std::nullopt);

    JiraIssue issue = makeDetailIssue(QStringLiteral("PRJ-1"), QStringLiteral("First"));
    issue.mutableFields().labels = QList<QString>{QStringLiteral("b"), QStringLiteral("a")};
    JiraFixVersion v1, v2;
    v1.id = QStringLiteral("20");
    v2.id = QStringLiteral("10");
    issue.mutableFields().fixVersions = QList<JiraFixVersion>{v1, v2};
    issue.mutableFields().storyPoints = 8.0;
    issue.mutableFields().duedate = QStringLiteral("2024-03-05");
    f.issues.issues.insert(issue.key(), issue);
    f.open(QStringLiteral("PRJ-1"));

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
    f.projects.versions = {version};
    f.projects.priorities = {JiraPriority{QStringLiteral("1"), QStringLiteral("High")}};
    JiraIssueType task{QStringLiteral("10001"), QStringLiteral("Task")};
    JiraIssueType subtask{QStringLiteral("10002"), QStringLiteral("Sub-task")};
    subtask.subtask = true;
    f.projects.issueTypes = {task, subtask};
    for (Field field : {Field::Assignee, Field::FixVersions, Field::Priority, Field::IssueType})
        f.viewModel.startEditing(field);
    QTRY_VERIFY(!f.viewModel.isLoadingIssueTypes() && !f.viewModel.isLoadingPriorities()
                && !f.viewModel.isLoadingVersions() && !f.viewModel.isLoadingAssignableUsers());
    QCOMPARE(f.viewModel.fieldEdits()->selectedVersionIds(), (QStringList{QStringLiteral("20"), QStringLiteral("10")}));
    QCOMPARE(f.viewModel.assignableUsers().size(), 1);
    QCOMPARE(f.viewModel.availableIssueTypes(), QList<JiraIssueType>{task});
    f.open(QStringLiteral("PRJ-2"));
    for (Field field : {Field::Assignee, Field::FixVersions, Field::Priority, Field::IssueType})
        f.viewModel.startEditing(field);
    QCOMPARE(f.users.assignableCalls.size(), 1);
    QCOMPARE(f.projects.versionCalls, 1);
    QCOMPARE(f.projects.priorityCalls, 1);
    QCOMPARE(f.projects.projectCalls, 1);
    await(f.viewModel.refreshVersions()); // reloads even when filled
    QCOMPARE(f.projects.versionCalls, 2);

    // A failed or empty load leaves the list empty, so the next start tries again.
    Fixture g;
    g.open(QStringLiteral("PRJ-1"));
    g.projects.listHolds.append({{}, QStringLiteral("Forbidden")});
    g.viewModel.startEditing(Field::Priority);
    QTRY_VERIFY(!g.viewModel.isLoadingPriorities());
    g.viewModel.startEditing(Field::Priority);
    QTRY_VERIFY(!g.viewModel.isLoadingPriorities());
    QCOMPARE(g.projects.priorityCalls, 2);

    // The status editor empties and reloads its transitions every time.
    g.issues.transitionReplies.append({{makeTransition(QStringLiteral("11"), QStringLiteral("4"))}, {}, {}});
    g.viewModel.startEditing(Field::Status);
    QTRY_COMPARE(g.viewModel.availableTransitions().size(), 1);
    const GatePtr gate = makeGate();
    g.issues.transitionReplies.append({{}, QStringLiteral("Nope"), gate});
    g.viewModel.startEditing(Field::Status);
    QVERIFY(g.viewModel.availableTransitions().isEmpty());
    QVERIFY(g.viewModel.isLoadingTransitions());
    gate->release();
    QTRY_VERIFY(!g.viewModel.isLoadingTransitions());
    QCOMPARE(g.viewModel.fieldEdits()->saveError(), std::nullopt);
}

// The type picker offers what the open issue may change to: its project's
// sub-task types for a sub-task, its standard types otherwise. A list read for
// another project or kind is read again; a reply that arrives after the panel
// moved to another project is not shown.
void tst_IssueDetailViewModel::issueTypesFollowTheIssuesProjectAndKind()
{
    Fixture f;
    JiraIssueType task{QStringLiteral("10001"), QStringLiteral("Task")};
    JiraIssueType bug{QStringLiteral("10004"), QStringLiteral("Bug")};
    JiraIssueType subtask{QStringLiteral("10002"), QStringLiteral("Sub-task")};
    subtask.subtask = true;
    JiraIssueType otherTask{QStringLiteral("20001"), QStringLiteral("Chore")};
    const auto addIssue = [&](const QString &key, const JiraIssueType &type, const QString &project) {
        JiraIssue issue = makeDetailIssue(key);
        issue.mutableFields().issuetype = type;
        issue.mutableFields().project->key = project;
        f.issues.issues.insert(key, issue);
    };
    addIssue(QStringLiteral("PRJ-1"), task, QStringLiteral("PRJ"));
    addIssue(QStringLiteral("PRJ-2"), bug, QStringLiteral("PRJ"));
    addIssue(QStringLiteral("PRJ-3"), subtask, QStringLiteral("PRJ"));
    addIssue(QStringLiteral("OTH-1"), otherTask, QStringLiteral("OTH"));
    f.projects.issueTypes = {task, subtask, bug};

    const auto typesFor = [&](const QString &key) {
        f.open(key);
        f.viewModel.startEditing(Field::IssueType);
        QTest::qWaitFor([&] { return !f.viewModel.isLoadingIssueTypes(); });
        return f.viewModel.availableIssueTypes();
    };
    QCOMPARE(typesFor(QStringLiteral("PRJ-1")), (QList<JiraIssueType>{task, bug}));
    QCOMPARE(typesFor(QStringLiteral("PRJ-3")), QList<JiraIssueType>{subtask});
    QCOMPARE(f.projects.projectCalls, 2);
    QCOMPARE(typesFor(QStringLiteral("PRJ-1")), (QList<JiraIssueType>{task, bug}));
    QCOMPARE(typesFor(QStringLiteral("PRJ-2")), (QList<JiraIssueType>{task, bug})); // same project and kind
    QCOMPARE(f.projects.projectCalls, 3);
    f.projects.issueTypes = {otherTask};
    QCOMPARE(typesFor(QStringLiteral("OTH-1")), QList<JiraIssueType>{otherTask});
    QCOMPARE(f.projects.projectCalls, 4);

    // PRJ's reply comes only after the panel moved on to OTH-1.
    f.projects.issueTypes = {task, subtask, bug};
    const GatePtr gate = makeGate();
    f.projects.listHolds.append({gate, {}});
    f.open(QStringLiteral("PRJ-3"));
    f.viewModel.startEditing(Field::IssueType);
    QVERIFY(f.viewModel.availableIssueTypes().isEmpty()); // not OTH's types while PRJ's load
    f.open(QStringLiteral("OTH-1"));
    gate->release();
    QTRY_VERIFY(!f.viewModel.isLoadingIssueTypes());
    QVERIFY(f.viewModel.availableIssueTypes().isEmpty());
    f.projects.issueTypes = {otherTask};
    QCOMPARE(typesFor(QStringLiteral("OTH-1")), QList<JiraIssueType>{otherTask});
}

// The assignee and fix-version pickers offer the lists of the open issue's
// project: an issue of another project reads its own, and a reply for the
// project left behind neither fills nor fails the lists shown.
void tst_IssueDetailViewModel::optionListsFollowTheIssuesProject()
{
    Fixture f;
    JiraIssue other = makeDetailIssue(QStringLiteral("OTH-1"));
    other.mutableFields().project->key = QStringLiteral("OTH");
    f.issues.issues.insert(QStringLiteral("OTH-1"), other);
    const JiraUser ann{QStringLiteral("u1"), QStringLiteral("Ann")};
    const JiraUser bob{QStringLiteral("u2"), QStringLiteral("Bob")};
    JiraFixVersion first;
    first.id = QStringLiteral("10");
    JiraFixVersion second;
    second.id = QStringLiteral("20");
    const auto editLists = [&f] {
        for (Field field : {Field::Assignee, Field::FixVersions})
            f.viewModel.startEditing(field);
        QTRY_VERIFY(!f.viewModel.isLoadingAssignableUsers() && !f.viewModel.isLoadingVersions());
    };

    f.users.assignableReplies.standing.value = {ann};
    f.projects.versions = {first};
    f.open(QStringLiteral("PRJ-1"));
    editLists();
    f.users.assignableReplies.standing.value = {bob};
    f.projects.versions = {second};
    f.open(QStringLiteral("OTH-1"));
    QVERIFY(f.viewModel.assignableUsers().isEmpty());
    QVERIFY(f.viewModel.availableVersions().isEmpty());
    editLists();
    QCOMPARE(f.viewModel.assignableUsers(), QList<JiraUser>{bob});
    QCOMPARE(f.viewModel.availableVersions(), QList<JiraFixVersion>{second});
    QCOMPARE(f.users.assignableCalls, (QStringList{QStringLiteral("PRJ"), QStringLiteral("OTH")}));
    QCOMPARE(f.projects.versionCalls, 2);

    // PRJ's users fail only after the panel moved on to OTH-1.
    f.open(QStringLiteral("PRJ-1"));
    const GatePtr gate = makeGate();
    f.users.assignableReplies.queued.append({{}, QStringLiteral("Forbidden"), gate});
    auto late = f.viewModel.loadAssignableUsers();
    QVERIFY(f.viewModel.isLoadingAssignableUsers());
    f.open(QStringLiteral("OTH-1"));
    QVERIFY(!f.viewModel.isLoadingAssignableUsers());
    gate->release();
    await(std::move(late));
    QVERIFY(!f.viewModel.assignableUsersFailed());
    QVERIFY(!f.viewModel.isLoadingAssignableUsers());
}

void tst_IssueDetailViewModel::saveSendsOneField_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("event");

    QTest::newRow("summary, untrimmed") << "summary" << R"({"fields":{"summary":"  New title "}})" << "summary";
    QTest::newRow("description") << "description"
                                 << R"({"fields":{"description":{"content":[{"content":[{"text":"Body","type":"text"}],"type":"paragraph"}],"type":"doc","version":1}}})"
                                 << "description";
    QTest::newRow("description cleared") << "description-null" << R"({"fields":{"description":null}})" << "description";
    QTest::newRow("labels") << "labels" << R"({"fields":{"labels":["b","a"]}})" << "labels";
    QTest::newRow("labels emptied") << "labels-empty" << R"({"fields":{"labels":[]}})" << "labels";
    QTest::newRow("due date") << "duedate" << R"({"fields":{"duedate":"2024-07-01"}})" << "duedate";
    QTest::newRow("due date cleared") << "duedate-null" << R"({"fields":{"duedate":null}})" << "duedate";
    QTest::newRow("assignee") << "assignee" << R"({"fields":{"assignee":{"accountId":"acc-1"}}})" << "assignee";
    QTest::newRow("assignee removed") << "assignee-null" << R"({"fields":{"assignee":null}})" << "assignee";
    QTest::newRow("priority") << "priority" << R"({"fields":{"priority":{"id":"2"}}})" << "priority";
    QTest::newRow("issue type") << "issuetype" << R"({"fields":{"issuetype":{"id":"10004"}}})" << "issuetype";
    QTest::newRow("fix versions in choice order") << "fixVersions"
                                                  << R"({"fields":{"fixVersions":[{"id":"30"},{"id":"10"},{"id":"20"}]}})"
                                                  << "fixVersions";
    QTest::newRow("fix versions none") << "fixVersions-empty" << R"({"fields":{"fixVersions":[]}})" << "fixVersions";
    QTest::newRow("story points") << "storyPoints" << R"({"fields":{"customfield_10016":3.5}})" << "customfield_10016";
    QTest::newRow("story points cleared") << "storyPoints-blank" << R"({"fields":{"customfield_10016":null}})"
                                          << "customfield_10016";
}

void tst_IssueDetailViewModel::saveSendsOneField()
{
    QFETCH(QString, field);
    QFETCH(QString, body);
    QFETCH(QString, event);

    Fixture f;
    f.open(QStringLiteral("PRJ-1"));
    IssueDetailViewModel &vm = f.viewModel;
    QCoro::Task<void> task;
    if (field == QLatin1String("summary")) {
        vm.startEditing(Field::Summary);
        vm.fieldEdits()->setDraftSummary(QStringLiteral("  New title "));
        task = vm.fieldEdits()->saveSummary();
    } else if (field == QLatin1String("description")) {
        vm.startEditing(Field::Description);
        vm.fieldEdits()->setDraftDescription(ADFDocument::fromPlainText(QStringLiteral("Body")));
        task = vm.fieldEdits()->saveDescription();
    } else if (field == QLatin1String("description-null")) {
        vm.startEditing(Field::Description);
        task = vm.fieldEdits()->saveDescription();
    } else if (field == QLatin1String("labels")) {
        vm.startEditing(Field::Labels);
        vm.fieldEdits()->setDraftLabels({QStringLiteral("b"), QStringLiteral("a")});
        task = vm.fieldEdits()->saveLabels();
    } else if (field == QLatin1String("labels-empty")) {
        vm.startEditing(Field::Labels);
        task = vm.fieldEdits()->saveLabels();
    } else if (field == QLatin1String("duedate")) {
        vm.startEditing(Field::DueDate);
        vm.fieldEdits()->setDraftHasDueDate(true);
        vm.fieldEdits()->setDraftDueDate(QDate(2024, 7, 1));
        task = vm.fieldEdits()->saveDueDate();
    } else if (field == QLatin1String("duedate-null")) {
        vm.startEditing(Field::DueDate);
        vm.fieldEdits()->setDraftDueDate(QDate(2024, 7, 1));
        vm.fieldEdits()->setDraftHasDueDate(false);
        task = vm.fieldEdits()->saveDueDate();
    } else if (field == QLatin1String("assignee")) {
        task = vm.fieldEdits()->saveField(QStringLiteral("assignee"),
                            AnyCodableValue::object({{QStringLiteral("accountId"), "acc-1"}}));
    } else if (field == QLatin1String("assignee-null")) {
        task = vm.fieldEdits()->saveField(QStringLiteral("assignee"), AnyCodableValue(nullptr));
    } else if (field == QLatin1String("priority")) {
        task = vm.fieldEdits()->saveField(QStringLiteral("priority"), AnyCodableValue::object({{QStringLiteral("id"), "2"}}));
    } else if (field == QLatin1String("issuetype")) {
        task = vm.fieldEdits()->changeIssueType(JiraIssueType{QStringLiteral("10004"), QStringLiteral("Bug")});
    } else if (field == QLatin1String("fixVersions")) {
        vm.startEditing(Field::FixVersions);
        vm.fieldEdits()->setSelectedVersionIds({QStringLiteral("30"), QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("10")});
        task = vm.fieldEdits()->saveFixVersions();
    } else if (field == QLatin1String("fixVersions-empty")) {
        vm.startEditing(Field::FixVersions);
        task = vm.fieldEdits()->saveFixVersions();
    } else if (field == QLatin1String("storyPoints")) {
        vm.startEditing(Field::StoryPoints);
        vm.fieldEdits()->setDraftStoryPoints(QStringLiteral("3.5"));
        task = vm.fieldEdits()->saveStoryPoints();
    } else if (field == QLatin1String("storyPoints-blank")) {
        vm.startEditing(Field::StoryPoints);
        vm.fieldEdits()->setDraftStoryPoints(QStringLiteral("   "));
        task = vm.fieldEdits()->saveStoryPoints();
    }
    await(std::move(task));

    QCOMPARE(f.issues.updateBodies, QStringList{QStringLiteral("PRJ-1 ") + body});
    QCOMPARE(eventNames(f.analytics).last(), QStringLiteral("field_edited field=") + event);
    QCOMPARE(vm.fieldEdits()->editingField(), std::nullopt);
    QCOMPARE(vm.fieldEdits()->saveError(), std::nullopt);
    QVERIFY(!vm.fieldEdits()->isSaving());
    QCOMPARE(f.issues.fetchCalls.size(), 2); // fetched again after the save
    QCOMPARE(f.updated.size(), 1);
}

void tst_IssueDetailViewModel::unreadableDescriptionIsNeverSavedUntouched_data()
{
    QTest::addColumn<QString>("found"); // the text found in the description Jira sent
    QTest::addColumn<QString>("draft"); // null: saved as the editor started
    QTest::addColumn<QString>("body"); // null: nothing sent
    QTest::newRow("no text, untouched") << "" << QString() << QString();
    QTest::newRow("its text, untouched") << "Steps\nmore" << QString() << QString();
    QTest::newRow("its text, changed") << "Steps" << "Steps, typed"
                                       << R"({"fields":{"description":{"content":[{"content":[{"text":"Steps, typed","type":"text"}],"type":"paragraph"}],"type":"doc","version":1}}})";
    QTest::newRow("no text, written") << "" << "New" << R"({"fields":{"description":{"content":[{"content":[{"text":"New","type":"text"}],"type":"paragraph"}],"type":"doc","version":1}}})";
}

void tst_IssueDetailViewModel::unreadableDescriptionIsNeverSavedUntouched()
{
    QFETCH(QString, found);
    QFETCH(QString, draft);
    QFETCH(QString, body);

    Fixture f;
    f.issues.issues[QStringLiteral("PRJ-1")].mutableFields().unreadableDescription = found;
    f.open(QStringLiteral("PRJ-1"));
    IssueDetailViewModel &vm = f.viewModel;
    QVERIFY(vm.issueData().descriptionUnreadable);
    QCOMPARE(vm.issueData().descriptionText, found);

    // Editing starts from the text found, never from nothing.
    vm.startEditing(Field::Description);
    QCOMPARE(vm.fieldEdits()->draftDescriptionText(), found);
    if (!draft.isNull())
        vm.fieldEdits()->setDraftDescriptionText(draft);
    await(vm.fieldEdits()->saveDescription());

    QCOMPARE(f.issues.updateBodies, body.isNull() ? QStringList() : QStringList{QStringLiteral("PRJ-1 ") + body});
    QCOMPARE(vm.fieldEdits()->editingField(), std::nullopt);
    QCOMPARE(vm.fieldEdits()->saveError(), std::nullopt);
    QVERIFY(!vm.fieldEdits()->isSaving());
}

void tst_IssueDetailViewModel::validationMessages_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("draft");
    QTest::addColumn<QString>("message");
    QTest::newRow("summary of spaces") << "summary" << " \n\t " << "Summary cannot be empty";
    QTest::newRow("story points text") << "storyPoints" << "abc" << "Invalid number";
}

void tst_IssueDetailViewModel::validationMessages()
{
    QFETCH(QString, field);
    QFETCH(QString, draft);
    QFETCH(QString, message);
    Fixture f;
    f.open(QStringLiteral("PRJ-1"));
    QSignalSpy savingSpy(f.viewModel.fieldEdits(), &IssueFieldEdits::isSavingChanged);
    if (field == QLatin1String("summary")) {
        f.viewModel.startEditing(Field::Summary);
        f.viewModel.fieldEdits()->setDraftSummary(draft);
        await(f.viewModel.fieldEdits()->saveSummary());
    } else {
        f.viewModel.startEditing(Field::StoryPoints);
        f.viewModel.fieldEdits()->setDraftStoryPoints(draft);
        await(f.viewModel.fieldEdits()->saveStoryPoints());
    }
    QCOMPARE(f.viewModel.fieldEdits()->saveError(), std::optional<QString>(message));
    QVERIFY(f.viewModel.fieldEdits()->editingField().has_value());
    QVERIFY(f.issues.updateBodies.isEmpty());
    QCOMPARE(savingSpy.count(), 0);

    // Without an open issue a valid save sends nothing and says nothing.
    Fixture g;
    await(g.viewModel.fieldEdits()->saveField(QStringLiteral("summary"), AnyCodableValue("x")));
    await(g.viewModel.fieldEdits()->saveLabels());
    QVERIFY(g.issues.updateBodies.isEmpty());
    QCOMPARE(g.viewModel.fieldEdits()->saveError(), std::nullopt);
}

void tst_IssueDetailViewModel::storyPoints_data()
{
    QTest::addColumn<QString>("draft");
    QTest::addColumn<QString>("sent"); // the JSON value, or empty when refused

    QTest::newRow("decimal") << "3.5" << "3.5";
    QTest::newRow("exponent") << "1e1" << "10";
    QTest::newRow("plus sign") << "+3" << "3";
    QTest::newRow("negative") << "-0.25" << "-0.25";
    QTest::newRow("decimal comma") << "3,5" << "";
    QTest::newRow("leading space") << " 3" << "";
    QTest::newRow("trailing space") << "3 " << "";
    QTest::newRow("letters") << "abc" << "";
    QTest::newRow("infinity") << "inf" << "";
    QTest::newRow("not a number") << "nan" << "";
    QTest::newRow("overflow") << "1e999" << "";
    QTest::newRow("grouping") << "1,000" << "";
}

void tst_IssueDetailViewModel::storyPoints()
{
    QFETCH(QString, draft);
    QFETCH(QString, sent);
    Fixture f;
    f.open(QStringLiteral("PRJ-1"));
    f.viewModel.startEditing(Field::StoryPoints);
    f.viewModel.fieldEdits()->setDraftStoryPoints(draft);
    await(f.viewModel.fieldEdits()->saveStoryPoints());
    if (sent.isEmpty()) {
        QCOMPARE(f.viewModel.fieldEdits()->saveError(), std::optional<QString>(QStringLiteral("Invalid number")));
        QVERIFY(f.issues.updateBodies.isEmpty());
    } else {
        QCOMPARE(f.issues.updateBodies,
                 QStringList{QStringLiteral(R"(PRJ-1 {"fields":{"customfield_10016":%1}})").arg(sent)});
    }

    // The draft text of stored values.
    QCOMPARE(IssueFieldValues::storyPointsDraft(std::nullopt), QString());
    QCOMPARE(IssueFieldValues::storyPointsDraft(8.0), QStringLiteral("8"));
    QCOMPARE(IssueFieldValues::storyPointsDraft(-2.0), QStringLiteral("-2"));
    QCOMPARE(IssueFieldValues::storyPointsDraft(0.1), QStringLiteral("0.1"));
}

void tst_IssueDetailViewModel::storyPointsReadBackFromTheSiteField()
{
    // Real sites send story points only under their custom field: a saved
    // value shows in the panel and fills the draft.
    Fixture f;
    f.issues.issues[QStringLiteral("PRJ-1")].mutableFields().additionalFields.insert(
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
    sprintField.id = QStringLiteral("customfield_10020");
    sprintField.name = QStringLiteral("Sprint");
    sprintField.custom = true;
    JiraField::FieldSchema schema;
    schema.type = QStringLiteral("array");
    schema.items = QStringLiteral("json");
    schema.custom = QString::fromLatin1(SprintField::sprintFieldType);
    sprintField.schema = schema;
    const auto sprintRecord = [](qint64 id, const char *name, const char *state) {
        return AnyCodableValue::object({{QStringLiteral("id"), AnyCodableValue(id)},
                                        {QStringLiteral("name"), AnyCodableValue(QString::fromLatin1(name))},
                                        {QStringLiteral("state"), AnyCodableValue(QString::fromLatin1(state))},
                                        {QStringLiteral("boardId"), AnyCodableValue(qint64(2))},
                                        {QStringLiteral("goal"), AnyCodableValue(QString())}});
    };
    JiraSprint onBoard;
    onBoard.id = 15;
    onBoard.name = QStringLiteral("Board's sprint");
    onBoard.state = QStringLiteral("active");
    JiraIssue boardCopy = makeDetailIssue(QStringLiteral("PRJ-1"));
    boardCopy.mutableFields().sprint = onBoard;

    Fixture f;
    QList<JiraField> definitions{storyPointsField()};
    f.viewModel.setStoryPointsSources({}, [&definitions] { return definitions; });
    f.viewModel.setBoardIssueSource([&boardCopy](const QString &key) {
        return key == boardCopy.key() ? std::optional<JiraIssue>(boardCopy) : std::nullopt;
    });
    f.issues.issues[QStringLiteral("PRJ-1")].mutableFields().additionalFields.insert(
        QStringLiteral("customfield_10020"),
        AnyCodableValue::array({sprintRecord(14, "ORB Sprint 14", "closed"), sprintRecord(15, "ORB Sprint 15", "active")}));
    f.open(QStringLiteral("PRJ-1"));
    // The sprint field is not known yet: the board's copy tells.
    QCOMPARE(f.viewModel.issueData().sprintName, QStringLiteral("Board's sprint"));

    // Once the field definitions are known, the issue's own field does.
    definitions.append(sprintField);
    QSignalSpy changed(&f.viewModel, &IssueDetailViewModel::issueChanged);
    f.viewModel.storyPointsSourcesChanged();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(f.viewModel.issueData().sprintName, QStringLiteral("ORB Sprint 15"));

    // Taken out of its sprint on the site: no sprint row, whatever the board's
    // older copy says.
    f.issues.issues[QStringLiteral("PRJ-1")].mutableFields().additionalFields.remove(QStringLiteral("customfield_10020"));
    await(f.viewModel.reload());
    QVERIFY(!f.viewModel.issueData().hasSprint);

    // Only closed sprints: none open.
    f.issues.issues[QStringLiteral("PRJ-1")].mutableFields().additionalFields.insert(
        QStringLiteral("customfield_10020"), AnyCodableValue::array({sprintRecord(14, "ORB Sprint 14", "closed")}));
    await(f.viewModel.reload());
    QVERIFY(!f.viewModel.issueData().hasSprint);
}

void tst_IssueDetailViewModel::failedSaveKeepsEditModeAndReportsRefetchedIssue()
{
    Fixture f;
    f.open(QStringLiteral("PRJ-1"));
    f.viewModel.startEditing(Field::Summary);
    f.viewModel.fieldEdits()->setDraftSummary(QStringLiteral("Renamed"));
    f.issues.updateHolds.append({{}, QStringLiteral("Field 'summary' cannot be set.")});
    await(f.viewModel.fieldEdits()->saveSummary());
    QCOMPARE(f.viewModel.fieldEdits()->saveError(),
             std::optional<QString>(QStringLiteral("Failed to save: Field 'summary' cannot be set.")));
    QCOMPARE(f.viewModel.fieldEdits()->editingField(), std::optional<Field>(Field::Summary));
    QCOMPARE(f.viewModel.fieldEdits()->draftSummary(), QStringLiteral("Renamed"));
    QCOMPARE(f.issues.fetchCalls.size(), 1);
    QVERIFY(f.updated.isEmpty());
    QCOMPARE(f.analytics.events.size(), 1);

    // The save succeeds but the re-fetch fails: the owner gets the issue as shown.
    f.issues.fetchHolds.append({{}, QStringLiteral("Gone")});
    await(f.viewModel.fieldEdits()->saveSummary());
    QCOMPARE(f.viewModel.fieldEdits()->editingField(), std::nullopt);
    QCOMPARE(f.updated.size(), 1);
    QCOMPARE(f.updated.first().fields().summary, QStringLiteral("First"));
    QCOMPARE(f.viewModel.error(), std::optional<QString>(QStringLiteral("Gone")));

    // No story-points field on the site: a message, nothing sent.
    Fixture g;
    g.viewModel.setStoryPointsSources({}, [] { return QList<JiraField>(); });
    g.open(QStringLiteral("PRJ-1"));
    g.viewModel.startEditing(Field::StoryPoints);
    g.viewModel.fieldEdits()->setDraftStoryPoints(QStringLiteral("5"));
    await(g.viewModel.fieldEdits()->saveStoryPoints());
    QVERIFY(g.issues.updateBodies.isEmpty());
    QVERIFY(g.viewModel.fieldEdits()->saveError().has_value());
}

void tst_IssueDetailViewModel::draftsStayWithTheirIssueAndField()
{
    Fixture f;
    f.open(QStringLiteral("PRJ-1"));
    f.viewModel.startEditing(Field::Description);
    f.viewModel.fieldEdits()->setDraftDescriptionText(QStringLiteral("Steps to reproduce"));
    // A double click on the summary while the description is changed.
    f.viewModel.startEditing(Field::Summary);
    QCOMPARE(f.viewModel.fieldEdits()->editingField(), std::optional<Field>(Field::Summary));
    QCOMPARE(f.viewModel.fieldEdits()->keptDraftFields(), QStringList{QStringLiteral("description")});
    f.viewModel.fieldEdits()->setDraftSummary(QStringLiteral("Renamed"));
    f.viewModel.startEditing(Field::Description);
    QCOMPARE(f.viewModel.fieldEdits()->draftDescriptionText(), QStringLiteral("Steps to reproduce"));
    QCOMPARE(f.viewModel.fieldEdits()->keptDraftFields(), QStringList{QStringLiteral("summary")});
    f.viewModel.startEditing(Field::Summary);
    QCOMPARE(f.viewModel.fieldEdits()->draftSummary(), QStringLiteral("Renamed"));

    // Every field with a draft keeps it; an unchanged one keeps nothing.
    struct Case
    {
        Field field;
        std::function<void()> change;
        std::function<bool()> changed;
    };
    const QList<Case> cases{
        {Field::Labels,
         [&] {
             f.viewModel.fieldEdits()->setDraftLabels({QStringLiteral("ui")});
             f.viewModel.fieldEdits()->setDraftLabelInput(QStringLiteral("half"));
         },
         [&] { return f.viewModel.fieldEdits()->draftLabels() == QStringList{QStringLiteral("ui")}
                      && f.viewModel.fieldEdits()->draftLabelInput() == QStringLiteral("half"); }},
        {Field::FixVersions, [&] { f.viewModel.fieldEdits()->setSelectedVersionIds({QStringLiteral("10")}); },
         [&] { return f.viewModel.fieldEdits()->selectedVersionIds() == QStringList{QStringLiteral("10")}; }},
        {Field::StoryPoints, [&] { f.viewModel.fieldEdits()->setDraftStoryPoints(QStringLiteral("5")); },
         [&] { return f.viewModel.fieldEdits()->draftStoryPoints() == QStringLiteral("5"); }},
        {Field::DueDate,
         [&] {
             f.viewModel.fieldEdits()->setDraftHasDueDate(true);
             f.viewModel.fieldEdits()->setDraftDueDate(QDate(2024, 7, 1));
         },
         [&] { return f.viewModel.fieldEdits()->draftHasDueDate() && f.viewModel.fieldEdits()->draftDueDate() == QDate(2024, 7, 1); }},
    };
    for (const Case &c : cases) {
        const QString name = IssueFieldEdits::editingFieldName(c.field);
        f.viewModel.startEditing(c.field);
        QVERIFY2(!c.changed(), qPrintable(name));
        f.viewModel.startEditing(Field::Priority); // unchanged: nothing kept
        QVERIFY2(!f.viewModel.fieldEdits()->keptDraftFields().contains(name), qPrintable(name));
        f.viewModel.startEditing(c.field);
        c.change();
        f.viewModel.startEditing(Field::Priority);
        QVERIFY2(f.viewModel.fieldEdits()->keptDraftFields().contains(name), qPrintable(name));
        f.viewModel.startEditing(c.field);
        QVERIFY2(c.changed(), qPrintable(name));
        // Cancel throws the draft away.
        f.viewModel.fieldEdits()->setEditingField(std::nullopt);
        f.viewModel.startEditing(c.field);
        QVERIFY2(!c.changed(), qPrintable(name));
    }

    // Another issue shows none of them; coming back, the summary (in edit
    // mode when the user left) opens again with its draft, and the
    // description's draft waits for its editor.
    f.viewModel.startEditing(Field::Description);
    QCOMPARE(f.viewModel.fieldEdits()->draftDescriptionText(), QStringLiteral("Steps to reproduce"));
    f.viewModel.startEditing(Field::Summary);
    QCOMPARE(f.viewModel.fieldEdits()->draftSummary(), QStringLiteral("Renamed"));
    f.open(QStringLiteral("PRJ-2"));
    QCOMPARE(f.viewModel.fieldEdits()->editingField(), std::nullopt);
    QVERIFY(f.viewModel.fieldEdits()->keptDraftFields().isEmpty());
    f.viewModel.startEditing(Field::Summary);
    QCOMPARE(f.viewModel.fieldEdits()->draftSummary(), QStringLiteral("Second"));
    f.viewModel.fieldEdits()->setEditingField(std::nullopt);
    f.open(QStringLiteral("PRJ-1"));
    QCOMPARE(f.viewModel.fieldEdits()->editingField(), std::optional<Field>(Field::Summary));
    QCOMPARE(f.viewModel.fieldEdits()->draftSummary(), QStringLiteral("Renamed"));
    QCOMPARE(f.viewModel.fieldEdits()->keptDraftFields(), QStringList{QStringLiteral("description")});

    // Saving the summary leaves the description editor the user went on to
    // open while the save ran, and forgets the saved draft.
    const GatePtr update = makeGate();
    f.issues.updateHolds.append({update, {}});
    auto save = f.viewModel.fieldEdits()->saveSummary();
    f.viewModel.startEditing(Field::Description);
    QCOMPARE(f.viewModel.fieldEdits()->keptDraftFields(), QStringList{QStringLiteral("summary")});
    f.issues.issues[QStringLiteral("PRJ-1")].mutableFields().summary = QStringLiteral("Renamed");
    update->release();
    await(std::move(save));
    QCOMPARE(f.viewModel.fieldEdits()->editingField(), std::optional<Field>(Field::Description));
    QCOMPARE(f.viewModel.fieldEdits()->draftDescriptionText(), QStringLiteral("Steps to reproduce"));
    QVERIFY(f.viewModel.fieldEdits()->keptDraftFields().isEmpty());
}

void tst_IssueDetailViewModel::saveErrorsAndPendingFilesStayWithTheirIssue()
{
    const QString refused = QStringLiteral("Failed to save: Field 'summary' cannot be set.");
    // A save that failed before the user chose another card.
    Fixture f;
    f.open(QStringLiteral("PRJ-1"));
    f.viewModel.startEditing(Field::Summary);
    f.viewModel.fieldEdits()->setDraftSummary(QStringLiteral("Renamed"));
    f.issues.updateHolds.append({{}, QStringLiteral("Field 'summary' cannot be set.")});
    await(f.viewModel.fieldEdits()->saveSummary());
    QCOMPARE(f.viewModel.fieldEdits()->saveError(), std::optional<QString>(refused));
    f.open(QStringLiteral("PRJ-2"));
    QCOMPARE(f.viewModel.fieldEdits()->saveError(), std::nullopt);
    QCOMPARE(f.viewModel.fieldEdits()->editingField(), std::nullopt);
    f.open(QStringLiteral("PRJ-1"));
    QCOMPARE(f.viewModel.fieldEdits()->saveError(), std::optional<QString>(refused));
    QCOMPARE(f.viewModel.fieldEdits()->editingField(), std::optional<Field>(Field::Summary));
    QCOMPARE(f.viewModel.fieldEdits()->draftSummary(), QStringLiteral("Renamed"));

    // A save that fails after the user chose another card.
    Fixture g;
    g.open(QStringLiteral("PRJ-1"));
    g.viewModel.startEditing(Field::Summary);
    g.viewModel.fieldEdits()->setDraftSummary(QStringLiteral("Renamed"));
    const GatePtr update = makeGate();
    g.issues.updateHolds.append({update, QStringLiteral("Field 'summary' cannot be set.")});
    auto save = g.viewModel.fieldEdits()->saveSummary();
    g.open(QStringLiteral("PRJ-2"));
    update->release();
    await(std::move(save));
    QCOMPARE(g.viewModel.fieldEdits()->saveError(), std::nullopt);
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
    g.viewModel.keepFailedUploads(QStringLiteral("PRJ-2"), {handed}, QStringLiteral("Failed to upload b.pdf: Upload refused"));
    QCOMPARE(g.viewModel.pendingAttachments().size(), 1);
    g.open(QStringLiteral("PRJ-2"));
    QCOMPARE(g.viewModel.pendingAttachments().size(), 1);
    QCOMPARE(g.viewModel.pendingAttachments().first().filename, QStringLiteral("b.pdf"));
    QCOMPARE(g.viewModel.fieldEdits()->saveError(), std::optional<QString>(QStringLiteral("Failed to upload b.pdf: Upload refused")));
    await(g.viewModel.uploadPendingAttachments());
    QCOMPARE(g.attachments.calls, QStringList{QStringLiteral("PRJ-2 b.pdf")});
    QVERIFY(g.viewModel.pendingAttachments().isEmpty());
    g.open(QStringLiteral("PRJ-1"));
    QCOMPARE(g.viewModel.pendingAttachments().size(), 1);
    QCOMPARE(g.viewModel.pendingAttachments().first().filename, QStringLiteral("a.png"));

    // A file still being read when another issue opens joins the issue it
    // was chosen for, not the one shown when the reading ends.
    QTemporaryDir dir;
    const QString notes = dir.filePath(QStringLiteral("c.txt"));
    {
        QFile file(notes);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("notes");
    }
    QPointer<PendingAttachmentListModel> first = g.viewModel.pendingAttachmentsModel();
    QSignalSpy read(first.data(), &PendingAttachmentListModel::filesAdded);
    first->addFileUrls({QUrl::fromLocalFile(notes)});
    g.open(QStringLiteral("PRJ-2"));
    QVERIFY(g.viewModel.pendingAttachmentsModel() != first);
    QTRY_COMPARE(read.count(), 1);
    QVERIFY(g.viewModel.pendingAttachments().isEmpty());
    g.open(QStringLiteral("PRJ-1"));
    QCOMPARE(g.viewModel.pendingAttachmentsModel(), first.data());
    QCOMPARE(g.viewModel.pendingAttachmentCount(), 2);
    QCOMPARE(g.viewModel.pendingAttachments().at(1).filename, QStringLiteral("c.txt"));
}

void tst_IssueDetailViewModel::statusAndTypeChanges()
{
    Fixture f;
    f.open(QStringLiteral("PRJ-1"));
    const JiraTransition done = makeTransition(QStringLiteral("31"), QStringLiteral("4"));
    f.viewModel.startEditing(Field::Status);
    f.issues.performHolds.append({{}, QStringLiteral("Workflow refused")});
    await(f.viewModel.fieldEdits()->changeStatus(done));
    QCOMPARE(f.viewModel.fieldEdits()->saveError(), std::optional<QString>(QStringLiteral("Failed to change status: Workflow refused")));
    QCOMPARE(f.viewModel.fieldEdits()->editingField(), std::optional<Field>(Field::Status));
    QVERIFY(f.updated.isEmpty());

    f.issues.issues[QStringLiteral("PRJ-1")].mutableFields().status->id = QStringLiteral("4");
    await(f.viewModel.fieldEdits()->changeStatus(done));
    QCOMPARE(f.issues.performCalls.last(), (std::pair<QString, QString>(QStringLiteral("PRJ-1"), QStringLiteral("31"))));
    QCOMPARE(eventNames(f.analytics).last(), QStringLiteral("status_changed source=detail_panel"));
    QCOMPARE(f.viewModel.fieldEdits()->editingField(), std::nullopt);
    QCOMPARE(f.viewModel.issue()->fields().status->id, QStringLiteral("4"));
    QCOMPARE(f.updated.size(), 1);
    QVERIFY(!f.viewModel.fieldEdits()->isSaving());

    // The current type again: edit mode ends, nothing is sent.
    f.viewModel.startEditing(Field::IssueType);
    await(f.viewModel.fieldEdits()->changeIssueType(JiraIssueType{QStringLiteral("10001"), QStringLiteral("Task")}));
    QCOMPARE(f.viewModel.fieldEdits()->editingField(), std::nullopt);
    QVERIFY(f.issues.updateBodies.isEmpty());
}

// A priority chosen while the summary saves ends first: the summary's editor
// must stay read-only until its own save has ended too.
void tst_IssueDetailViewModel::savingLastsUntilTheLastSaveEnds()
{
    Fixture f;
    f.open(QStringLiteral("PRJ-1"));
    f.viewModel.startEditing(Field::Summary);
    f.viewModel.fieldEdits()->setDraftSummary(QStringLiteral("Renamed"));
    const GatePtr summaryGate = makeGate();
    const GatePtr priorityGate = makeGate();
    f.issues.updateHolds.append({summaryGate, {}});
    f.issues.updateHolds.append({priorityGate, {}});
    auto summary = f.viewModel.fieldEdits()->saveSummary();
    auto priority = f.viewModel.fieldEdits()->saveField(QStringLiteral("priority"),
                                          AnyCodableValue::object({{QStringLiteral("id"), AnyCodableValue(QStringLiteral("2"))}}));
    QVERIFY(f.viewModel.fieldEdits()->isSaving());
    priorityGate->release();
    await(std::move(priority));
    QVERIFY(f.viewModel.fieldEdits()->isSaving());
    QCOMPARE(f.viewModel.fieldEdits()->editingField(), std::optional<Field>(Field::Summary));
    summaryGate->release();
    await(std::move(summary));
    QVERIFY(!f.viewModel.fieldEdits()->isSaving());
    QCOMPARE(f.viewModel.fieldEdits()->editingField(), std::nullopt);
}

void tst_IssueDetailViewModel::deleteAndArchiveCallBackBeforeTheFlagDrops()
{
    Fixture f;
    QVERIFY(!await(f.viewModel.deleteIssue()));
    QVERIFY(!await(f.viewModel.archiveIssue()));
    QVERIFY(f.issues.deleteCalls.isEmpty() && f.issues.archiveCalls.isEmpty());

    f.open(QStringLiteral("PRJ-1"));
    QVERIFY(await(f.viewModel.deleteIssue()));
    QVERIFY(await(f.viewModel.archiveIssue()));
    QCOMPARE(f.removed, (QList<std::pair<QString, bool>>{{QStringLiteral("PRJ-1"), true}, {QStringLiteral("PRJ-1"), true}}));
    QVERIFY(!f.viewModel.isPerformingDestructiveAction());
    QCOMPARE(eventNames(f.analytics).mid(1), (QStringList{QStringLiteral("issue_deleted"), QStringLiteral("issue_archived")}));

    f.issues.removalHolds.append({{}, QStringLiteral("Forbidden")});
    QVERIFY(!await(f.viewModel.deleteIssue()));
    QCOMPARE(f.viewModel.fieldEdits()->saveError(), std::optional<QString>(QStringLiteral("Failed to delete issue: Forbidden")));
    f.issues.removalHolds.append({{}, QStringLiteral("Invalid request: the issue could not be archived")});
    QVERIFY(!await(f.viewModel.archiveIssue()));
    QCOMPARE(f.viewModel.fieldEdits()->saveError(),
             std::optional<QString>(QStringLiteral("Failed to archive issue: Invalid request: the issue could not be archived")));
    QCOMPARE(f.removed.size(), 2);
    QVERIFY(!f.viewModel.isPerformingDestructiveAction());
}

void tst_IssueDetailViewModel::uploadsGoOnAfterAFailure()
{
    Fixture f;
    f.open(QStringLiteral("PRJ-1"));
    await(f.viewModel.uploadPendingAttachments()); // nothing pending: nothing at all
    QCOMPARE(f.issues.fetchCalls.size(), 1);

    QList<PendingAttachment> files;
    for (const char *name : {"a.png", "b.pdf", "c.txt"})
        files.append(PendingAttachment{QUuid::createUuid(), QString::fromLatin1(name), QByteArray("data"), std::nullopt, std::nullopt});
    f.viewModel.setPendingAttachments(files);
    f.attachments.failing.insert(QStringLiteral("b.pdf"));
    await(f.viewModel.uploadPendingAttachments());
    QCOMPARE(f.attachments.calls, (QStringList{QStringLiteral("PRJ-1 a.png"), QStringLiteral("PRJ-1 b.pdf"), QStringLiteral("PRJ-1 c.txt")}));
    QCOMPARE(f.viewModel.fieldEdits()->saveError(), std::optional<QString>(QStringLiteral("Failed to upload b.pdf: Upload refused")));
    QCOMPARE(eventNames(f.analytics).last(), QStringLiteral("attachments_uploaded count=2"));
    // The file that failed stays pending, so Upload can be pressed again.
    QCOMPARE(f.viewModel.pendingAttachments().size(), 1);
    QCOMPARE(f.viewModel.pendingAttachments().first().id, files.at(1).id);
    QVERIFY(!f.viewModel.isUploadingAttachments());
    QCOMPARE(f.issues.fetchCalls.size(), 2);
    QVERIFY(f.updated.isEmpty());

    // Every file failing: no event, the issue still fetched again.
    await(f.viewModel.uploadPendingAttachments());
    QCOMPARE(f.analytics.events.size(), 2);
    QCOMPARE(f.issues.fetchCalls.size(), 3);
    QCOMPARE(f.viewModel.pendingAttachments().size(), 1);
    // Pressed again once the server takes it: gone from the list.
    f.attachments.failing.clear();
    await(f.viewModel.uploadPendingAttachments());
    QVERIFY(f.viewModel.pendingAttachments().isEmpty());
    QCOMPARE(eventNames(f.analytics).last(), QStringLiteral("attachments_uploaded count=1"));
}

void tst_IssueDetailViewModel::lateUserSearchNeverReplacesANewerOne()
{
    Fixture f;
    const auto found = [](const QString &name) {
        return QList<JiraUser>{JiraUser{QStringLiteral("id-") + name, QStringLiteral("Found ") + name}};
    };
    const GatePtr slow = makeGate();
    f.users.searchReplies.forArgument.insert(QStringLiteral("an"), {found(QStringLiteral("an")), {}, slow});
    f.users.searchReplies.forArgument.insert(QStringLiteral(" ann "), {found(QStringLiteral("ann"))});
    auto old = f.viewModel.searchUsers(QStringLiteral("an"));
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
    await(f.viewModel.searchUsers(QStringLiteral("  ")));
    pending->release();
    await(std::move(running));
    QVERIFY(f.viewModel.userSearchResults().isEmpty());
    QCOMPARE(f.users.searchCalls.size(), 3);

    // A failed search keeps the previous results and says it failed, until
    // a search succeeds or the text is cleared.
    f.users.searchReplies.forArgument.insert(QStringLiteral("cy"), {found(QStringLiteral("cy"))});
    await(f.viewModel.searchUsers(QStringLiteral("cy")));
    QVERIFY(!f.viewModel.userSearchFailed());
    f.users.searchReplies.forArgument.insert(QStringLiteral("cyd"), {{}, QStringLiteral("Rate limited"), {}});
    await(f.viewModel.searchUsers(QStringLiteral("cyd")));
    QCOMPARE(f.viewModel.userSearchResults().first().displayName, QStringLiteral("Found cy"));
    QVERIFY(f.viewModel.userSearchFailed());
    await(f.viewModel.searchUsers(QStringLiteral(" ")));
    QVERIFY(!f.viewModel.userSearchFailed());
    await(f.viewModel.searchUsers(QStringLiteral("cyd")));
    QVERIFY(f.viewModel.userSearchFailed());
    f.users.searchReplies.forArgument.remove(QStringLiteral("cyd"));
    await(f.viewModel.searchUsers(QStringLiteral("cyd")));
    QVERIFY(!f.viewModel.userSearchFailed());
}

// A session that ends takes the unsaved field drafts along to the next
// sign-in of the same account on the same site: the summary being edited
// and a description draft kept on another issue come back, the edit in
// progress opening again. Another account gets none of it.
void tst_IssueDetailViewModel::fieldDraftsOutliveTheSessionForItsAccount()
{
    SessionDrafts drafts;
    drafts.beginSession(QStringLiteral("cloud-1"));
    drafts.identify(QStringLiteral("account-a"));
    {
        Fixture f;
        f.viewModel.setSessionDrafts(&drafts);
        f.open(QStringLiteral("PRJ-2"));
        f.viewModel.startEditing(Field::Description);
        f.viewModel.fieldEdits()->setDraftDescriptionText(QStringLiteral("Steps to reproduce"));
        f.open(QStringLiteral("PRJ-1"));
        f.viewModel.startEditing(Field::Summary);
        f.viewModel.fieldEdits()->setDraftSummary(QStringLiteral("Renamed while signed in"));
        f.viewModel.fieldEdits()->keepWorkForNextSession();
        drafts.endSession();
        // The view's teardown writes nothing over it.
        f.viewModel.fieldEdits()->keepWorkForNextSession();
    }
    QVERIFY(!drafts.hasDrafts());

    // Another account on the site: nothing comes back.
    drafts.beginSession(QStringLiteral("cloud-1"));
    drafts.identify(QStringLiteral("account-b"));
    QVERIFY(!drafts.hasDrafts());
    drafts.endSession();

    drafts.beginSession(QStringLiteral("cloud-1"));
    Fixture g;
    g.viewModel.setSessionDrafts(&drafts);
    QSignalSpy restored(&drafts, &SessionDrafts::restored);
    drafts.identify(QStringLiteral("account-a"));
    QCOMPARE(restored.count(), 1);
    QCOMPARE(g.viewModel.fieldEdits()->takeUpWorkOfEarlierSession(), QStringLiteral("PRJ-1"));
    g.open(QStringLiteral("PRJ-1"));
    QCOMPARE(g.viewModel.fieldEdits()->editingField(), std::optional<Field>(Field::Summary));
    QCOMPARE(g.viewModel.fieldEdits()->draftSummary(), QStringLiteral("Renamed while signed in"));
    g.open(QStringLiteral("PRJ-2"));
    QCOMPARE(g.viewModel.fieldEdits()->editingField(), std::optional<Field>(Field::Description));
    QCOMPARE(g.viewModel.fieldEdits()->draftDescriptionText(), QStringLiteral("Steps to reproduce"));

    // An explicit sign-out drops them.
    g.viewModel.fieldEdits()->keepWorkForNextSession();
    QVERIFY(drafts.hasDrafts());
    drafts.discard();
    drafts.endSession();
    drafts.beginSession(QStringLiteral("cloud-1"));
    drafts.identify(QStringLiteral("account-a"));
    QVERIFY(!drafts.hasDrafts());
}

QTEST_GUILESS_MAIN(tst_IssueDetailViewModel)
#include "tst_IssueDetailViewModel.moc"
