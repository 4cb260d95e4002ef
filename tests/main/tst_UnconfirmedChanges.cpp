// Every kind of change, over the real services and REST client against the
// sandbox site, with the reply lost after the site acted (the connection
// dropped, or the reply cut short), with no reply at all (the site did
// nothing and the wait ran out), and with a 429 (the site did nothing and
// asked to wait). The change is sent once (once more after the 429); while
// its reply is awaited the card or the field shows it pending; a lost reply
// is settled by reading the site back, and the board or the panel then
// shows what the site holds and says in one sentence what was found.

#include "main/MainTestFakes.h"
#include "services/ServiceHarness.h"

#include "board/BoardViewModel.h"
#include "detail/IssueDetailViewModel.h"
#include "main/MainViewModel.h"
#include "model/ADFDocument.h"
#include "services/AttachmentService.h"
#include "services/BoardService.h"
#include "services/CommentService.h"
#include "services/FieldService.h"
#include "services/IssueService.h"
#include "services/ProjectService.h"
#include "services/UserService.h"

#include "SandboxFault.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace unconfirmedchanges {

constexpr int settleMs = 20000;

struct SandboxHub
{
    ServiceHarness harness;
    std::unique_ptr<ProjectService> projects;
    std::unique_ptr<BoardService> boards;
    std::unique_ptr<IssueService> issues;
    std::unique_ptr<UserService> users;
    std::unique_ptr<FieldService> fields;
    std::unique_ptr<CommentService> comments;
    std::unique_ptr<AttachmentService> attachments;
    TestMainPreferences preferences;
    TestPreferences boardPreferences;
    std::unique_ptr<MainViewModel> hub;

    // Signed in to the sandbox with the HBR board loaded.
    bool start()
    {
        if (!harness.start())
            return false;
        JiraAPIClient *client = harness.client.get();
        projects = std::make_unique<ProjectService>(client);
        boards = std::make_unique<BoardService>(client);
        issues = std::make_unique<IssueService>(client);
        users = std::make_unique<UserService>(client);
        fields = std::make_unique<FieldService>(client);
        comments = std::make_unique<CommentService>(client);
        attachments = std::make_unique<AttachmentService>(client);
        preferences.values.selectedProjectKey = QStringLiteral("HBR");
        preferences.values.selectedBoardId = 1;
        preferences.values.autoRefreshEnabled = false;
        boardPreferences.values.selectedBoardId = 1;
        MainViewModel::Dependencies dependencies;
        dependencies.projectService = projects.get();
        dependencies.boardService = boards.get();
        dependencies.issueService = issues.get();
        dependencies.userService = users.get();
        dependencies.fieldService = fields.get();
        dependencies.commentService = comments.get();
        dependencies.attachmentService = attachments.get();
        dependencies.preferences = &preferences;
        dependencies.boardPreferences = &boardPreferences;
        dependencies.apiClient = client;
        hub = std::make_unique<MainViewModel>(dependencies);
        await(hub->loadInitialData());
        return !board()->columns().isEmpty() && board()->error().isEmpty() && !hub->fieldDefinitions().isEmpty();
    }

    BoardViewModel *board() const { return hub->board(); }
    IssueDetailViewModel *detail() const { return hub->detail(); }
    JiraSite *site() const { return harness.sandbox.site(harness.sandbox.cloudId()); }
    QJsonObject fieldsOnSite(const QString &key) const
    {
        return site()->issueJson(key)[QStringLiteral("fields")].toObject();
    }

    void fault(const QString &text)
    {
        QString error;
        const std::optional<SandboxFault> parsed = SandboxFault::parse(text, &error);
        QVERIFY2(parsed, qPrintable(error));
        harness.sandbox.addFault(*parsed);
    }

    // The keys of a column on the board, in order.
    QStringList column(const QString &id) const
    {
        for (const BoardColumn &c : board()->columns()) {
            if (c.id == id) {
                QStringList keys;
                for (const JiraIssue &issue : c.issues)
                    keys.append(issue.key());
                return keys;
            }
        }
        return {};
    }

    IssueTransferItem dragged(const QString &key, const QString &columnId) const
    {
        IssueTransferItem item;
        item.issueKey = key;
        item.issueId = key;
        item.sourceColumnId = columnId;
        return item;
    }
};

// The fault as the sandbox takes it, for one request.
QString faultText(const QString &fault)
{
    return fault == QLatin1String("429") ? QStringLiteral("retry-after=3*1") : fault + QStringLiteral("*1");
}

