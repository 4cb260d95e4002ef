// The comment composer of the detail panel, driven as the panel drives it:
// what can be sent, replies, a post that fails or runs on, one composer per
// issue, and the drafts kept in the session's drafts under their issue.
#include "support/TaskRunner.h"
#include "DetailTestFakes.h"

#include "detail/CommentComposer.h"
#include "detail/CommentReply.h"
#include "detail/IssueDetailController.h"
#include "detail/IssueDetailViewModel.h"
#include "services/SessionDrafts.h"

#include <QtTest>

namespace {

// The panel's controller over the view model, showing PRJ-1, and the
// composer it tells which issue is shown.
struct ComposerFixture : DetailViewModelFixture
{
    IssueDetailController controller;
    CommentComposer *composer = viewModel.commentThread()->composer();

    ComposerFixture()
    {
        issues.issueReplies.forArgument.insert(QStringLiteral("PRJ-1"), {makeDetailIssue(QStringLiteral("PRJ-1"))});
        controller.setViewModel(&viewModel);
        controller.setIssueKey(QStringLiteral("PRJ-1"));
        QTRY_VERIFY(viewModel.issue().has_value());
    }
};

} // namespace

class tst_CommentComposer : public QObject
{
    Q_OBJECT

private slots:
    void composer();
    void eachIssueHasItsOwnComposer();
    void postEndsOnTheIssueItWasWrittenOn_data();
    void postEndsOnTheIssueItWasWrittenOn();
};

void tst_CommentComposer::composer()
{
    ComposerFixture f;
    JiraComment comment;
    comment.id = QStringLiteral("7");
    comment.body = ADFDocument::fromPlainText(QStringLiteral("Looks good"));
    f.comments.commentReplies.forArgument.insert(QStringLiteral("PRJ-1"), {{comment}});
    await(f.viewModel.reload());
    ADFDocumentBinding *content = f.composer->commentContent();
    QSignalSpy changes(f.composer, &CommentComposer::composerChanged);

    // No document, blank text, and a picture alone send nothing.
    QVERIFY(!f.composer->canSubmitComment());
    ADFDocument blank;
    blank.content = {ADFNode::paragraph({ADFNode::text(QStringLiteral("  "))}), ADFNode::paragraph(),
                     ADFNode::paragraph({ADFNode::hardBreak()})};
    ADFDocument picture;
    picture.content = {ADFNode::mediaSingle(std::nullopt, {ADFNode::media(QStringLiteral("m-1"))})};
    for (const ADFDocument &document : {ADFDocument(), blank, picture}) {
        content->setDocument(document);
        QVERIFY(!f.composer->canSubmitComment());
        await(f.composer->submitComment());
    }
    QVERIFY(f.comments.addCalls.isEmpty());
    content->setDocument(ADFDocument::fromPlainText(QStringLiteral("draft")));
    QVERIFY(f.composer->canSubmitComment());
    QVERIFY(!changes.isEmpty()); // the editor's edits reach the button

    // A reply replaces the draft by the quote; the banner names "comment"
    // without an author; cancelling empties the composer.
    f.composer->startReply(QStringLiteral("7"));
    const ADFDocument quote = CommentReply::replyDocument(comment, QStringLiteral("Someone"));
    QCOMPARE(f.composer->commentDocument(), std::optional(quote));
    QCOMPARE(f.composer->replyBannerText(), QStringLiteral("Replying to comment"));
    QVERIFY(f.composer->canSubmitComment()); // the quote alone has text
    f.composer->cancelReply();
    QVERIFY(!f.composer->isReplying());
    QCOMPARE(f.composer->commentDocument(), std::nullopt);

    // A failed post keeps the edited reply and its target, and says why.
    f.composer->startReply(QStringLiteral("7"));
    ADFDocument reply = quote;
    reply.content.last() = ADFNode::paragraph({ADFNode::text(QStringLiteral("Thanks"), {ADFMark::strong()})});
    content->setDocument(reply);
    f.comments.addReplies.queued.append({{}, QStringLiteral("Offline")});
    await(f.composer->submitComment());
    QCOMPARE(f.composer->commentDocument(), std::optional(reply));
    QVERIFY(f.composer->isReplying());
    QCOMPARE(f.composer->commentError(), QStringLiteral("Failed to add comment: Offline"));

    // A second submit while one runs starts nothing; success empties the composer.
    const GatePtr gate = makeGate();
    f.comments.addReplies.queued.append({{}, {}, gate});
    auto first = f.composer->submitComment();
    QVERIFY(f.composer->isSubmittingComment());
    await(f.composer->submitComment());
    gate->release();
    await(std::move(first));
    QCOMPARE(f.comments.addCalls.size(), 2);
    QCOMPARE(f.comments.addCalls.last(), QStringLiteral("PRJ-1 Someone wrote: Looks good\nThanks"));
    QCOMPARE(f.composer->commentDocument(), std::nullopt);
    QVERIFY(!f.composer->isReplying());
    QCOMPARE(f.composer->commentError(), QString());
}

