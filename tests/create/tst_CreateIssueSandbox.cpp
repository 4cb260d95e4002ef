// The create view model over the real services and REST client against the
// sandbox site: an issue with a custom select field and one attachment, and
// a create request that is never sent twice.

#include "create/ApiIssueCreator.h"
#include "create/CreateFieldListModel.h"
#include "create/CreateIssueViewModel.h"
#include "create/CreateTestFakes.h"
#include "services/PendingAttachmentListModel.h"
#include "services/AttachmentService.h"
#include "services/BoardService.h"
#include "services/FieldService.h"
#include "services/IssueService.h"
#include "services/ProjectService.h"
#include "services/ServiceHarness.h"
#include "services/UserService.h"

#include "SandboxFault.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Everything one test needs, wired together. Members are destroyed in reverse order, so the view
// model goes before the services and analytics it has raw pointers to, and those go before the
// harness with the client they use. Keep `harness` first and `vm` after the services.
struct Site
{
    ServiceHarness harness;
    std::unique_ptr<ProjectService> projects;
    std::unique_ptr<FieldService> fields;
    std::unique_ptr<IssueService> issues;
    std::unique_ptr<AttachmentService> attachments;
    std::unique_ptr<UserService> users;
    std::unique_ptr<ApiIssueCreator> creator;
    RecordingAnalytics analytics;
    std::unique_ptr<CreateIssueViewModel> vm;
    // Keys handed to the created callback, in order; tests read it to see that a create was
    // reported once, or not at all.
    QStringList createdKeys;

    // Must succeed before anything else is used: on false the view model is still null, which is
    // why the tests verify the result first.
    bool start()
    {
        if (!harness.start())
            return false;
        JiraAPIClient *client = harness.client.get();
        projects = std::make_unique<ProjectService>(client);
        fields = std::make_unique<FieldService>(client);
        issues = std::make_unique<IssueService>(client);
        attachments = std::make_unique<AttachmentService>(client);
        users = std::make_unique<UserService>(client);
        creator = std::make_unique<ApiIssueCreator>(client);
        vm = std::make_unique<CreateIssueViewModel>(
            "HBR", CreateIssueViewModel::Services{projects.get(), fields.get(), issues.get(), attachments.get(),
                                                  users.get(), creator.get(), &analytics});
        // The callback holds this Site's address, so a Site must stay where it was started and not
        // be moved or copied.
        vm->setOnIssueCreated([this](const JiraIssue &issue) { createdKeys.append(issue.key()); });
        return true;
    }

    // Loads the types and the Story metadata (or another type's) with a
    // summary filled in.
    bool prepareStory(const QString &typeId = QStringLiteral("10001"))
    {
        await(vm->loadIssueTypes());
        // Loading may already have selected a type. Only a different one is set, and after a
        // failed load none is, so the wait below then decides the result.
        if (!vm->error() && vm->selectedIssueTypeId() != typeId)
            vm->setSelectedIssueTypeId(typeId);
        // The metadata arrives on its own after a type is selected, so "not loading" is not
        // enough: it is also true before a load begins and after one has failed. The summary field
        // and the type id show that usable metadata is there for the type asked for.
        if (!QTest::qWaitFor([&] { return !vm->isLoadingMeta() && vm->createMeta()
                                          && vm->createMeta()->fields.contains(QStringLiteral("summary"))
                                          && vm->selectedIssueTypeId() == typeId; }, 10000))
            return false;
        vm->setSummary(QStringLiteral("Created from the create sheet"));
        return true;
    }

    // The key the next created issue will get, found by counting: with 45 issues in the project it
    // is HBR-46. This holds only while the numbers have no gaps, and it must be called before
    // submitting, since afterwards the new issue is counted too.
    QString nextKey() const
    {
        return QStringLiteral("HBR-%1").arg(harness.sandbox.site(harness.sandbox.cloudId())->rankedKeys("HBR").size() + 1);
    }
};

