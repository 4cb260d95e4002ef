/*
 * Drives CreateIssueViewModel without a window, against scripted services: loading issue types and
 * field metadata, filling defaults, validating, submitting, and searching for users and parents. A
 * test queues the replies first, then calls the view model, waits, and checks both the form's
 * state and the calls the fakes recorded. Replies must be in place before the call that uses them,
 * because choosing a type starts a request at once. The metadata load runs on after
 * loadIssueTypes() has finished, so tests also wait for isLoadingMeta() to fall before they read
 * the form.
 */
#include "create/CreateFieldListModel.h"
#include "create/CreateIssueViewModel.h"
#include "create/CreateTestFakes.h"
#include "create/CreateTestSupport.h"
#include "services/PendingAttachmentListModel.h"
#include "services/SessionDrafts.h"
#include "support/TaskRunner.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

using namespace CreateTest;

namespace {

// The ids are out of step with the order on purpose of no test: what counts is the flag that marks
// a sub-task and the last number, the level in Jira's hierarchy. Epic at 1 stands above Story and
// Task at 0, which makes it their possible parent.
const JiraIssueType story = issueType("10001", "Story", false, 0);
const JiraIssueType task = issueType("10002", "Task", false, 0);
const JiraIssueType epic = issueType("10000", "Epic", false, 1);
const JiraIssueType subtask = issueType("10004", "Subtask", true, -1);

// The order of the types matters, since the view model picks the first one that is not a sub-task.
// The key HBR is the one the fixture's view model asks for and puts into its searches.
JiraProject project(const QList<JiraIssueType> &types)
{
    JiraProject p;
    p.id = "1";
    p.key = "HBR";
    p.name = "Harbor";
    p.issueTypes = types;
    return p;
}

// Priority with a default, a reporter, a custom select and a text field.
const QByteArray storyFields = R"([
    {"fieldId":"summary","name":"Summary","required":true,"schema":{"type":"string"}},
    {"fieldId":"priority","name":"Priority","required":false,"schema":{"type":"priority"},
     "allowedValues":[{"id":"1","name":"Highest"},{"id":"3","name":"Medium"}],"defaultValue":{"id":"3","name":"Medium"}},
    {"fieldId":"reporter","name":"Reporter","required":true,"schema":{"type":"user"}},
    {"fieldId":"customfield_10030","name":"Team","required":false,"schema":{"type":"option"},
     "allowedValues":[{"id":"10100","value":"Core"},{"id":"10101","value":"Web"}],"defaultValue":{"id":"10101"}},
    {"fieldId":"customfield_10037","name":"Customer reference","required":false,"schema":{"type":"string"}}
])";

// Shares summary and reporter with storyFields, lacks priority, Team and Customer reference, and
// adds Story points. Tests look for customfield_10016 or customfield_10030 to tell which of the
// two lists is in force.
const QByteArray taskFields = R"([
    {"fieldId":"summary","name":"Summary","required":true,"schema":{"type":"string"}},
    {"fieldId":"reporter","name":"Reporter","required":true,"schema":{"type":"user"}},
    {"fieldId":"customfield_10016","name":"Story points","required":false,"schema":{"type":"number"}}
])";

// Adds a record of the issues announced through the view model's callback, and the reply for the
// current user. One such reply is queued, so a test that expects a second fetch has to script its
// own.
struct Fixture : CreateViewModelFixture
{
    QList<JiraIssue> created;

    Fixture()
    {
        // The callback holds this, so a Fixture must stay where it was built and not be copied or
        // moved.
        vm->setOnIssueCreated([this](const JiraIssue &issue) { created.append(issue); });
        users.currentUserReplies.queued.append({user("me", "Me Myself")});
    }

    // Loads the project (Story chosen) with the Story metadata.
    void loadStory()
    {
        // Both replies are queued before the load starts. Story is first in the list and no
        // sub-task, so it becomes the chosen type and its metadata is requested without a further
        // call.
        projects.projectReplies.queued.append(ok(project({story, task})));
        fields.createMetaReplies.append(ok(meta(storyFields)));
        await(vm->loadIssueTypes());
        // On failure the macro returns from the function it stands in without a value, so this
        // helper has to stay void.
        QTRY_VERIFY(!vm->isLoadingMeta());
    }

    // Encodes the recorded request to JSON and reads its fields object, so tests check what would
    // go over the wire and not what the form holds. The creator must have been called more than
    // call times, as at() does not accept an index out of range.
    QJsonObject sentFields(int call = 0) const
    {
        return QJsonDocument::fromJson(encodeJson(creator.calls.at(call))).object().value("fields").toObject();
    }
};

} // namespace

