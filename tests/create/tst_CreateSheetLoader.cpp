#include "create/CreateSheetLoader.h"
#include "create/CreateTestSupport.h"
#include "model/JiraProject.h"
#include "support/FakeFieldService.h"
#include "support/FakeIssueService.h"
#include "support/FakeProjectService.h"
#include "support/FakeUserService.h"
#include "support/TaskRunner.h"

#include <QtTest>

using namespace CreateTest;

namespace {

const JiraIssueType storyType = issueType("10001", "Story");
const JiraIssueType taskType = issueType("10002", "Task");

JiraProject projectWith(const QList<JiraIssueType> &types)
{
    JiraProject p;
    p.id = "1";
    p.key = "HBR";
    p.issueTypes = types;
    return p;
}

CreateMetaResponse storyMeta()
{
    return meta(R"([{"fieldId":"summary","name":"Summary","required":true,"schema":{"type":"string"}}])");
}

CreateMetaResponse taskMeta()
{
    return meta(R"([{"fieldId":"customfield_10016","name":"Points","required":false,"schema":{"type":"number"}}])");
}

QCoro::Task<void> passGate(GatePtr gate)
{
    if (gate)
        co_await gate->wait();
}

// A loader of project "HBR" over the shared fakes; what it tells its owner
// goes to `told`, one line a hook.
struct LoaderFixture
{
    FakeProjectService projects;
    FakeFieldService fields;
    FakeIssueService issues;
    FakeUserService users;
    QStringList told;
    // Holds the owner's application of the metadata back while set.
    GatePtr applying;
    CreateSheetLoader loader{"HBR",
                             {&projects, &fields, &issues, &users},
                             {.clearError = [this] { told.append("clear"); },
                              .showFailure = [this](const QString &message) { told.append("failure: " + message); },
                              .metaLoadStarted = [this] { told.append("started"); },
                              .applyMeta =
                                  [this](CreateMetaResponse meta) {
                                      told.append("apply " + meta.fields.keys().join(','));
                                      return passGate(applying);
                                  },
                              .metaApplied = [this](const QString &id) { told.append("applied " + id); }}};
};

} // namespace

class tst_CreateSheetLoader : public QObject
{
    Q_OBJECT

private slots:
    // A failed load of the issue types is shown and named; Retry loads them
    // again, clearing the message first.
    void issueTypesFailAndLoadOnRetry()
    {
        LoaderFixture f;
        f.projects.projectReplies.queued = {{{}, "The server is unavailable.", {}}, {projectWith({storyType})}};
        await(f.loader.loadIssueTypes());
        QCOMPARE(f.told, (QStringList{"clear", "failure: Failed to load issue types: The server is unavailable."}));
        QCOMPARE(f.loader.failedLoad(), CreateSheetLoader::FailedLoad::IssueTypes);
        QVERIFY(!f.loader.isLoadingIssueTypes());

        f.told.clear();
        QSignalSpy typesChanged(&f.loader, &CreateSheetLoader::issueTypesChanged);
        f.loader.retryLoad(std::nullopt);
        QTRY_COMPARE(f.projects.projectCalls, (QStringList{"HBR", "HBR"}));
        QTRY_COMPARE(f.loader.issueTypes(), QList<JiraIssueType>{storyType});
        QCOMPARE(typesChanged.count(), 1);
        QCOMPARE(f.told, QStringList{"clear"});
        QCOMPARE(f.loader.failedLoad(), CreateSheetLoader::FailedLoad::None);
        f.loader.retryLoad(storyType); // nothing failed: nothing loads
        QCOMPARE(f.projects.projectCalls.size(), 2);
        QVERIFY(f.fields.createMetaCalls.isEmpty());
    }