// Row of a field in the sheet's list, or -1 when the list does not show it.
int rowOf(const Site &site, const char *fieldId)
{
    CreateFieldListModel *rows = site.vm->fieldsModel();
    for (int i = 0; i < rows->rowCount(); ++i) {
        if (rows->data(rows->index(i), CreateFieldListModel::FieldIdRole).toString() == QLatin1String(fieldId))
            return i;
    }
    return -1;
}

} // namespace

// Each test starts its own Site, so stored issues, scripted replies, faults and shortened timeouts
// do not carry over to the next one.
class tst_CreateIssueSandbox : public QObject
{
    Q_OBJECT

private slots:
    void createsAnIssueWithACustomSelectAndOneAttachment()
    {
        Site site;
        QVERIFY(site.start());
        QVERIFY(site.prepareStory());
        QCOMPARE(site.vm->errorText(), QString());
        // The reporter defaults to the signed-in user; Team is a custom select.
        QVERIFY(site.vm->form().userValue("reporter"));
        // An unknown field or one without allowed values gives an empty list here, so the size
        // check below fails the test before an index can run past the end.
        const auto teams = site.vm->createMeta()->fields.value("customfield_10030").allowedValues.value_or(QList<AllowedValue>());
        QVERIFY(teams.size() >= 2);
        // Takes the second option, so that a form which merely sent the first one would not pass.
        site.vm->setFieldOption("customfield_10030", teams.at(1).id);

        QTemporaryDir dir;
        const QString path = dir.filePath("notes.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("release notes\n");
        // Closing writes the buffered text out, so the file is complete on disk before the model
        // is asked to add it.
        file.close();
        await(site.vm->pendingAttachmentsModel()->addFiles({QUrl::fromLocalFile(path)}));
        QCOMPARE(site.vm->pendingAttachmentsModel()->count(), 1);

        const auto issue = await(site.vm->submit());
        QVERIFY2(issue, qPrintable(site.vm->errorText()));
        QCOMPARE(site.createdKeys, QStringList{issue->key()});
        QCOMPARE(issue->fields().summary, QString("Created from the create sheet"));

        // Looks into the sandbox's own store instead of the returned issue, so the check covers
        // what the site kept and not what the client believes it sent.
        const QJsonObject stored = site.harness.sandbox.site(site.harness.sandbox.cloudId())->issueJson(issue->key());
        const QJsonObject fields = stored.value("fields").toObject();
        QCOMPARE(fields.value("customfield_10030").toObject().value("id").toString(), teams.at(1).id);
        const QJsonArray files = fields.value("attachment").toArray();
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.at(0).toObject().value("filename").toString(), QString("notes.txt"));
        QCOMPARE(site.analytics.propertyMaps.at(0).value("attachments").toInt(), 1);

        // It shows on the project's board.
        BoardService boards(site.harness.client.get());
        const auto onBoard = await(boards.fetchBoardIssues(1, std::nullopt));
        QVERIFY(std::any_of(onBoard.cbegin(), onBoard.cend(),
                            [&](const JiraIssue &i) { return i.key() == issue->key(); }));
    }

    void aFailedCreateIsSentOnce_data()
    {
        QTest::addColumn<int>("status"); // 0: the server never answers
        QTest::newRow("503") << 503;
        QTest::newRow("500") << 500;
        QTest::newRow("timeout") << 0;
    }