class tst_CreateIssueViewModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void firstNonSubtaskTypeIsChosen_data()
    {
        QTest::addColumn<QList<JiraIssueType>>("types");
        QTest::addColumn<QString>("chosen");
        // Task is expected because it is the first entry that is not a sub-task: Story is also in
        // the list, but later. With sub-tasks alone or an empty list nothing is chosen, given by
        // an empty id.
        QTest::newRow("sub-task first") << QList<JiraIssueType>{subtask, task, story} << "10002";
        QTest::newRow("only sub-tasks") << QList<JiraIssueType>{subtask} << "";
        QTest::newRow("no types") << QList<JiraIssueType>{} << "";
    }

    void firstNonSubtaskTypeIsChosen()
    {
        QFETCH(QList<JiraIssueType>, types);
        QFETCH(QString, chosen);
        Fixture f;
        f.projects.projectReplies.queued.append(ok(project(types)));
        f.fields.createMetaReplies.append(ok(meta(taskFields)));
        await(f.vm->loadIssueTypes());
        QTRY_VERIFY(!f.vm->isLoadingMeta());
        QCOMPARE(f.projects.projectCalls, QStringList{"HBR"});
        QCOMPARE(f.vm->issueTypes(), types);
        QCOMPARE(f.vm->selectedIssueTypeId(), chosen);
        // Without a chosen type there is nothing to ask metadata for, so the queued reply stays
        // unused and isLoadingMeta() is false at once.
        QCOMPARE(f.fields.createMetaCalls.size(), chosen.isEmpty() ? 0 : 1);
        QCOMPARE(f.vm->error(), std::nullopt);
        QCOMPARE(f.vm->isLoadingIssueTypes(), false);
    }

    void issueTypeFailureShowsMessage()
    {
        Fixture f;
        f.projects.projectReplies.queued.append(fail("The server is unavailable."));
        await(f.vm->loadIssueTypes());
        // The message is the view model's own prefix followed by the service's sentence,
        // unchanged.
        QCOMPARE(f.vm->errorText(), QString("Failed to load issue types: The server is unavailable."));
        QVERIFY(!f.vm->isLoadingIssueTypes());
    }

    // The values come from each field's defaultValue in storyFields and, for the reporter, from
    // the current user. They are applied again on a reload, even over what the user has picked
    // since.
    void metadataAppliesDefaultsAndSameTypeReloads()
    {
        Fixture f;
        f.loadStory();
        QCOMPARE(f.vm->selectedPriorityId(), QString("3"));
        // The default is the second allowed value, so a form that merely took the first would end
        // up with 10100 and fail here.
        QCOMPARE(f.vm->form().selectedOption("customfield_10030")->id, QString("10101"));
        QCOMPARE(f.vm->form().userValue("reporter")->accountId, QString("me"));
        // The user is kept in the shape the request needs, an object with the account id alone.
        QCOMPARE(compact(f.vm->form().additionalFieldValues.value("reporter")), QByteArray(R"({"accountId":"me"})"));

        // The user changes the defaulted values; choosing the same type again
        // reloads and applies the defaults anew.
        f.vm->setSelectedPriorityId("1");
        f.vm->setFieldOption("customfield_10030", "10100");
        QSignalSpy typeChanged(f.vm.get(), &CreateIssueViewModel::selectedIssueTypeChanged);
        // Queued before the type is set, because setSelectedIssueType() starts the load itself.
        f.fields.createMetaReplies.append(ok(meta(storyFields)));
        f.vm->setSelectedIssueType(story);
        QTRY_VERIFY(!f.vm->isLoadingMeta());
        QCOMPARE(typeChanged.count(), 0); // equal value: no notification, still a reload
        QCOMPARE(f.fields.createMetaCalls.size(), 2);
        QCOMPARE(f.vm->selectedPriorityId(), QString("3"));
        QCOMPARE(f.vm->form().selectedOption("customfield_10030")->id, QString("10101"));
    }

    // The session ends with the sheet open on a Task: the next sheet for the
    // project, once the same account is back, opens on a Task with what was
    // typed over the type's defaults. A sheet for another project gets none.
    void formOutlivesTheSession()
    {
        // Stands outside both fixtures, so it carries the form from one view model to the next.
        // Each session is begun for a site and then identified by account; the same pair is used
        // twice here, which is what lets the form come back.
        SessionDrafts drafts;
        drafts.beginSession("cloud-1");
        drafts.identify("account-a");
        {
            // The block ends the first view model's life before the second session begins, so the
            // kept form cannot lean on it.
            Fixture f;
            f.loadStory();
            // Task is given Story's field list here, so that customfield_10037 is a field of the
            // chosen type and its text has a place to return to.
            f.fields.createMetaReplies.append(ok(meta(storyFields)));
            f.vm->setSelectedIssueType(task);
            QTRY_VERIFY(!f.vm->isLoadingMeta());
            f.vm->setSummary("Harbor crane sensor drifts");
            f.vm->setLabels({"hardware"});
            f.vm->setFieldText("customfield_10037", "CR-88");
            // The form is handed over while the session is still running; endSession() follows.
            f.vm->keepFormForNextSession(&drafts);
            drafts.endSession();
        }
        drafts.beginSession("cloud-1");
        drafts.identify("account-a");

        CreateIssueViewModel other("ORB", CreateIssueViewModel::Services{});
        // The kept form belongs to HBR. A view model for ORB must leave it where it is, which
        // hasDrafts() shows, so the right sheet can still take it. No services are needed for
        // this.
        other.takeUpFormOfEarlierSession(&drafts);
        QVERIFY(drafts.hasDrafts());

        Fixture g;
        // The form is taken from the drafts at once, before any load, and is laid over the
        // defaults when the metadata arrives. The drafts are empty from then on, so it is handed
        // out once.
        g.vm->takeUpFormOfEarlierSession(&drafts);
        QVERIFY(!drafts.hasDrafts());
        g.projects.projectReplies.queued.append(ok(project({story, task})));
        g.fields.createMetaReplies.append(ok(meta(storyFields)));
        await(g.vm->loadIssueTypes());
        QTRY_VERIFY(!g.vm->isLoadingMeta());
        // Story comes first in the project, so Task shows that the kept type goes before the usual
        // choice. The count of metadata requests at the end is 1: Story's fields are not loaded on
        // the way.
        QCOMPARE(g.vm->selectedIssueTypeId(), task.id);
        QCOMPARE(g.vm->summary(), QString("Harbor crane sensor drifts"));
        QCOMPARE(g.vm->labels(), QStringList{"hardware"});
        QCOMPARE(g.vm->form().textValue("customfield_10037"), QString("CR-88"));
        // The user never touched the reporter, so it is filled from the current user as on a fresh
        // form.
        QCOMPARE(g.vm->form().userValue("reporter")->accountId, QString("me"));
        // Another type chosen afterwards starts from its own defaults.
        QCOMPARE(g.fields.createMetaCalls.size(), 1);
    }

    void reporterIsFetchedOnceAndNeverReplaced()
    {
        Fixture f;
        f.loadStory();
        QCOMPARE(f.users.currentUserCalls, 1);
        // A reporter the user chose survives a change of type.
        f.users.assignableReplies.queued.append({QList<JiraUser>{user("u2", "Ann"), user("u3", "Bob")}});
        // The list has to be loaded first: setFieldUser() is given an id, and u3 must be known for
        // it to become a user.
        await(f.vm->loadAssignableUsers());
        f.vm->setFieldUser("reporter", "u3");
        f.fields.createMetaReplies.append(ok(meta(taskFields)));
        f.vm->setSelectedIssueType(task);
        QTRY_VERIFY(!f.vm->isLoadingMeta());
        QCOMPARE(f.vm->form().userValue("reporter")->accountId, QString("u3"));
        // Cleared, the next type's load fills it with the user fetched before.
        f.vm->setFieldUser("reporter", "");
        f.fields.createMetaReplies.append(ok(meta(storyFields)));
        f.vm->setSelectedIssueType(story);
        QTRY_VERIFY(!f.vm->isLoadingMeta());
        QCOMPARE(f.vm->form().userValue("reporter")->accountId, QString("me"));
        // Three metadata loads but one request for the current user: a successful answer is kept
        // for the later loads.
        QCOMPARE(f.users.currentUserCalls, 1);
    }

    void failedCurrentUserIsRetriedOnTheNextLoad()
    {
        Fixture f;
        // Replaces the reply queued by the fixture. The first answer is the error offline with no
        // user, the second gives the user.
        f.users.currentUserReplies.queued = {{{}, "offline", {}}, {user("me", "Me")}};
        f.loadStory();
        // Not knowing the current user leaves the reporter empty and the rest of the form usable.
        QVERIFY(!f.vm->form().userValue("reporter"));
        QCOMPARE(f.vm->error(), std::nullopt); // the form is not told
        f.fields.createMetaReplies.append(ok(meta(storyFields)));
        f.vm->setSelectedIssueType(story);
        QTRY_VERIFY(!f.vm->isLoadingMeta());
        // Only a successful answer is kept, so after the failure the next metadata load asks
        // again, which makes two calls.
        QCOMPARE(f.users.currentUserCalls, 2);
        QVERIFY(f.vm->form().userValue("reporter"));
    }

    // Two loads overlap, each held by its own gate, and the older is answered first. Its reply
    // must neither fill the form nor end the loading state, since both belong to the load started
    // last.
    void lateMetadataForAnEarlierTypeIsDropped()
    {
        Fixture f;
        f.projects.projectReplies.queued.append(ok(project({story, task})));
        const auto storyGate = std::make_shared<Gate>();
        f.fields.createMetaReplies.append(ok(meta(storyFields), storyGate));
        // Returns although Story's metadata is still held by its gate: loading the types does not
        // wait for the fields.
        await(f.vm->loadIssueTypes());
        QVERIFY(f.vm->isLoadingMeta());
        QVERIFY(f.vm->showsLoading());

        // Task is chosen while Story's metadata is still on its way.
        const auto taskGate = std::make_shared<Gate>();
        f.fields.createMetaReplies.append(ok(meta(taskFields), taskGate));
        f.vm->setSelectedIssueType(task);
        storyGate->release();
        // Lets the released reply be delivered. Without this the checks below could pass just
        // because it had not arrived yet.
        QCoreApplication::processEvents();
        QVERIFY(!f.vm->createMeta()); // Story's late reply is not applied
        QVERIFY(f.vm->isLoadingMeta()); // the latest load still runs
        QCOMPARE(f.vm->selectedPriorityId(), QString());

        taskGate->release();
        QTRY_VERIFY(!f.vm->isLoadingMeta());
        QVERIFY(f.vm->createMeta()->fields.contains("customfield_10016"));
        // Team is a Story field, so its absence shows that the list in force is Task's alone and
        // not a mix of both.
        QVERIFY(!f.vm->createMeta()->fields.contains("customfield_10030"));
    }

    void failedMetadataKeepsTheEarlierType()
    {
        Fixture f;
        f.loadStory();
        f.fields.createMetaReplies.append(fail("Not found."));
        f.vm->setSelectedIssueType(task);
        QTRY_VERIFY(!f.vm->isLoadingMeta());
        QCOMPARE(f.vm->errorText(), QString("Failed to load field metadata: Not found."));
        // The metadata in force is still Story's, known by Team, which taskFields does not have.
        // The failure is told in the message while the fields already on the form stay.
        QVERIFY(f.vm->createMeta()->fields.contains("customfield_10030"));
    }

    void editingOneExtraRowRefreshesOnlyThatRow()
    {
        Fixture f;
        f.loadStory();
        CreateFieldListModel *rows = f.vm->fieldsModel();
        // Summary and priority are not rows here, as they have their own places on the form. The
        // order is not that of the metadata: the required reporter leads, and Customer reference
        // stands before Team though it is listed after it.
        QCOMPARE(rows->rowCount(), 3); // reporter, Customer reference, Team
        QCOMPARE(rows->data(rows->index(0), CreateFieldListModel::FieldIdRole).toString(), QString("reporter"));
        QSignalSpy changed(rows, &QAbstractItemModel::dataChanged);
        QSignalSpy reset(rows, &QAbstractItemModel::modelReset);
        f.vm->setFieldText("customfield_10037", "ACME-1");
        // One signal whose first and last index are the same row. A wider range would refresh
        // neighbours that did not change.
        QCOMPARE(changed.count(), 1);
        const int row = rows->rowOf("customfield_10037");
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), row);
        QCOMPARE(changed.at(0).at(1).toModelIndex().row(), row);
        QCOMPARE(rows->data(rows->index(row), CreateFieldListModel::TextValueRole).toString(), QString("ACME-1"));
        f.vm->setFieldText("customfield_10037", "ACME-1"); // equal: nothing
        QCOMPARE(changed.count(), 1);
        // A reset would make a view rebuild its rows, and the box being typed in would lose its
        // focus.
        QCOMPARE(reset.count(), 0);
    }

    // Once the issue exists, a refused upload does not undo it: the submit still counts as a
    // success, the remaining files are still sent, and the refused one is reported apart from the
    // form's error.
    void submitWithThreeAttachmentsWhereTheSecondFails()
    {
        Fixture f;
        f.loadStory();
        f.vm->setSummary("New thing");
        for (const char *name : {"a.png", "b.pdf", "c.txt"}) {
            PendingAttachment attachment;
            attachment.filename = name;
            attachment.data = QByteArray(name);
            f.vm->pendingAttachmentsModel()->append(attachment);
        }
        f.creator.replies.append(ok(CreateIssueResponse{"10050", "HBR-46", "https://example.test/rest/api/3/issue/10050"}));
        // One reply for each file in the order they were added, so the refusal falls on b.pdf.
        f.attachments.uploadReplies.queued = {{}, fail("Upload refused."), {}};
        f.issues.issueReplies.queued.append(ok(issue("HBR-46", "New thing", "10050")));

        const std::optional<JiraIssue> issue = await(f.vm->submit());
        QVERIFY(issue);
        QCOMPARE(issue->key(), QString("HBR-46"));
        QCOMPARE(f.creator.calls.size(), 1);
        QCOMPARE(f.attachments.calls.size(), 3);
        // The third call shows that the uploads went on after the second was refused.
        QCOMPARE(f.attachments.calls.at(2).filename, QString("c.txt"));
        QCOMPARE(f.attachments.calls.at(1).issueKey, QString("HBR-46"));
        QCOMPARE(f.analytics.events.size(), 1);
        QCOMPARE(f.analytics.events.at(0), analyticsEventName(AnalyticsEvent::IssueCreated));
        // Counts the files attached to the form, 3, and not the 2 that went up.
        QCOMPARE(f.analytics.propertyMaps.at(0), (QVariantMap{{"attachments", 3}}));
        QCOMPARE(f.created.size(), 1);
        QCOMPARE(f.created.at(0).key(), QString("HBR-46"));
        QCOMPARE(f.vm->isSubmitting(), false);
        QCOMPARE(f.vm->error(), std::nullopt);
        QCOMPARE(f.vm->pendingAttachmentsModel()->count(), 3);
        // The file that did not go up is handed on with its sentence.
        QCOMPARE(f.vm->failedUploads().size(), 1);
        QCOMPARE(f.vm->failedUploads().first().filename, QString("b.pdf"));
        QVERIFY(f.vm->failedUploadMessage().startsWith("Failed to upload b.pdf: "));
        // Defaults and the reporter went out with the request.
        const QJsonObject sent = f.sentFields();
        QCOMPARE(sent.value("customfield_10030").toObject().value("id").toString(), QString("10101"));
        QCOMPARE(sent.value("reporter").toObject().value("accountId").toString(), QString("me"));
        QCOMPARE(sent.value("priority").toObject().value("id").toString(), QString("3"));
    }

    void failedCreateIsNotResent()
    {
        Fixture f;
        f.loadStory();
        f.vm->setSummary("New thing");
        f.creator.replies.append(fail("Server error (503)."));
        QSignalSpy submitting(f.vm.get(), &CreateIssueViewModel::isSubmittingChanged);
        const auto issue = await(f.vm->submit());
        QVERIFY(!issue);
        // One call: a failed create is reported and not tried again by the view model, since a
        // second request could make a second issue. Whether to try again is left to the user.
        QCOMPARE(f.creator.calls.size(), 1);
        QCOMPARE(f.vm->errorText(), QString("Failed to create issue: Server error (503)."));
        // Two changes, on at the start and off at the end, so the failure path also releases the
        // form.
        QCOMPARE(submitting.count(), 2);
        QVERIFY(!f.vm->isSubmitting());
        QVERIFY(f.created.isEmpty());
        QCOMPARE(f.vm->summary(), QString("New thing"));
    }

    // The rows differ in what the search gives back. An issue is taken as the new one when exactly
    // one candidate has the same type and the same summary.
    void unconfirmedCreateIsLookedFor_data()
    {
        QTest::addColumn<QStringList>("found"); // "KEY summary" of each issue the search gives; "error" for a failure
        QTest::addColumn<QString>("made");      // the issue taken as made, "" for none
        QTest::addColumn<QString>("message");   // the form's message when none is taken
        const QString notMade = "The issue was not created: the server did not confirm it and Tavolin did not find it "
                                "on the site, so press Create to try again.";
        QTest::newRow("none") << QStringList() << QString() << notMade;
        QTest::newRow("found") << QStringList{"HBR-47 New thing"} << "HBR-47" << QString();
        // The search matches by words, so it can return New thing too, which is not the same
        // summary. The second entry has spaces around its summary and still counts, as outer
        // whitespace is left out of the comparison.
        QTest::newRow("found among others") << QStringList{"HBR-48 New thing too", "HBR-47  New thing "} << "HBR-47"
                                            << QString();
        // The ending task is a mark for the test below: it is cut from the summary and makes the
        // candidate a Task, so only the type differs from the Story that was sent.
        QTest::newRow("another type") << QStringList{"HBR-47 New thing task"} << QString() << notMade;
        // Either issue could be the new one, and uploading the files to the wrong one would be
        // worse than asking the user to look.
        QTest::newRow("two alike") << QStringList{"HBR-48 New thing", "HBR-47 New thing"} << QString()
                                   << "The server did not confirm the new issue and Tavolin found more than one like "
                                      "it, so check the board for it before you create it again.";
        QTest::newRow("search fails") << QStringList{"error"} << QString()
                                      << "The server did not confirm the new issue and Tavolin could not look for it, "
                                         "so check the board for it before you create it again.";
    }

    // Sent, never confirmed: never sent again. The site is searched for the
    // issue; the one found goes on as a created issue (its files uploaded,
    // the notice names it); none (it was not made, or no telling which)
    // keeps the form and the files and says which, and the board is read
    // again.
    void unconfirmedCreateIsLookedFor()
    {
        QFETCH(QStringList, found);
        QFETCH(QString, made);
        QFETCH(QString, message);
        Fixture f;
        f.loadStory();
        f.vm->setSummary("New thing");
        PendingAttachment file;
        file.filename = "trace.log";
        file.data = "trace";
        f.vm->pendingAttachmentsModel()->append(file);
        int boardReads = 0;
        f.vm->setOnCreateUnconfirmed([&] { ++boardReads; });
        // The creator's next call ends without a confirmation, which is neither a success nor a
        // plain failure, so no create reply is queued.
        f.creator.nextUnconfirmed = true;
        if (found == QStringList{"error"}) {
            f.issues.searchReplies.queued.append(fail("Network error."));
        } else {
            QList<JiraIssue> candidates;
            for (const QString &line : found) {
                // HBR-47 New thing task is split at the first space into the key HBR-47 and the
                // rest, which loses its ending and becomes New thing. The id is the key without
                // its first four characters, 47.
                JiraIssue candidate = issue(line.section(' ', 0, 0), line.section(' ', 1).remove(" task"),
                                            line.section(' ', 0, 0).mid(4));
                candidate.mutableFields().issuetype = line.endsWith(" task") ? task : story;
                candidates.append(candidate);
            }
            f.issues.searchReplies.queued.append(ok(candidates));
        }
        // A found issue is read back like a created one, so it needs a reply here; in the other
        // rows nothing is read.
        if (!made.isEmpty())
            f.issues.issueReplies.queued.append(ok(issue(made, "New thing", made.mid(4))));

        const auto result = await(f.vm->submit());
        QCOMPARE(f.creator.calls.size(), 1);
        QCOMPARE(f.issues.searchCalls.size(), 1);
        // Narrows the search to this project, the current user and the last two minutes, so an
        // older issue with the same summary is not mistaken for the new one. The summary stands in
        // two pairs of quotes: the outer make it a JQL string, the inner, escaped, make it a
        // phrase.
        QCOMPARE(f.issues.searchCalls.first().first,
                 QString("project = HBR AND creator = currentUser() AND created >= \"-2m\" AND "
                         "summary ~ \"\\\"New thing\\\"\" ORDER BY created DESC"));
        QVERIFY(!f.vm->isSubmitting());
        if (made.isEmpty()) {
            QVERIFY(!result);
            // The issue may exist although it was not recognised, so the board is asked to read
            // again, once.
            QCOMPARE(boardReads, 1);
            QCOMPARE(f.vm->errorText(), message);
            QVERIFY(f.created.isEmpty());
            QVERIFY(f.attachments.calls.isEmpty());
            QCOMPARE(f.vm->summary(), QString("New thing"));
            QCOMPARE(f.vm->pendingAttachmentsModel()->count(), 1);
            QVERIFY(f.analytics.events.isEmpty());
            return;
        }
        QVERIFY(result);
        QCOMPARE(result->key(), made);
        // The created callback announces the issue in this case, so the callback for an
        // unconfirmed create stays silent.
        QCOMPARE(boardReads, 0);
        QCOMPARE(f.vm->error(), std::nullopt);
        QCOMPARE(f.attachments.calls.size(), 1);
        QCOMPARE(f.attachments.calls.first().issueKey, made);
        QCOMPARE(f.created.size(), 1);
        QCOMPARE(f.created.first().key(), made);
        // The submit succeeded, so this goes into a notice of its own and the error stays empty.
        QCOMPARE(f.vm->createdNotice(),
                 QString("The server did not confirm the new issue, so Tavolin looked for it and found %1.").arg(made));
        QCOMPARE(f.analytics.events.size(), 1);
    }

    // The create was confirmed, so a failure to read the issue back must not look like a failed
    // create, which would invite the user to make it twice. The issue returned takes its key and
    // id from the create response.
    void failedReadBackStillCountsAsCreated()
    {
        Fixture f;
        f.loadStory();
        f.vm->setSummary("New thing");
        f.creator.replies.append(ok(CreateIssueResponse{"10050", "HBR-46", "https://example.test/rest/api/3/issue/10050"}));
        f.issues.issueReplies.queued.append(fail("Network error."));
        const auto issue = await(f.vm->submit());
        QVERIFY(issue);
        QCOMPARE(issue->key(), QString("HBR-46"));
        QCOMPARE(issue->id(), QString("10050"));
        QCOMPARE(f.created.size(), 1); // the main window selects it and refreshes the board
        QCOMPARE(f.vm->error(), std::nullopt);
        QVERIFY(!f.vm->isSubmitting());
    }

    void aSecondSubmitWhileOneRunsSendsNothing()
    {
        Fixture f;
        f.loadStory();
        f.vm->setSummary("New thing");
        const auto gate = std::make_shared<Gate>();
        // The gate keeps the first submit in flight while the second is tried.
        f.creator.replies.append(ok(CreateIssueResponse{"10050", "HBR-46", "self"}, gate));
        f.issues.issueReplies.queued.append(ok(issue("HBR-46", "New thing")));
        QSignalSpy finished(f.vm.get(), &CreateIssueViewModel::submitFinished);
        // Starts the submit without waiting and reports the end through submitFinished;
        // isSubmitting() is already true when the call returns, which shuts out the second one.
        f.vm->startSubmit();
        QVERIFY(f.vm->isSubmitting());
        QVERIFY(!f.vm->canCreate());
        const auto second = await(f.vm->submit());
        // The refused submit gives back nothing and emits no submitFinished: the count reaches 1
        // for the first submit alone.
        QVERIFY(!second);
        gate->release();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(f.creator.calls.size(), 1);
    }

    // Both checks, for required fields and for the type, come before any request, and neither
    // leaves the form in the submitting state.
    void validationFailuresSendNothing()
    {
        Fixture f;
        f.fields.createMetaReplies.append(ok(meta(R"([
            {"fieldId":"customfield_1","name":"Zone","required":true,"schema":{"type":"string"}},
            {"fieldId":"summary","name":"Summary","required":true,"schema":{"type":"string"}}])")));
        f.projects.projectReplies.queued.append(ok(project({story})));
        await(f.vm->loadIssueTypes());
        QTRY_VERIFY(!f.vm->isLoadingMeta());
        QVERIFY(!await(f.vm->submit()));
        // The messages do not follow the metadata, which lists Zone first.
        QCOMPARE(f.vm->errorText(), QString::fromUtf8("Please fill in all required fields:\n\u2022 Summary is required\n"
                                                      "\u2022 Zone is required"));
        // Summary is not an extra row, so Zone is row 0, and the row carries the same sentence as
        // the list.
        QCOMPARE(f.vm->fieldsModel()->data(f.vm->fieldsModel()->index(0), CreateFieldListModel::ValidationErrorRole).toString(),
                 QString("Zone is required"));
        f.vm->setSummary("S");
        f.vm->setFieldText("customfield_1", "z");
        // The fields are filled by now, so the missing type is what stops this submit.
        f.vm->setSelectedIssueTypeId("");
        QVERIFY(!await(f.vm->submit()));
        QCOMPARE(f.vm->errorText(), QString("Please select an issue type"));
        QVERIFY(f.creator.calls.isEmpty());
        QVERIFY(!f.vm->isSubmitting());
    }

    // Each message goes as its field gets a value, and the message at the
    // foot follows: the list shrinks to the one left, then goes.
    void messagesGoAsTheirFieldsAreMended()
    {
        Fixture f;
        f.fields.createMetaReplies.append(ok(meta(R"([
            {"fieldId":"customfield_1","name":"Zone","required":true,"schema":{"type":"string"}},
            {"fieldId":"parent","name":"Parent","required":true,"schema":{"type":"issuelink"}},
            {"fieldId":"summary","name":"Summary","required":true,"schema":{"type":"string"}}])")));
        f.projects.projectReplies.queued.append(ok(project({story})));
        await(f.vm->loadIssueTypes());
        QTRY_VERIFY(!f.vm->isLoadingMeta());
        QVERIFY(!await(f.vm->submit()));
        // The keys come sorted by field id, whatever the order in the metadata.
        QCOMPARE(f.vm->validationErrors().keys(), (QStringList{"customfield_1", "parent", "summary"}));

        // Whitespace is still no value, so the message has to stay.
        f.vm->setSummary("   ");
        QCOMPARE(f.vm->validationErrors().value("summary"), QString("Summary is required"));
        f.vm->setSummary("S");
        QVERIFY(!f.vm->validationErrors().contains("summary"));
        QCOMPARE(f.vm->errorText(), QString::fromUtf8("Please fill in all required fields:\n\u2022 Parent is required\n"
                                                      "\u2022 Zone is required"));
        f.vm->setSelectedParent(issue("HBR-1", "Epic one"));
        QCOMPARE(f.vm->validationErrors().keys(), QStringList{"customfield_1"});
        // With one message left, the heading and the bullet go and the sentence stands alone.
        QCOMPARE(f.vm->errorText(), QString("Zone is required"));
        // Looks the row up by its field id. A missing row gives a text of its own and not an empty
        // string, or the last check for an empty message would pass with the row gone.
        const auto zoneMessage = [&] {
            CreateFieldListModel *rows = f.vm->fieldsModel();
            for (int row = 0; row < rows->rowCount(); ++row) {
                if (rows->data(rows->index(row), CreateFieldListModel::FieldIdRole).toString() == "customfield_1")
                    return rows->data(rows->index(row), CreateFieldListModel::ValidationErrorRole).toString();
            }
            return QString("no row");
        };
        QCOMPARE(zoneMessage(), QString("Zone is required"));
        f.vm->setFieldText("customfield_1", "z");
        QVERIFY(f.vm->validationErrors().isEmpty());
        QCOMPARE(f.vm->errorText(), QString());
        QCOMPARE(zoneMessage(), QString());
        // A failure of another kind stays while the form is edited.
        f.creator.replies.append(fail("Server error (503)."));
        // The three required fields now have values, so this submit gets past validation and fails
        // at the creator.
        QVERIFY(!await(f.vm->submit()));
        f.vm->setSummary("S2");
        QCOMPARE(f.vm->errorText(), QString("Failed to create issue: Server error (503)."));
    }

    // The form keeps what was typed for Story, so that going back to it loses nothing, while the
    // request is limited to the fields in the chosen type's metadata. Jira turns down a request
    // that sets a field the type does not offer.
    void valuesOfFieldsTheNewTypeLacksAreKeptButNotSent()
    {
        Fixture f;
        f.loadStory();
        f.vm->setFieldText("customfield_10037", "ACME-1");
        f.fields.createMetaReplies.append(ok(meta(taskFields)));
        f.vm->setSelectedIssueType(task);
        QTRY_VERIFY(!f.vm->isLoadingMeta());
        QCOMPARE(f.vm->form().textValue("customfield_10037"), QString("ACME-1"));
        f.vm->setSummary("S");
        f.vm->setFieldNumber("customfield_10016", 5);
        f.creator.replies.append(ok(CreateIssueResponse{"1", "HBR-46", "self"}));
        f.issues.issueReplies.queued.append(ok(issue("HBR-46", "S")));
        QVERIFY(await(f.vm->submit()));
        const QJsonObject sent = f.sentFields();
        QVERIFY(!sent.contains("customfield_10037"));
        // Team was never typed, only filled from Story's default, and is held back in the same
        // way.
        QVERIFY(!sent.contains("customfield_10030"));
        QCOMPARE(sent.value("customfield_10016").toDouble(), 5.0);
    }

    void parentCandidatesLoadOnceWithQuotedTypes()
    {
        Fixture f;
        await(f.vm->loadParentCandidates()); // no type chosen: nothing
        QVERIFY(f.issues.searchCalls.isEmpty());
        QVERIFY(!f.vm->isLoadingParents());
        f.projects.projectReplies.queued.append(ok(project({story, epic})));
        f.fields.createMetaReplies.append(ok(meta(taskFields)));
        await(f.vm->loadIssueTypes());
        // The first call fails, the second loads the list and the third finds it there, so three
        // calls make two searches. A failure is not remembered as an empty list.
        f.issues.searchReplies.queued = {fail("offline"), {{issue("HBR-1", "Epic one")}}};
        await(f.vm->loadParentCandidates());
        await(f.vm->loadParentCandidates());
        await(f.vm->loadParentCandidates());
        QCOMPARE(f.issues.searchCalls.size(), 2);
        // Story is chosen, so the search asks for types that stand above it, here Epic. Type names
        // are quoted because JQL would otherwise stumble over a name with a space in it.
        QCOMPARE(f.issues.searchCalls.at(1),
                 (std::pair<QString, int>{R"(project = "HBR" AND issuetype in ("Epic") ORDER BY updated DESC)", 50}));
        // Takes a key and finds the issue among the candidates loaded before.
        f.vm->chooseParent("HBR-1");
        QCOMPARE(f.vm->form().selectedParent->key(), QString("HBR-1"));
    }

    void userSearchAnswersTheLatestQuery()
    {
        Fixture f;
        const auto slow = std::make_shared<Gate>();
        // The first reply waits at the gate and the second does not, so the answer to the earlier
        // query arrives last.
        f.users.searchReplies.queued = {{{user("a", "Old")}, {}, slow}, {{user("b", "New")}}};
        f.vm->startSearchUsers("o");
        f.vm->startSearchUsers(" ne ");
        // The text goes to the service as typed, spaces included. Both searches are sent, as a
        // newer one does not wait for the older.
        QCOMPARE(f.users.searchCalls, (QStringList{"o", " ne "}));
        slow->release();
        // Gives the late answer Old its chance to arrive; it must not replace New.
        QCoreApplication::processEvents();
        QCOMPARE(f.vm->userSearchResults().size(), 1);
        QCOMPARE(f.vm->userSearchResults().at(0).displayName, QString("New"));
        // A blank query clears the results without a request, so the count of searches stays at 2.
        await(f.vm->searchUsers("   "));
        QVERIFY(f.vm->userSearchResults().isEmpty());
        QCOMPARE(f.users.searchCalls.size(), 2);
    }

    // The form and the editor's content are kept equal in both directions: a document set in the
    // editor reaches the form, and text set on the form reaches the editor. Empty text gives no
    // description at all, not an empty document.
    void descriptionFollowsTheEditor()
    {
        Fixture f;
        const ADFDocument edited = ADFDocument::fromPlainText("From the editor");
        f.vm->descriptionContent()->setDocument(edited);
        QCOMPARE(f.vm->form().description, std::optional(edited));
        f.vm->setDescriptionText("Typed");
        QCOMPARE(f.vm->descriptionContent()->document(), std::optional(ADFDocument::fromPlainText("Typed")));
        f.vm->setDescriptionText("");
        QVERIFY(!f.vm->form().description);
        QVERIFY(!f.vm->descriptionContent()->hasDocument());
    }

    void assignableUsersLoadUntilTheyArrive()
    {
        Fixture f;
        // An error, an empty list, then Ann. Neither of the first two counts as loaded, so the
        // next call asks again; the fourth finds Ann and sends nothing, which makes 3 requests for
        // 4 calls.
        f.users.assignableReplies.queued = {{{}, "offline", {}}, {QList<JiraUser>()}, {{user("u1", "Ann")}}};
        await(f.vm->loadAssignableUsers());
        await(f.vm->loadAssignableUsers());
        await(f.vm->loadAssignableUsers());
        await(f.vm->loadAssignableUsers());
        QCOMPARE(f.users.assignableCalls.size(), 3);
        f.vm->chooseAssignee("u1");
        QCOMPARE(f.vm->form().selectedAssignee->displayName, QString("Ann"));
    }
};

// Runs on a QCoreApplication, which has the event loop the replies need but no GUI. A test that
// needs a window has no place in this class.
QTEST_GUILESS_MAIN(tst_CreateIssueViewModel)
#include "tst_CreateIssueViewModel.moc"