// A description of one paragraph.
ADFDocument paragraph(const QString &text)
{
    const QJsonObject doc{{"type", "doc"}, {"version", 1},
                          {"content", QJsonArray{QJsonObject{{"type", "paragraph"},
                                                             {"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", text}}}}}}}};
    return decodeJson<ADFDocument>(QJsonDocument(doc).toJson(QJsonDocument::Compact));
}

QString compact(const QJsonValue &value)
{
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return value.toVariant().toString();
}

// One field save of the panel: what it sends, and how its value reads in
// an issue's fields (as the site sends them).
struct FieldChange
{
    QString field;      // the editing field's name
    QString fieldKey;   // the key the update sends
    QString title;      // the field in the panel's sentences
    std::function<QString(const QJsonObject &)> probe;
    QString wanted;     // what probe gives once the save is made
};

// The open issue's fields with a save under way, by their editing names.
QStringList pendingNames(const IssueFieldEdits *edits)
{
    QStringList names;
    for (const int field : edits->pendingFieldSet().fields)
        names.append(IssueFieldEdits::editingFieldName(IssueFieldEdits::EditingField(field)));
    return names;
}

FieldChange fieldChange(const QString &kind)
{
    const auto member = [](const char *key, const char *inner) {
        return [key, inner](const QJsonObject &fields) {
            return fields.value(QLatin1String(key)).toObject().value(QLatin1String(inner)).toString();
        };
    };
    if (kind == QLatin1String("summary"))
        return {"summary", "summary", "summary",
                [](const QJsonObject &f) { return f.value(QLatin1String("summary")).toString(); }, "Sent once, summary"};
    if (kind == QLatin1String("description"))
        return {"description", "description", "description",
                [](const QJsonObject &f) {
                    return compact(f.value(QLatin1String("description"))).contains(QLatin1String("Sent once, description"))
                               ? QStringLiteral("yes") : QStringLiteral("no");
                },
                "yes"};
    if (kind == QLatin1String("issuetype"))
        return {"issueType", "issuetype", "issue type", member("issuetype", "id"), "10002"};
    if (kind == QLatin1String("priority"))
        return {"priority", "priority", "priority", member("priority", "id"), "2"};
    if (kind == QLatin1String("labels"))
        return {"labels", "labels", "labels",
                [](const QJsonObject &f) { return compact(f.value(QLatin1String("labels"))); }, "[\"sent-once\"]"};
    if (kind == QLatin1String("duedate"))
        return {"dueDate", "duedate", "due date",
                [](const QJsonObject &f) { return f.value(QLatin1String("duedate")).toString(); }, "2027-01-15"};
    if (kind == QLatin1String("points"))
        return {"storyPoints", "customfield_10016", "story points",
                [](const QJsonObject &f) { return compact(f.value(QLatin1String("customfield_10016"))); }, "5"};
    if (kind == QLatin1String("assignee"))
        return {"assignee", "assignee", "assignee", member("assignee", "accountId"), "5b10a2844c20165700ede21g"};
    // fix versions
    return {"fixVersions", "fixVersions", "fix versions",
            [](const QJsonObject &f) {
                QStringList ids;
                for (const QJsonValue &version : f.value(QLatin1String("fixVersions")).toArray())
                    ids.append(version[QLatin1String("id")].toString());
                return ids.join(u',');
            },
            "10201"};
}

// Starts the save of `kind` on the open issue (edit mode first where the
// field has an editor), returning the running save.
QCoro::Task<void> startSave(IssueDetailViewModel *detail, const QString &kind)
{
    IssueFieldEdits *edits = detail->fieldEdits();
    using Field = IssueFieldEdits::EditingField;
    if (kind == QLatin1String("summary")) {
        detail->startEditing(Field::Summary);
        edits->setDraftSummary(QStringLiteral("Sent once, summary"));
        return edits->saveSummary();
    }
    if (kind == QLatin1String("description")) {
        detail->startEditing(Field::Description);
        edits->setDraftDescription(paragraph(QStringLiteral("Sent once, description")));
        return edits->saveDescription();
    }
    if (kind == QLatin1String("issuetype")) {
        JiraIssueType task;
        task.id = QStringLiteral("10002");
        task.name = QStringLiteral("Task");
        return edits->changeIssueType(task);
    }
    if (kind == QLatin1String("priority"))
        return edits->saveField(QStringLiteral("priority"),
                                AnyCodableValue::object({{QStringLiteral("id"), AnyCodableValue(QStringLiteral("2"))}}));
    if (kind == QLatin1String("labels")) {
        detail->startEditing(Field::Labels);
        edits->setDraftLabels({QStringLiteral("sent-once")});
        return edits->saveLabels();
    }
    if (kind == QLatin1String("duedate")) {
        detail->startEditing(Field::DueDate);
        edits->setDraftHasDueDate(true);
        edits->setDraftDueDate(QDate(2027, 1, 15));
        return edits->saveDueDate();
    }
    if (kind == QLatin1String("points")) {
        detail->startEditing(Field::StoryPoints);
        edits->setDraftStoryPoints(QStringLiteral("5"));
        return edits->saveStoryPoints();
    }
    if (kind == QLatin1String("assignee"))
        return edits->saveField(QStringLiteral("assignee"),
                                AnyCodableValue::object({{QStringLiteral("accountId"),
                                                          AnyCodableValue(QStringLiteral("5b10a2844c20165700ede21g"))}}));
    detail->startEditing(Field::FixVersions);
    edits->setSelectedVersionIds({QStringLiteral("10201")});
    return edits->saveFixVersions();
}

} // namespace unconfirmedchanges