    void aFailedCreateIsSentOnce()
    {
        QFETCH(int, status);
        Site site;
        QVERIFY(site.start());
        QVERIFY(site.prepareStory());
        ScriptedReply reply;
        if (status == 0) {
            reply.neverAnswer = true;
            // Shortened only now, after the types and metadata were loaded, so that the brief
            // limits apply to the submit and not to the preparation.
            site.harness.client->setTimeouts(std::chrono::milliseconds(300), std::chrono::milliseconds(2000));
        } else {
            reply = ServiceHarness::json(R"({"errorMessages":["Try again later."]})", status);
        }
        site.harness.script("POST", "api/3/issue", reply);
        const auto issue = await(site.vm->submit());
        QVERIFY(!issue);
        // A create that was sent but never answered may have happened: the
        // site, searched, does not have it, so it was not created.
        const QString expected = status == 0 ? QStringLiteral("The issue was not created: the server did not confirm it "
                                                              "and Tavolin did not find it on the site")
                                             : QStringLiteral("Failed to create issue: ");
        QVERIFY2(site.vm->errorText().startsWith(expected), qPrintable(site.vm->errorText()));
        // The point of the test: creating is not repeatable, and a second POST after an unclear
        // answer could leave two issues on the site.
        QCOMPARE(site.harness.requests("POST", "api/3/issue").size(), 1);
        // The sheet must leave its submitting state after a failure too, or the user could not try
        // again.
        QVERIFY(!site.vm->isSubmitting());
        QVERIFY(site.createdKeys.isEmpty());
    }

    void uploadsWithoutTheirRepliesAreNotKeptToSendAgain_data()
    {
        QTest::addColumn<QString>("fault");   // on every upload to the new issue
        QTest::addColumn<QStringList>("kept"); // handed to the new issue's panel to upload again
        QTest::addColumn<int>("onSite");       // copies of each file on the site
        // In the two rows with lost replies the site stores the files first, so one copy of each
        // is there and nothing is left to upload. With "hang" nothing is stored, so both files are
        // kept.
        QTest::newRow("replies dropped") << "act-then-drop" << QStringList() << 1;
        QTest::newRow("replies cut") << "act-then-cut" << QStringList() << 1;
        QTest::newRow("no replies, not done") << "hang" << QStringList{"plan.txt", "notes.txt"} << 0;
    }

    // The files reached the site though their replies were lost: the new
    // issue, read back, shows them, so none waits to be uploaded a second
    // time; a file it does not show is kept, with a note naming it.
    void uploadsWithoutTheirRepliesAreNotKeptToSendAgain()
    {
        QFETCH(QString, fault);
        QFETCH(QStringList, kept);
        QFETCH(int, onSite);
        Site site;
        QVERIFY(site.start());
        QVERIFY(site.prepareStory());
        // Needed before the submit, because the fault below is tied to the attachment path of an
        // issue that does not exist yet.
        const QString key = site.nextKey();
        PendingAttachment plan;
        plan.filename = QStringLiteral("plan.txt");
        plan.data = "the plan\n";
        PendingAttachment notes;
        notes.filename = QStringLiteral("notes.txt");
        notes.data = "notes\n";
        site.vm->pendingAttachmentsModel()->setAttachments({plan, notes});
        const std::optional<SandboxFault> parsed = SandboxFault::parse(
            QStringLiteral("POST /ex/jira/*/rest/api/3/issue/%1/attachments=%2").arg(key, fault), nullptr);
        QVERIFY(parsed);
        site.harness.sandbox.addFault(*parsed);
        // Only this fault has to run into a timeout; the others end the reply themselves, so they
        // keep the normal limits.
        if (fault == QLatin1String("hang"))
            site.harness.client->setTimeouts(std::chrono::milliseconds(500), std::chrono::milliseconds(5000));

        const auto issue = await(site.vm->submit());
        QVERIFY2(issue, qPrintable(site.vm->errorText()));
        QCOMPARE(issue->key(), key);
        // One request for each of the two files: a lost reply must not make the client upload a
        // file again.
        QCOMPARE(site.harness.requests("POST", "api/3/issue/" + key + "/attachments").size(), 2);
        QStringList onSiteNames;
        const QJsonArray files = site.harness.sandbox.site(site.harness.sandbox.cloudId())
                                     ->issueJson(key)[QStringLiteral("fields")][QStringLiteral("attachment")]
                                     .toArray();
        for (const QJsonValue &file : files)
            onSiteNames.append(file[QStringLiteral("filename")].toString());
        QStringList expected;
        // One round gives plan.txt and notes.txt in the order they were added, and zero rounds an
        // empty list. A file uploaded twice would make the site's list longer than this.
        for (int i = 0; i < onSite; ++i)
            expected << QStringLiteral("plan.txt") << QStringLiteral("notes.txt");
        QCOMPARE(onSiteNames, expected);
        QStringList keptNames;
        for (const PendingAttachment &file : site.vm->failedUploads())
            keptNames.append(file.filename);
        QCOMPARE(keptNames, kept);
        // Files found on the new issue are said in the window's notice.
        QCOMPARE(site.vm->createdNotice(),
                 kept.isEmpty() ? QStringLiteral("The server did not confirm the uploads of plan.txt, notes.txt, so "
                                                 "Tavolin re-read %1: they are attached.").arg(key)
                                : QString());
        if (kept.isEmpty()) {
            QCOMPARE(site.vm->failedUploadMessage(), QString());
        } else {
            QVERIFY2(site.vm->failedUploadMessage().startsWith(
                         QStringLiteral("The server did not confirm the uploads of plan.txt, notes.txt and the "
                                        "issue's attachments do not show them")),
                     qPrintable(site.vm->failedUploadMessage()));
        }
    }

