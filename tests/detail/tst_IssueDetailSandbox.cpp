// The detail view model over the real services and REST client against the
// sandbox site: a delete, an archive or an upload whose reply is lost. The
// site carried the change out (or not); the view model reads the issue again
// and goes by what the site holds, never sending the change a second time.

#include "detail/IssueDetailViewModel.h"
#include "services/AttachmentService.h"
#include "services/CommentService.h"
#include "services/IssueService.h"
#include "services/ProjectService.h"
#include "services/ServiceHarness.h"
#include "services/UserService.h"
#include "support/RecordingAnalytics.h"

#include "SandboxFault.h"

#include <QSignalSpy>
#include <QtTest>

namespace detailsandbox {

// Members stand in the order they depend on each other: the services take the harness's client,
// and the view model takes the services and the analytics as raw pointers. C++ destroys members in
// reverse, so the view model goes before what it points to; moving it further up would break that.
// The removal callback holds `this`, so a started panel has to stay where it is.
struct SandboxPanel
{
    ServiceHarness harness;
    std::unique_ptr<IssueService> issues;
    std::unique_ptr<CommentService> comments;
    std::unique_ptr<UserService> users;
    std::unique_ptr<AttachmentService> attachments;
    std::unique_ptr<ProjectService> projects;
    RecordingAnalytics analytics;
    std::unique_ptr<IssueDetailViewModel> vm;
    QStringList removed;

    // Builds the chain from the client up to the view model. On false nothing after the harness
    // exists and `vm` is still null, so a test checks the result before it touches the panel.
    bool start()
    {
        if (!harness.start())
            return false;
        // The client is taken from the harness after it has started, and the five services share
        // it, so one fault list, one set of timeouts and one request log cover whatever the view
        // model sends.
        JiraAPIClient *client = harness.client.get();
        issues = std::make_unique<IssueService>(client);
        comments = std::make_unique<CommentService>(client);
        users = std::make_unique<UserService>(client);
        attachments = std::make_unique<AttachmentService>(client);
        projects = std::make_unique<ProjectService>(client);
        vm = std::make_unique<IssueDetailViewModel>(issues.get(), comments.get(), users.get(), attachments.get(),
                                                    projects.get(), &analytics);
        // Keys are appended rather than flagged: the tests compare the whole list, so an issue
        // reported removed twice fails as surely as one not reported.
        vm->setOnIssueRemoved([this](const QString &key) { removed.append(key); });
        return true;
    }

    // A failed load is not thrown to the caller here, so success is judged by what the view model
    // holds afterwards: an issue, and the one asked for.
    bool open(const QString &key)
    {
        await(vm->loadIssue(key));
        return vm->issue() && vm->issue()->key() == key;
    }

    void fault(const QString &text)
    {
        // A text that does not parse fails the test with the text as its message. QVERIFY2 returns
        // from this helper alone, so no fault is added and the calling test runs on to its next
        // line.
        const std::optional<SandboxFault> parsed = SandboxFault::parse(text, nullptr);
        QVERIFY2(parsed, qPrintable(text));
        harness.sandbox.addFault(*parsed);
    }

    // Asks the sandbox object itself and not the client under test, so the tests compare the view
    // model with what the site really holds.
    JiraSite *site() const { return harness.sandbox.site(harness.sandbox.cloudId()); }

    // The names of the files the site holds on the issue, in order.
    QStringList filesOnSite(const QString &key) const
    {
        QStringList names;
        // A missing issue or field turns into an empty array and so into an empty list. Names that
        // occur twice are kept twice, which the upload test needs in order to tell the older
        // notes.txt from the new one.
        const QJsonArray files = site()->issueJson(key)[QStringLiteral("fields")][QStringLiteral("attachment")].toArray();
        for (const QJsonValue &file : files)
            names.append(file[QStringLiteral("filename")].toString());
        return names;
    }

    static PendingAttachment file(const QString &name, const QByteArray &data)
    {
        PendingAttachment pending;
        pending.filename = name;
        pending.data = data;
        return pending;
    }
};

} // namespace detailsandbox


