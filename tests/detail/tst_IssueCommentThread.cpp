// The comments part of the detail panel against a scripted comment service:
// a list that failed to load, posting a comment (refused, landing after the
// user moved on) and a post the server did not confirm, looked for again.
#include "DetailPanelFixture.h"

#include "detail/IssueCommentThread.h"
#include "detail/IssueDetailViewModel.h"

#include <QtTest>

using Field = IssueDetailViewModel::EditingField;

class tst_IssueCommentThread : public QObject
{
    Q_OBJECT

private slots:
    void failedCommentsCountAsNotLoaded_data();
    void failedCommentsCountAsNotLoaded();
    void addComment();
    void unconfirmedCommentIsLookedFor_data();
    void unconfirmedCommentIsLookedFor();
};

void tst_IssueCommentThread::failedCommentsCountAsNotLoaded_data()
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
void tst_IssueCommentThread::failedCommentsCountAsNotLoaded()
{
    QFETCH(bool, afterPost);
    QFETCH(bool, byRefresh);
    QFETCH(int, shown);
    DetailPanelFixture f;
    if (!afterPost)
        f.comments.commentReplies.queued.append({{}, QStringLiteral("Comments unavailable")});
    f.open(QStringLiteral("PRJ-1"));
    if (afterPost) {
        f.comments.addReplies.queued.append({{}, FakeCommentService::unconfirmed});
        f.comments.commentReplies.queued.append({{}, QStringLiteral("Offline")});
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
    QCOMPARE(f.issues.issueCalls.size(), 1);
    QCOMPARE(f.viewModel.fieldEdits()->draftSummary(), QStringLiteral("typed"));
    QCOMPARE(analyticsEventNames(f.analytics).count(QStringLiteral("issue_opened")), 1);

    // Loaded now: neither reads them again.
    f.open(QStringLiteral("PRJ-1"));
    await(f.viewModel.commentThread()->reloadFailedComments());
    QCOMPARE(f.comments.fetchCalls.size(), fetchesBefore + 1);
}

void tst_IssueCommentThread::addComment()
{
    DetailPanelFixture f;
    QVERIFY(!await(f.viewModel.commentThread()->addComment(ADFDocument::fromPlainText(QStringLiteral("x")))));
    QVERIFY(f.comments.addCalls.isEmpty());

    f.open(QStringLiteral("PRJ-1"));
    f.comments.addReplies.queued.append({{}, QStringLiteral("Offline")});
    QVERIFY(!await(f.viewModel.commentThread()->addComment(ADFDocument::fromPlainText(QStringLiteral("Hello")))));
    QCOMPARE(f.viewModel.error(), std::optional<QString>(QStringLiteral("Failed to add comment: Offline")));
    QCOMPARE(f.viewModel.commentThread()->comments().size(), 1);

    QVERIFY(await(f.viewModel.commentThread()->addComment(ADFDocument::fromPlainText(QStringLiteral("Hello")))));
    QCOMPARE(f.viewModel.error(), std::nullopt);
    QCOMPARE(f.viewModel.commentThread()->comments().size(), 2);
    QCOMPARE(f.viewModel.commentThread()->comments().last().body->plainText(), QStringLiteral("Hello"));
    QCOMPARE(analyticsEventNames(f.analytics), (QStringList{QStringLiteral("issue_opened"), QStringLiteral("comment_added")}));

    // A post that ends after the user moved on is not added to the new issue.
    const GatePtr gate = makeGate();
    f.comments.addReplies.queued.append({{}, {}, gate});
    auto post = f.viewModel.commentThread()->addComment(ADFDocument::fromPlainText(QStringLiteral("Late")));
    f.open(QStringLiteral("PRJ-2"));
    gate->release();
    QVERIFY(await(std::move(post)));
    QCOMPARE(f.comments.addCalls.last(), QStringLiteral("PRJ-1 Late"));
    QCOMPARE(f.viewModel.commentThread()->comments().size(), 1);
    QCOMPARE(f.viewModel.commentThread()->comments().first().id, QStringLiteral("2"));
}

void tst_IssueCommentThread::unconfirmedCommentIsLookedFor_data()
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
void tst_IssueCommentThread::unconfirmedCommentIsLookedFor()
{
    QFETCH(int, situation);
    QFETCH(bool, added);
    QFETCH(int, shown);
    QFETCH(QString, message);
    DetailPanelFixture f;
    f.open(QStringLiteral("PRJ-1"));
    QCOMPARE(f.viewModel.commentThread()->comments().size(), 1);
    f.comments.addReplies.queued.append({{}, situation == 1 ? FakeCommentService::lost : FakeCommentService::unconfirmed});
    if (situation == 2)
        f.comments.commentReplies.queued.append({{}, QStringLiteral("Offline")});
    const int fetchesBefore = int(f.comments.fetchCalls.size());

    QCOMPARE(await(f.viewModel.commentThread()->addComment(ADFDocument::fromPlainText(QStringLiteral("Hello")))), added);
    QCOMPARE(f.comments.addCalls.size(), 1);
    QCOMPARE(f.comments.fetchCalls.size(), fetchesBefore + 1);
    QCOMPARE(f.viewModel.commentThread()->comments().size(), shown);
    QCOMPARE(f.viewModel.error(), message.isEmpty() ? std::nullopt : std::optional<QString>(message));
    QCOMPARE(analyticsEventNames(f.analytics).contains(QStringLiteral("comment_added")), added);
}

QTEST_GUILESS_MAIN(tst_IssueCommentThread)
#include "tst_IssueCommentThread.moc"