    // An epic's release notes, typed as two lines in a paragraph field: sent
    // as the document the site takes, and the site holds both lines.
    void paragraphFieldsAreSentAsDocuments()
    {
        Site site;
        QVERIFY(site.start());
        // Another type than the default Story, as this test needs one that offers the release
        // notes field.
        QVERIFY(site.prepareStory(QStringLiteral("10000")));
        CreateFieldListModel *rows = site.vm->fieldsModel();
        int row = -1;
        for (int i = 0; i < rows->rowCount(); ++i) {
            if (rows->data(rows->index(i), CreateFieldListModel::FieldIdRole).toString() == QLatin1String("customfield_10035"))
                row = i;
        }
        // Stops here when the field is not in the list, so the lookups below do not use row -1.
        QVERIFY(row >= 0);
        QCOMPARE(rows->data(rows->index(row), CreateFieldListModel::ControlRole).toString(), QStringLiteral("textArea"));
        site.vm->setFieldText(QStringLiteral("customfield_10035"), QStringLiteral("Faster start\nNo crash on a read-only cache"));
        // The row gives back the typed text with its line break, although the request will carry
        // it as a document; the editor never has to show the document form.
        QCOMPARE(rows->data(rows->index(row), CreateFieldListModel::TextValueRole).toString(),
                 QStringLiteral("Faster start\nNo crash on a read-only cache"));

        const auto issue = await(site.vm->submit());
        QVERIFY2(issue, qPrintable(site.vm->errorText()));
        const QJsonObject stored = site.harness.sandbox.site(site.harness.sandbox.cloudId())->issueJson(issue->key());
        const QJsonObject notes = stored.value("fields").toObject().value("customfield_10035").toObject();
        QCOMPARE(notes.value("type").toString(), QStringLiteral("doc"));
        const QJsonArray paragraphs = notes.value("content").toArray();
        // Checked before the second paragraph is read, because at(1) needs it to exist. The
        // lookups inside it are forgiving: a missing key or index gives an empty string and a
        // failed comparison.
        QCOMPARE(paragraphs.size(), 2);
        QCOMPARE(paragraphs.at(1)[QStringLiteral("content")][0][QStringLiteral("text")].toString(),
                 QStringLiteral("No crash on a read-only cache"));
    }