// Qt Test runs each test once per row of its _data function, and each run builds its own sandbox
// and view model. The bodies share one order: open the issue, add the faults, clear the request
// log, act, then compare the panel with the site. Faults added earlier could hit the opening, and
// a log not cleared would count its requests too.
class tst_IssueDetailSandbox : public QObject
{
    Q_OBJECT

private slots:
    // In the first two rows the site did the delete and in the third it did not, though the client
    // got no proper reply each time. The notice is compared whole and the error by its start, so a
    // changed notice text has to be changed here as well.
    void aDeleteWithoutItsReplyGoesByTheSite_data()
    {
        QTest::addColumn<QString>("fault");     // on the DELETE; "" for none
        QTest::addColumn<bool>("goneBefore");    // someone else deleted the issue first
        QTest::addColumn<bool>("gone");          // the panel reports the issue removed
        QTest::addColumn<QString>("saveError");  // the start of the panel's message ("" for none)
        QTest::addColumn<QString>("notice");     // the owner's notice ("" for none)
        QTest::addColumn<bool>("event");         // "issue_deleted" is sent
        const QString found = "The server did not confirm the delete of HBR-12, so Tavolin re-read the issue: it is deleted.";
        QTest::newRow("reply dropped") << "act-then-drop" << false << true << "" << found << true;
        QTest::newRow("reply cut") << "act-then-cut" << false << true << "" << found << true;
        QTest::newRow("no reply, not done")
            << "hang" << false << false << "The delete of HBR-12 may not have gone through" << "" << false;
        // No fault is needed here, as the issue is gone before the panel asks. The panel still
        // reports it removed, but sends no event, since this delete was not its own; that is why
        // `event` has a column apart from `gone`.
        QTest::newRow("already deleted") << "" << true << true << "" << "HBR-12 was already deleted." << false;
    }

    void aDeleteWithoutItsReplyGoesByTheSite()
    {
        QFETCH(QString, fault);
        QFETCH(bool, goneBefore);
        QFETCH(bool, gone);
        QFETCH(QString, saveError);
        QFETCH(QString, notice);
        QFETCH(bool, event);
        detailsandbox::SandboxPanel panel;
        QVERIFY(panel.start());
        const QString key = QStringLiteral("HBR-12");
        QVERIFY(panel.open(key));
        QSignalSpy notices(panel.vm.get(), &IssueDetailViewModel::removalNotice);
        // The other delete goes through the service and past the view model, which therefore still
        // shows HBR-12 and only finds out when its own delete is answered.
        if (goneBefore)
            await(panel.issues->deleteIssue(key));
        if (!fault.isEmpty())
            panel.fault(QStringLiteral("DELETE /ex/jira/*/rest/api/3/issue/%1=%2*1").arg(key, fault));
        // A request that gets no answer ends by the client's timeout, so this row shortens it to
        // keep the test quick. The issue was opened before, under the harness's own timeouts.
        if (fault == QLatin1String("hang"))
            panel.harness.client->setTimeouts(std::chrono::milliseconds(500), std::chrono::milliseconds(5000));
        // In the "already deleted" row the other delete went through the same client: without this
        // the count below would be 2 and not 1.
        panel.harness.sandbox.clearRequestLog();

        QCOMPARE(await(panel.vm->deleteIssue()), gone);
        QCOMPARE(panel.harness.requests("DELETE", "api/3/issue/" + key).size(), 1);
        // The panel's answer has to match the site: when the delete hung, the issue is still
        // there, the call returned false and no key was reported.
        QCOMPARE(panel.site()->issueJson(key).isEmpty(), gone);
        QCOMPARE(panel.removed, gone ? QStringList{key} : QStringList());
        // Every text starts with "", so an empty expectation is checked as "no error at all";
        // startsWith alone would let an unexpected message pass.
        QVERIFY2(saveError.isEmpty() ? panel.vm->fieldEdits()->saveErrorText().isEmpty() : panel.vm->fieldEdits()->saveErrorText().startsWith(saveError),
                 qPrintable(panel.vm->fieldEdits()->saveErrorText()));
        QCOMPARE(notices.size(), notice.isEmpty() ? 0 : 1);
        if (!notice.isEmpty())
            QCOMPARE(notices.at(0).at(0).toString(), notice);
        QCOMPARE(panel.analytics.events.contains(QStringLiteral("issue_deleted")), event);
        QVERIFY(!panel.vm->isPerformingDestructiveAction());
    }