    // Only the latest metadata load reaches the form, and it counts as under
    // way until the form has applied it; a type asked for while the form
    // applies the one before makes that one no longer the latest.
    void onlyTheLatestMetadataReachesTheForm()
    {
        LoaderFixture f;
        const GatePtr storyReply = makeGate();
        const GatePtr taskReply = makeGate();
        f.fields.createMetaReplies = {{storyMeta(), {}, storyReply}, {taskMeta(), {}, taskReply}};
        QSignalSpy loadingChanged(&f.loader, &CreateSheetLoader::isLoadingMetaChanged);
        f.loader.loadCreateMeta(storyType.id);
        f.loader.loadCreateMeta(taskType.id);
        QCOMPARE(f.fields.createMetaCalls,
                 (QList<std::pair<QString, QString>>{{"HBR", storyType.id}, {"HBR", taskType.id}}));
        storyReply->release();
        QCoreApplication::processEvents();
        QCOMPARE(f.told, (QStringList{"started", "started"}));
        QVERIFY(f.loader.isLoadingMeta());

        f.applying = makeGate();
        const GatePtr taskApplied = f.applying;
        taskReply->release();
        QTRY_COMPARE(f.told.size(), 3);
        QCOMPARE(f.told.last(), QString("apply customfield_10016"));
        QVERIFY(f.loader.isLoadingMeta());

        // Story is chosen again while Task's metadata goes into the form.
        f.applying.reset();
        f.fields.createMetaReplies = {{storyMeta()}};
        f.loader.loadCreateMeta(storyType.id);
        QTRY_COMPARE(f.told.mid(3), (QStringList{"started", "apply summary", "applied " + storyType.id}));
        QVERIFY(!f.loader.isLoadingMeta());
        taskApplied->release();
        QCoreApplication::processEvents();
        QCOMPARE(f.told.size(), 6); // Task's load is no longer the latest
        QVERIFY(!f.loader.isLoadingMeta());
        QCOMPARE(loadingChanged.count(), 2);
    }

    // A failed metadata load of the latest type is shown and named, that of
    // a type chosen before is not; Retry loads the type the form holds then,
    // and a load that succeeds clears the message.
    void failedMetadataIsRetriedForTheTypeHeldNow()
    {
        LoaderFixture f;
        const GatePtr earlier = makeGate();
        f.fields.createMetaReplies = {{{}, "Gone.", earlier}, {{}, "Not found.", {}}};
        f.loader.loadCreateMeta(storyType.id);
        f.loader.loadCreateMeta(taskType.id);
        earlier->release();
        QTRY_VERIFY(!f.loader.isLoadingMeta());
        QCOMPARE(f.told, (QStringList{"started", "started", "failure: Failed to load field metadata: Not found."}));
        QCOMPARE(f.loader.failedLoad(), CreateSheetLoader::FailedLoad::Metadata);

        f.told.clear();
        f.loader.retryLoad(std::nullopt); // no type held: the message goes, nothing loads
        QCOMPARE(f.told, QStringList{"clear"});
        QCOMPARE(f.fields.createMetaCalls.size(), 2);
        QCOMPARE(f.loader.failedLoad(), CreateSheetLoader::FailedLoad::None);

        f.fields.createMetaReplies = {{{}, "Not found.", {}}, {taskMeta()}};
        f.loader.loadCreateMeta(taskType.id);
        QTRY_VERIFY(!f.loader.isLoadingMeta());
        f.told.clear();
        f.loader.retryLoad(taskType);
        QTRY_VERIFY(!f.loader.isLoadingMeta());
        QCOMPARE(f.fields.createMetaCalls.last().second, taskType.id);
        QCOMPARE(f.told, (QStringList{"clear", "started", "apply customfield_10016", "applied " + taskType.id}));
        QCOMPARE(f.loader.failedLoad(), CreateSheetLoader::FailedLoad::None);
    }

    // The metadata of another type comes in after a failed load: its message
    // goes before the form gets the metadata.
    void metadataAfterAFailureClearsTheMessage()
    {
        LoaderFixture f;
        f.fields.createMetaReplies = {{{}, "Not found.", {}}, {storyMeta()}};
        await(f.loader.loadCreateMeta(taskType.id));
        await(f.loader.loadCreateMeta(storyType.id));
        QCOMPARE(f.told, (QStringList{"started", "failure: Failed to load field metadata: Not found.", "started",
                                      "clear", "apply summary", "applied " + storyType.id}));
    }

    void currentUserIsKeptOnceFetched()
    {
        LoaderFixture f;
        f.users.currentUserReplies.queued = {{{}, "offline", {}}, {user("me", "Me")}};
        QCOMPARE(await(f.loader.loadCurrentUser()), std::optional<JiraUser>());
        QVERIFY(!f.loader.currentUser());
        QCOMPARE(await(f.loader.loadCurrentUser())->accountId, QString("me"));
        QCOMPARE(f.loader.currentUser()->accountId, QString("me"));
        QCOMPARE(f.users.currentUserCalls, 2);
    }
};

QTEST_GUILESS_MAIN(tst_CreateSheetLoader)
#include "tst_CreateSheetLoader.moc"