class tst_UnconfirmedChanges : public QObject
{
    Q_OBJECT

private slots:
    void everyChangeGoesByTheSite_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("fault");
        for (const char *change : {"rank", "move", "status", "delete", "archive", "summary", "description", "issuetype", "priority",
                                   "labels", "duedate", "points", "assignee", "fixversions"}) {
            for (const char *fault : {"act-then-drop", "act-then-cut", "hang", "429"})
                QTest::addRow("%s, %s", change, fault) << QString::fromLatin1(change) << QString::fromLatin1(fault);
        }
    }

    void everyChangeGoesByTheSite()
    {
        using namespace unconfirmedchanges;
        QFETCH(QString, change);
        QFETCH(QString, fault);
        SandboxHub s;
        QVERIFY(s.start());
        BoardViewModel *board = s.board();
        IssueDetailViewModel *detail = s.detail();
        IssueFieldEdits *edits = detail->fieldEdits();
        // The site did it unless the request met no answer at all.
        const bool made = fault != QLatin1String("hang");
        const bool limited = fault == QLatin1String("429");
        if (fault == QLatin1String("hang"))
            s.harness.client->setTimeouts(std::chrono::milliseconds(500), std::chrono::milliseconds(5000));
        const QStringList backlog = s.column(QStringLiteral("Backlog"));
        QVERIFY(backlog.size() >= 3);

        if (change == QLatin1String("rank")) {
            // The last card of Backlog dropped on the upper half of its first.
            const QString key = backlog.last();
            const QString first = backlog.first();
            s.fault(QStringLiteral("PUT /ex/jira/*/rest/agile/1.0/issue/rank=") + faultText(fault));
            s.harness.sandbox.clearRequestLog();
            board->reorderIssue(s.dragged(key, QStringLiteral("Backlog")), first, true);
            QCOMPARE(board->pendingIssueKeys(), QStringList{key});
            QTRY_VERIFY_WITH_TIMEOUT(board->pendingIssueKeys().isEmpty(), settleMs);

            QCOMPARE(s.harness.requests("PUT", QStringLiteral("agile/1.0/issue/rank")).size(), limited ? 2 : 1);
            const QStringList ranked = s.site()->rankedKeys(QStringLiteral("HBR"));
            QCOMPARE(ranked.indexOf(key) < ranked.indexOf(first), made);
            QStringList expected = backlog;
            if (made)
                expected.move(expected.size() - 1, 0);
            QCOMPARE(s.column(QStringLiteral("Backlog")), expected);
            // Found made: a notice in the window, as the panel says it; not
            // made: the alert.
            const QString sentence =
                QStringLiteral("The server did not confirm the new place of %1, so Tavolin re-read the order: ").arg(key)
                + (made ? QStringLiteral("it is before %1.").arg(first) : QStringLiteral("it is still where it was."));
            if (limited || made)
                QVERIFY2(!board->moveError(), qPrintable(board->moveErrorMessage()));
            else
                QCOMPARE(board->moveErrorTitle(), QStringLiteral("Move Not Confirmed"));
            QCOMPARE(board->moveErrorMessage(), made || limited ? QString() : sentence);
            QCOMPARE(s.hub->notice(), made && !limited ? sentence : QString());
            return;
        }

        if (change == QLatin1String("move")) {
            // The first card of Backlog dragged to In Progress.
            const QString key = backlog.first();
            s.fault(QStringLiteral("POST /ex/jira/*/rest/api/3/issue/%1/transitions=").arg(key) + faultText(fault));
            s.harness.sandbox.clearRequestLog();
            board->moveIssue(s.dragged(key, QStringLiteral("Backlog")), QStringLiteral("In Progress"));
            QCOMPARE(board->pendingIssueKeys(), QStringList{key});
            QTRY_VERIFY_WITH_TIMEOUT(board->pendingIssueKeys().isEmpty(), settleMs);

            QCOMPARE(s.harness.requests("POST", QStringLiteral("api/3/issue/%1/transitions").arg(key)).size(),
                     limited ? 2 : 1);
            QCOMPARE(s.fieldsOnSite(key)[QStringLiteral("status")][QStringLiteral("id")].toString(),
                     made ? QStringLiteral("10001") : QStringLiteral("10004"));
            // Not moved: back in its place, first.
            QCOMPARE(s.column(QStringLiteral("Backlog")).indexOf(key), made ? -1 : 0);
            QCOMPARE(s.column(QStringLiteral("In Progress")).contains(key), made);
            const QString sentence =
                QStringLiteral("The server did not confirm the move of %1, so Tavolin re-read the issue: it is in %2.")
                    .arg(key, made ? QStringLiteral("In Progress") : QStringLiteral("Backlog"));
            if (limited || made)
                QVERIFY2(!board->moveError(), qPrintable(board->moveErrorMessage()));
            else
                QCOMPARE(board->moveErrorTitle(), QStringLiteral("Move Not Confirmed"));
            QCOMPARE(board->moveErrorMessage(), made || limited ? QString() : sentence);
            QCOMPARE(s.hub->notice(), made && !limited ? sentence : QString());
            return;
        }

        if (change == QLatin1String("status")) {
            // The status badge of a Backlog issue: In Progress.
            const QString key = backlog.first();
            await(detail->loadIssue(key));
            QVERIFY(detail->issue());
            await(detail->loadTransitions());
            std::optional<JiraTransition> toProgress;
            for (const JiraTransition &t : detail->availableTransitions()) {
                if (t.to.id == QLatin1String("10001"))
                    toProgress = t;
            }
            QVERIFY(toProgress);
            s.fault(QStringLiteral("POST /ex/jira/*/rest/api/3/issue/%1/transitions=").arg(key) + faultText(fault));
            s.harness.sandbox.clearRequestLog();
            auto changing = edits->changeStatus(*toProgress);
            QCOMPARE(pendingNames(edits), QStringList{"status"});
            // The card is marked as well as the badge.
            QCOMPARE(board->pendingIssueKeys(), QStringList{key});
            await(std::move(changing));
            QVERIFY(pendingNames(edits).isEmpty());
            QVERIFY(board->pendingIssueKeys().isEmpty());

            QCOMPARE(s.harness.requests("POST", QStringLiteral("api/3/issue/%1/transitions").arg(key)).size(),
                     limited ? 2 : 1);
            const QString wanted = made ? QStringLiteral("10001") : QStringLiteral("10004");
            QCOMPARE(s.fieldsOnSite(key)[QStringLiteral("status")][QStringLiteral("id")].toString(), wanted);
            // The badge (and the picker's tick) and the card show what the site holds.
            QCOMPARE(detail->issue()->fields().status->id, wanted);
            QCOMPARE(s.column(QStringLiteral("In Progress")).contains(key), made);
            const QString sentence =
                QStringLiteral("The server did not confirm the status change of %1, so Tavolin re-read the issue: it is in %2.")
                    .arg(key, made ? QStringLiteral("In Progress") : QStringLiteral("Backlog"));
            QCOMPARE(edits->saveNoticeText(), made && !limited ? sentence : QString());
            QCOMPARE(edits->saveErrorText(), made ? QString() : sentence);
            return;
        }

        if (change == QLatin1String("delete") || change == QLatin1String("archive")) {
            // From the panel of a story (a sub-task is not archived on its
            // own), with an older notice in the window.
            const bool archive = change == QLatin1String("archive");
            const QString key = QStringLiteral("HBR-12");
            const auto onBoard = [&] {
                for (const BoardColumn &c : board->columns()) {
                    for (const JiraIssue &issue : c.issues) {
                        if (issue.key() == key)
                            return true;
                    }
                }
                return false;
            };
            QVERIFY(onBoard());
            await(detail->loadIssue(key));
            QVERIFY(detail->issue());
            emit board->moveNotice(QStringLiteral("An older notice."));
            const QByteArray method = archive ? "PUT" : "DELETE";
            const QString path = archive ? QStringLiteral("api/3/issue/archive") : QStringLiteral("api/3/issue/%1").arg(key);
            s.fault(QStringLiteral("%1 /ex/jira/*/rest/%2=").arg(QString::fromLatin1(method), path) + faultText(fault));
            s.harness.sandbox.clearRequestLog();
            auto removing = archive ? detail->archiveIssue() : detail->deleteIssue();
            // Pending: the panel and the card say so.
            QVERIFY(detail->isPerformingDestructiveAction());
            QCOMPARE(detail->isArchiving(), archive);
            QCOMPARE(board->pendingIssueKeys(), QStringList{key});
            QCOMPARE(await(std::move(removing)), made);
            QVERIFY(board->pendingIssueKeys().isEmpty());

            QCOMPARE(s.harness.requests(method, path).size(), limited ? 2 : 1);
            QCOMPARE(onBoard(), !made);
            // Found done: said once, in place of the older notice; done as
            // asked: the older notice goes; not done: said in the panel.
            const QString sentence =
                archive ? QStringLiteral("The server did not confirm the archive of %1, so Tavolin re-read the issue: "
                                         "it is archived or deleted.").arg(key)
                        : QStringLiteral("The server did not confirm the delete of %1, so Tavolin re-read the issue: it "
                                         "is deleted.").arg(key);
            QCOMPARE(s.hub->notice(), limited ? QString() : made ? sentence : QStringLiteral("An older notice."));
            QCOMPARE(edits->saveErrorText().isEmpty(), made);
            if (!made)
                QVERIFY(!detail->isPerformingDestructiveAction());
            return;
        }

        // A field save in the panel, on a story in progress.
        const QString key = QStringLiteral("HBR-7");
        const FieldChange field = fieldChange(change);
        await(detail->loadIssue(key));
        QVERIFY(detail->issue());
        const QString before = field.probe(s.fieldsOnSite(key));
        QVERIFY(before != field.wanted);
        s.fault(QStringLiteral("PUT /ex/jira/*/rest/api/3/issue/%1=").arg(key) + faultText(fault));
        s.harness.sandbox.clearRequestLog();
        auto saving = startSave(detail, change);
        QCOMPARE(pendingNames(edits), QStringList{field.field});
        await(std::move(saving));
        QVERIFY(pendingNames(edits).isEmpty());

        QCOMPARE(s.harness.requests("PUT", QStringLiteral("api/3/issue/%1").arg(key)).size(), limited ? 2 : 1);
        QCOMPARE(s.harness.pauses, limited ? QList<std::chrono::milliseconds>{std::chrono::milliseconds(3000)}
                                           : QList<std::chrono::milliseconds>{});
        const QString wanted = made ? field.wanted : before;
        QCOMPARE(field.probe(s.fieldsOnSite(key)), wanted);
        // The panel shows what the site holds.
        QCOMPARE(field.probe(encodeJsonValue(detail->issue()->fields()).toObject()), wanted);
        const QString sentence =
            QStringLiteral("The server did not confirm the change to the %1 of %2, so Tavolin re-read the issue: ")
                .arg(field.title, key)
            + (made ? QStringLiteral("it has the new %1.") : QStringLiteral("it still has the old %1.")).arg(field.title);
        QCOMPARE(edits->saveNoticeText(), made && !limited ? sentence : QString());
        QCOMPARE(edits->saveErrorText(), made ? QString() : sentence);
        // A save not made keeps its editor open with the draft, to be saved again.
        const bool hasEditor = change != QLatin1String("issuetype") && change != QLatin1String("priority")
                               && change != QLatin1String("assignee");
        QCOMPARE(edits->editingFieldName(), hasEditor && !made ? field.field : QString());
    }

    // A move the site refuses puts the card back where it was, where the
    // site still ranks it (not at the end of its column), and a refresh
    // shows the same order.
    void aRefusedMoveGoesBackToItsPlace()
    {
        using namespace unconfirmedchanges;
        SandboxHub s;
        QVERIFY(s.start());
        BoardViewModel *board = s.board();
        const QStringList backlog = s.column(QStringLiteral("Backlog"));
        QVERIFY(backlog.size() >= 3);
        const QString key = backlog.first();
        s.fault(QStringLiteral("POST /ex/jira/*/rest/api/3/issue/%1/transitions=500*1").arg(key));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("Failed to move issue")));
        board->moveIssue(s.dragged(key, QStringLiteral("Backlog")), QStringLiteral("In Progress"));
        QTRY_VERIFY_WITH_TIMEOUT(board->moveError(), settleMs);
        QVERIFY2(board->moveErrorMessage().startsWith(QLatin1String("Failed to move issue: Server error (500)")),
                 qPrintable(board->moveErrorMessage()));
        QCOMPARE(s.column(QStringLiteral("Backlog")), backlog);
        await(board->refresh());
        QCOMPARE(s.column(QStringLiteral("Backlog")), backlog);
    }
};

QTEST_GUILESS_MAIN(tst_UnconfirmedChanges)
#include "tst_UnconfirmedChanges.moc"