    void anArchiveWithoutItsReplyGoesByTheSite_data()
    {
        QTest::addColumn<QString>("fault");    // on the archive request
        QTest::addColumn<QString>("readFault"); // on the read of the issue afterwards ("" for none)
        QTest::addColumn<bool>("archived");     // the site archived it, and the panel reports it removed
        QTest::addColumn<QString>("saveError"); // the start of the panel's message ("" for none)
        QTest::addColumn<QString>("notice");    // the owner's notice ("" for none)
        // The sandbox, like a site that hands out no archived issue, answers
        // 404 when the issue is read again.
        const QString found =
            "The server did not confirm the archive of HBR-12, so Tavolin re-read the issue: it is archived or deleted.";
        QTest::newRow("reply dropped") << "act-then-drop" << "" << true << "" << found;
        QTest::newRow("reply cut") << "act-then-cut" << "" << true << "" << found;
        QTest::newRow("no reply, not done")
            << "hang" << "" << false << "The archive of HBR-12 may not have gone through" << "";
        // Here the site did archive the issue, but the read that should settle it is refused, so
        // the panel must not report a removal: `archived` is false although the site holds the
        // issue as archived.
        QTest::newRow("reply dropped, issue not read")
            << "act-then-drop" << "403" << false << "The server did not confirm the archive of HBR-12" << "";
    }

    void anArchiveWithoutItsReplyGoesByTheSite()
    {
        QFETCH(QString, fault);
        QFETCH(QString, readFault);
        QFETCH(bool, archived);
        QFETCH(QString, saveError);
        QFETCH(QString, notice);
        detailsandbox::SandboxPanel panel;
        QVERIFY(panel.start());
        const QString key = QStringLiteral("HBR-12");
        QVERIFY(panel.open(key));
        QSignalSpy notices(panel.vm.get(), &IssueDetailViewModel::removalNotice);
        // The path names no issue, as the archive request is one address for whatever is archived;
        // the fault therefore cannot be tied to HBR-12 as the delete's is.
        panel.fault(QStringLiteral("PUT /ex/jira/*/rest/api/3/issue/archive=%1*1").arg(fault));
        if (fault == QLatin1String("hang"))
            panel.harness.client->setTimeouts(std::chrono::milliseconds(500), std::chrono::milliseconds(5000));
        // This matches the same GET that opens the issue, so it may only be added once the issue
        // is open.
        if (!readFault.isEmpty())
            panel.fault(QStringLiteral("GET /ex/jira/*/rest/api/3/issue/%1=%2").arg(key, readFault));
        panel.harness.sandbox.clearRequestLog();

        QCOMPARE(await(panel.vm->archiveIssue()), archived);
        QCOMPARE(panel.harness.requests("PUT", "api/3/issue/archive").size(), 1);
        // The expectation comes from the fault and not from the `archived` column, because the two
        // differ in the row whose read is refused: archived on the site, not reported by the
        // panel.
        QCOMPARE(panel.site()->isArchived(key), fault != QLatin1String("hang"));
        QCOMPARE(panel.removed, archived ? QStringList{key} : QStringList());
        QVERIFY2(saveError.isEmpty() ? panel.vm->fieldEdits()->saveErrorText().isEmpty() : panel.vm->fieldEdits()->saveErrorText().startsWith(saveError),
                 qPrintable(panel.vm->fieldEdits()->saveErrorText()));
        QCOMPARE(panel.analytics.events.contains(QStringLiteral("issue_archived")), archived);
        QCOMPARE(notices.size(), notice.isEmpty() ? 0 : 1);
        if (!notice.isEmpty())
            QCOMPARE(notices.at(0).at(0).toString(), notice);
        QVERIFY(!panel.vm->isPerformingDestructiveAction());
    }

    void uploadsWithoutTheirRepliesGoByTheSite_data()
    {
        QTest::addColumn<QString>("uploadFault"); // on every upload
        QTest::addColumn<QString>("readFault");   // on the read of the issue afterwards ("" for none)
        QTest::addColumn<QStringList>("staged");  // still staged afterwards
        QTest::addColumn<QString>("saveError");   // the start of the panel's message ("" for none)
        QTest::addColumn<int>("onSite");          // copies of each file on the site
        QTest::newRow("replies dropped") << "act-then-drop" << "" << QStringList() << "" << 1;
        QTest::newRow("replies cut") << "act-then-cut" << "" << QStringList() << "" << 1;
        QTest::newRow("no replies, not done")
            << "hang" << "" << QStringList{"plan.txt", "notes.txt"}
            << "The server did not confirm the uploads of plan.txt, notes.txt and the issue's attachments do not show "
               "them"
            << 0;
        // The files did arrive, one copy of each, but the failing read leaves that unknown, so
        // both stay staged and the message says so.
        QTest::newRow("replies dropped, issue not read")
            << "act-then-drop" << "500" << QStringList{"plan.txt", "notes.txt"}
            << "The server did not confirm the uploads of plan.txt, notes.txt and Tavolin could not re-read" << 1;
    }