// Switching issues in the panel, or closing it and opening another issue,
// never carries a draft or a reply over: each issue shows its own composer,
// and the session's drafts keep each issue's draft under that issue.
void tst_CommentComposer::eachIssueHasItsOwnComposer()
{
    ComposerFixture f;
    SessionDrafts drafts;
    drafts.beginSession(QStringLiteral("cloud-1"));
    f.viewModel.setSessionDrafts(&drafts);
    f.issues.issueReplies.forArgument.insert(QStringLiteral("PRJ-2"), {makeDetailIssue(QStringLiteral("PRJ-2"))});
    JiraComment comment;
    comment.id = QStringLiteral("7");
    comment.body = ADFDocument::fromPlainText(QStringLiteral("Looks good"));
    f.comments.commentReplies.forArgument.insert(QStringLiteral("PRJ-1"), {{comment}});
    await(f.viewModel.reload());
    ADFDocumentBinding *content = f.composer->commentContent();
    const auto show = [&f](const QString &key) {
        f.controller.setIssueKey(key);
        if (!key.isEmpty())
            QTRY_VERIFY(f.viewModel.issueKey() == key && f.viewModel.issue() && !f.viewModel.commentThread()->isLoadingComments());
    };

    // A reply being written on PRJ-1.
    f.composer->startReply(QStringLiteral("7"));
    ADFDocument reply = *f.composer->commentDocument();
    reply.content.last() = ADFNode::paragraph({ADFNode::text(QStringLiteral("Thanks"))});
    content->setDocument(reply);

    // PRJ-2 shows an empty composer and posts what is typed there on PRJ-2.
    show(QStringLiteral("PRJ-2"));
    QCOMPARE(f.composer->commentDocument(), std::nullopt);
    QVERIFY(!f.composer->isReplying());
    QCOMPARE(f.composer->replyBannerText(), QString());
    QVERIFY(!f.composer->canSubmitComment());
    await(f.composer->submitComment());
    QVERIFY(f.comments.addCalls.isEmpty());
    content->setDocument(ADFDocument::fromPlainText(QStringLiteral("For two")));
    await(f.composer->submitComment());
    QCOMPARE(f.comments.addCalls, QStringList{QStringLiteral("PRJ-2 For two")});
    QCOMPARE(f.composer->commentDocument(), std::nullopt);

    // Back on PRJ-1, also after the panel was closed in between: its reply.
    for (const QString &away : {QStringLiteral("PRJ-2"), QString()}) {
        show(away);
        show(QStringLiteral("PRJ-1"));
        QCOMPARE(f.composer->commentDocument(), std::optional(reply));
        QVERIFY(f.composer->isReplying());
        QCOMPARE(f.composer->replyBannerText(), QStringLiteral("Replying to comment"));
    }
    show(QString());
    show(QStringLiteral("PRJ-2"));
    QCOMPARE(f.composer->commentDocument(), std::nullopt);
    QVERIFY(!f.composer->isReplying());

    // Each draft is in the session's drafts under its own issue: a panel
    // made afresh (the next session's) finds both where they were written.
    content->setDocument(ADFDocument::fromPlainText(QStringLiteral("Second thoughts")));
    QCOMPARE(CommentComposer::issueWithComposerDraft(&drafts), QStringLiteral("PRJ-2"));
    DetailViewModelFixture next;
    next.issues.issueReplies.forArgument = f.issues.issueReplies.forArgument;
    next.comments.commentReplies.forArgument = f.comments.commentReplies.forArgument;
    next.viewModel.setSessionDrafts(&drafts);
    CommentComposer *freshComposer = next.viewModel.commentThread()->composer();
    IssueDetailController fresh;
    fresh.setViewModel(&next.viewModel);
    fresh.setIssueKey(QStringLiteral("PRJ-1"));
    QCOMPARE(freshComposer->commentDocument(), std::optional(reply));
    QCOMPARE(freshComposer->replyBannerText(), QStringLiteral("Replying to comment"));
    fresh.setIssueKey(QStringLiteral("PRJ-2"));
    QCOMPARE(freshComposer->commentContent()->plainText(), QStringLiteral("Second thoughts"));
    QVERIFY(!freshComposer->isReplying());
    QTRY_VERIFY(!f.viewModel.isLoadingIssue() && !f.viewModel.commentThread()->isLoadingComments());
    QTRY_VERIFY(!next.viewModel.isLoadingIssue() && !next.viewModel.commentThread()->isLoadingComments());
}