    // A field the site refuses is named beside it, and in the sheet's
    // message; the message goes once that field changes, not before.
    void aRefusedFieldIsNamedBesideIt()
    {
        Site site;
        QVERIFY(site.start());
        QVERIFY(site.prepareStory());
        // The sheet does not judge this text itself, so the request goes out and the refusal comes
        // from the site.
        site.vm->setFieldText(QStringLiteral("customfield_10038"), QStringLiteral("not a link at all::"));
        QVERIFY(!await(site.vm->submit()));
        QCOMPARE(site.vm->fieldMessages().value(QStringLiteral("customfield_10038")),
                 QStringLiteral("Design link: Not a valid URL"));
        QCOMPARE(site.vm->errorText(), QStringLiteral("Failed to create issue: HTTP 400: Design link: Not a valid URL"));
        // The list model must carry the same message as fieldMessages(), since a row shows its
        // error through this role.
        QCOMPARE(site.vm->fieldsModel()->data(site.vm->fieldsModel()->index(rowOf(site, "customfield_10038")),
                                              CreateFieldListModel::ValidationErrorRole).toString(),
                 QStringLiteral("Design link: Not a valid URL"));

        // Another field changes: the sheet's message goes, the field's stays.
        site.vm->setSummary(QStringLiteral("Created with a design link"));
        QCOMPARE(site.vm->errorText(), QString());
        QCOMPARE(site.vm->fieldMessages().value(QStringLiteral("customfield_10038")),
                 QStringLiteral("Design link: Not a valid URL"));
        // The field itself changes: its message goes, and the issue is created.
        site.vm->setFieldText(QStringLiteral("customfield_10038"), QStringLiteral("https://design.example/harbor"));
        // Gone as soon as the value differs from the one refused, before any new submit.
        QVERIFY(site.vm->fieldMessages().isEmpty());
        QVERIFY(await(site.vm->submit()));
    }

    // The site refuses a summary of more than 255 characters: its message
    // stays until the form changes; the shorter summary is then created.
    void aRefusalGoesWhenTheFormChanges()
    {
        Site site;
        QVERIFY(site.start());
        QVERIFY(site.prepareStory());
        // 300 characters is over the site's limit of 255, but the form's own check only asks for a
        // summary that is not blank, so the request is sent and refused there.
        site.vm->setSummary(QString(300, QLatin1Char('x')));
        QVERIFY(!await(site.vm->submit()));
        QVERIFY2(site.vm->errorText().startsWith(QStringLiteral("Failed to create issue: "))
                     && site.vm->errorText().contains(QStringLiteral("Summary must be less than 255 characters.")),
                 qPrintable(site.vm->errorText()));
        site.vm->setSummary(QString(200, QLatin1Char('x')));
        QCOMPARE(site.vm->errorText(), QString());
        QVERIFY(await(site.vm->submit()));
        // Two submits but one key: the refused attempt did not reach the created callback.
        QCOMPARE(site.createdKeys.size(), 1);
    }

    void aFailedReadBackStillReportsTheCreatedIssue()
    {
        Site site;
        QVERIFY(site.start());
        QVERIFY(site.prepareStory());
        const QString key = site.nextKey();
        // The failure is scripted four times, so a read that is tried again can meet it again.
        for (int i = 0; i < 4; ++i)
            site.harness.script("GET", "api/3/issue/" + key, ServiceHarness::json(R"({"errorMessages":["boom"]})", 500));
        const auto issue = await(site.vm->submit());
        // The create succeeded even though the issue could not be read back, so submit still
        // returns an issue with the new key. Reporting a failure here would invite the user to
        // create it a second time.
        QVERIFY(issue);
        QCOMPARE(issue->key(), key);
        QCOMPARE(site.createdKeys, QStringList{key});
        QCOMPARE(site.harness.requests("POST", "api/3/issue").size(), 1);
        QVERIFY(!site.harness.sandbox.site(site.harness.sandbox.cloudId())->issueJson(key).isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_CreateIssueSandbox)
#include "tst_CreateIssueSandbox.moc"