    void uploadsWithoutTheirRepliesGoByTheSite()
    {
        QFETCH(QString, uploadFault);
        QFETCH(QString, readFault);
        QFETCH(QStringList, staged);
        QFETCH(QString, saveError);
        QFETCH(int, onSite);
        detailsandbox::SandboxPanel panel;
        QVERIFY(panel.start());
        const QString key = QStringLiteral("HBR-7");
        QVERIFY(panel.open(key));
        // A file of the same name there already is not taken for the new one.
        await(panel.attachments->uploadAttachment(key, QStringLiteral("notes.txt"), QByteArray("older notes\n"), std::nullopt));
        // The issue was opened before the older notes.txt went up. Reading it again gives the view
        // model that file too, so both it and `before` start from the same attachments.
        await(panel.vm->refreshIssue(key));
        const QStringList before = panel.filesOnSite(key);
        panel.vm->setPendingAttachments({detailsandbox::SandboxPanel::file(QStringLiteral("plan.txt"), "the plan\n"),
                                         detailsandbox::SandboxPanel::file(QStringLiteral("notes.txt"), "new notes\n")});

        // Added after the older notes.txt was uploaded through this same path. It has to hold for
        // two requests, one for each staged file.
        panel.fault(QStringLiteral("POST /ex/jira/*/rest/api/3/issue/%1/attachments=%2").arg(key, uploadFault));
        if (uploadFault == QLatin1String("hang"))
            panel.harness.client->setTimeouts(std::chrono::milliseconds(500), std::chrono::milliseconds(5000));
        if (!readFault.isEmpty())
            panel.fault(QStringLiteral("GET /ex/jira/*/rest/api/3/issue/%1=%2").arg(key, readFault));
        panel.harness.sandbox.clearRequestLog();
        await(panel.vm->uploadPendingAttachments());

        QCOMPARE(panel.harness.requests("POST", "api/3/issue/" + key + "/attachments").size(), 2);
        QStringList expectedOnSite = before;
        // With `onSite` 1 the site must hold `before` followed by plan.txt and notes.txt, in the
        // order they were staged; with 0 it must hold `before` and nothing more. A file sent twice
        // would show as an extra name.
        for (int i = 0; i < onSite; ++i)
            expectedOnSite << QStringLiteral("plan.txt") << QStringLiteral("notes.txt");
        QCOMPARE(panel.filesOnSite(key), expectedOnSite);
        QStringList stagedNames;
        for (const PendingAttachment &file : panel.vm->pendingAttachments())
            stagedNames.append(file.filename);
        QCOMPARE(stagedNames, staged);
        QVERIFY2(saveError.isEmpty() ? panel.vm->uploadError().isEmpty() : panel.vm->uploadError().startsWith(saveError),
                 qPrintable(panel.vm->uploadError()));
        // Files found on the site are said, as any change the site was read back for.
        QCOMPARE(panel.vm->fieldEdits()->saveNoticeText(),
                 staged.isEmpty() ? QStringLiteral("The server did not confirm the uploads of plan.txt, notes.txt, so "
                                                   "Tavolin re-read the issue: they are attached.")
                                  : QString());
        QVERIFY(!panel.vm->isUploadingAttachments());
        // Files found on the site count as uploaded.
        const qsizetype uploadedEvent = panel.analytics.events.indexOf(QStringLiteral("attachments_uploaded"));
        // indexOf gives -1 when the event was not sent. When it was, the same index in
        // `propertyMaps` holds its properties, and the two files count as 2 in one event.
        QCOMPARE(uploadedEvent >= 0, staged.isEmpty());
        if (uploadedEvent >= 0)
            QCOMPARE(panel.analytics.propertyMaps.at(uploadedEvent).value(QStringLiteral("count")).toInt(), 2);
        // Where the read back failed, the view model has had no chance to learn of the new files,
        // so its list is compared only in the other rows.
        if (readFault.isEmpty())
            QCOMPARE(panel.vm->attachments().size(), expectedOnSite.size());
    }
};

// The view model, services and client run without a window, so a core application with its event
// loop is enough.
QTEST_GUILESS_MAIN(tst_IssueDetailSandbox)
#include "tst_IssueDetailSandbox.moc"