void tst_CommentComposer::postEndsOnTheIssueItWasWrittenOn_data()
{
    QTest::addColumn<int>("outcome"); // 0 posted, 1 refused, 2 unconfirmed and the comments unreadable
    QTest::addColumn<bool>("draftStays");
    QTest::addColumn<QString>("message");
    QTest::newRow("posted") << 0 << false << QString();
    QTest::newRow("refused") << 1 << true << QStringLiteral("Failed to add comment: Offline");
    QTest::newRow("unconfirmed") << 2 << true
                                 << QStringLiteral("The server did not confirm the comment and Tavolin could not "
                                                   "re-read the comments, so check them before you send it again.");
}

// A post still running when the user opens another issue goes to the issue
// it was written on; its outcome (the emptied composer, or the draft with
// its message) lands there too, and the issue shown keeps its own composer.
void tst_CommentComposer::postEndsOnTheIssueItWasWrittenOn()
{
    QFETCH(int, outcome);
    QFETCH(bool, draftStays);
    QFETCH(QString, message);
    ComposerFixture f;
    SessionDrafts drafts;
    drafts.beginSession(QStringLiteral("cloud-1"));
    f.viewModel.setSessionDrafts(&drafts);
    f.issues.issueReplies.forArgument.insert(QStringLiteral("PRJ-2"), {makeDetailIssue(QStringLiteral("PRJ-2"))});
    ADFDocumentBinding *content = f.composer->commentContent();
    const ADFDocument written = ADFDocument::fromPlainText(QStringLiteral("Deployed on Friday"));
    content->setDocument(written);

    const GatePtr gate = makeGate();
    const QString postError = outcome == 1 ? QStringLiteral("Offline") : outcome == 2 ? FakeCommentService::unconfirmed : QString();
    f.comments.addReplies.queued.append({{}, postError, gate});
    auto post = f.composer->submitComment();
    QVERIFY(f.composer->isSubmittingComment());

    f.controller.setIssueKey(QStringLiteral("PRJ-2"));
    QTRY_VERIFY(f.viewModel.issueKey() == QLatin1String("PRJ-2") && f.viewModel.issue() && !f.viewModel.commentThread()->isLoadingComments());
    QVERIFY(!f.composer->isSubmittingComment());
    QVERIFY(!f.composer->canSubmitComment());
    const ADFDocument other = ADFDocument::fromPlainText(QStringLiteral("Typed on two"));
    content->setDocument(other);
    if (outcome == 2)
        f.comments.commentReplies.queued.append({{}, QStringLiteral("Offline")}); // the re-read after the post
    gate->release();
    await(std::move(post));

    QCOMPARE(f.comments.addCalls, QStringList{QStringLiteral("PRJ-1 Deployed on Friday")});
    QCOMPARE(f.composer->commentDocument(), std::optional(other));
    QCOMPARE(f.composer->commentError(), QString());
    QVERIFY(!f.composer->isSubmittingComment());
    QCOMPARE(f.viewModel.error(), std::nullopt);
    QCOMPARE(f.viewModel.commentThread()->comments().size(), 0);

    f.controller.setIssueKey(QStringLiteral("PRJ-1"));
    QTRY_VERIFY(f.viewModel.issueKey() == QLatin1String("PRJ-1") && f.viewModel.issue() && !f.viewModel.commentThread()->isLoadingComments());
    QVERIFY(!f.composer->isSubmittingComment());
    QCOMPARE(f.composer->commentDocument(), draftStays ? std::optional(written) : std::nullopt);
    QCOMPARE(f.composer->commentError(), message);
    QCOMPARE(drafts.value(CommentComposer::composerDraftSlot(QStringLiteral("PRJ-1"))).isValid(), draftStays);
    // Nothing is posted twice.
    QCOMPARE(f.comments.addCalls.size(), 1);
}

QTEST_MAIN(tst_CommentComposer)
#include "tst_CommentComposer.moc"
