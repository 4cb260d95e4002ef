// The rich text the panel draws: the description and each comment as render
// documents with their media contexts, kept per comment so that an unchanged
// body is not rebuilt, and picture and video tiles opening the lightboxes.
#include "support/QmlViewLoader.h"
#include "support/TaskRunner.h"
#include "DetailTestFakes.h"

#include "detail/CommentListModel.h"
#include "detail/IssueDetailDocuments.h"
#include "detail/IssueDetailViewModel.h"
#include "detail/LightboxPresenter.h"
#include "detail/PrivateTempFolder.h"
#include "richtext/ADFMediaContext.h"
#include "richtext/ADFRenderDocument.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds a document with one paragraph. The text goes into the JSON unescaped, so it must not
// contain quotes or backslashes. Two calls with the same text give equal documents, which the
// tests use to stand for an unchanged body.
ADFDocument paragraph(const QString &text)
{
    return decodeJson<ADFDocument>(
        QStringLiteral(R"({"type":"doc","version":1,"content":[{"type":"paragraph","content":[{"type":"text","text":"%1"}]}]})")
            .arg(text)
            .toUtf8());
}

// A document with one picture, named by a media id that is not an attachment id.
ADFDocument withMedia(const QString &mediaId)
{
    return decodeJson<ADFDocument>(
        QStringLiteral(R"({"type":"doc","version":1,"content":[{"type":"mediaSingle","content":[)"
                       R"({"type":"media","attrs":{"id":"%1","type":"file","collection":""}}]}]})")
            .arg(mediaId)
            .toUtf8());
}

// A comment with nothing but an id and a body. The id is what the model recognises a comment by
// from one list to the next; nullopt stands for a comment without a document.
JiraComment comment(const QString &id, std::optional<ADFDocument> body)
{
    JiraComment c;
    c.id = id;
    c.body = std::move(body);
    return c;
}

} // namespace

class tst_IssueDetailDocuments : public QObject
{
    Q_OBJECT

private slots:
    void commentRowsKeepTheirDocuments();
    void followsTheOpenIssue();
    void tilesOpenTheLightboxes();
};

// Gives the model one list after another and checks by pointer and signal counts which objects
// live on: those of a comment that is still there stay the same, even when its text or its row
// changes.
void tst_IssueDetailDocuments::commentRowsKeepTheirDocuments()
{
    CommentListModel model;
    model.setComments({comment(QStringLiteral("1"), paragraph(QStringLiteral("First"))),
                       comment(QStringLiteral("2"), std::nullopt)});
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.data(model.index(1), CommentListModel::HasBodyRole).toBool(), false);
    QCOMPARE(model.documentAt(0)->document(), std::optional(paragraph(QStringLiteral("First"))));
    QVERIFY(model.mediaContextAt(0)->compactMedia()); // comment pictures are compact
    // A QPointer turns null when its object is deleted. It keeps nothing alive, so it can show
    // both that an object was kept and, further down, that it is gone.
    QPointer<ADFRenderDocument> first = model.documentAt(0);
    QPointer<ADFMediaContext> firstMedia = model.mediaContextAt(0);
    // The spies start after the first list, so they count only what the later lists cause.
    QSignalSpy rebuilt(first.data(), &ADFRenderDocument::documentChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    // A posted comment joins at the end; the rows before it stay as they are.
    model.setComments({comment(QStringLiteral("1"), paragraph(QStringLiteral("First"))),
                       comment(QStringLiteral("2"), std::nullopt),
                       comment(QStringLiteral("3"), paragraph(QStringLiteral("Third")))});
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(inserted.size(), 1);
    // A reset would make a view build all its rows again, although just one was added.
    QCOMPARE(reset.size(), 0);
    QCOMPARE(model.documentAt(0), first.data());
    QCOMPARE(rebuilt.size(), 0);

    // An edited body rebuilds only its own document.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setComments({comment(QStringLiteral("1"), paragraph(QStringLiteral("First, edited"))),
                       comment(QStringLiteral("2"), std::nullopt),
                       comment(QStringLiteral("3"), paragraph(QStringLiteral("Third")))});
    QCOMPARE(rebuilt.size(), 1);
    // One signal for the one row that changed; the third comment has an equal body and stays
    // quiet.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(model.documentAt(0), first.data());

    // Another order: the rows are laid out anew, a comment that comes again
    // keeps its objects, one that left loses them.
    QPointer<ADFRenderDocument> third = model.documentAt(2);
    // The comment without a body has a document object as well, so there is something to see go
    // when it leaves the list.
    QPointer<ADFRenderDocument> second = model.documentAt(1);
    model.setComments({comment(QStringLiteral("3"), paragraph(QStringLiteral("Third"))),
                       comment(QStringLiteral("1"), paragraph(QStringLiteral("First, edited")))});
    QCOMPARE(reset.size(), 1);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.documentAt(0), third.data());
    QCOMPARE(model.documentAt(1), first.data());
    QCOMPARE(model.mediaContextAt(1), firstMedia.data());
    // Still the one rebuild from the edit: moving a comment to another row does not build its
    // document again.
    QCOMPARE(rebuilt.size(), 1);
    // Waits, because the deletion may happen only when the event loop runs again.
    QTRY_VERIFY(!second);

    // No comments (another issue opens): every object goes.
    model.setComments({});
    QCOMPARE(model.rowCount(), 0);
    QTRY_VERIFY(!first && !third && !firstMedia);
}

// Follows one view model through a load, a re-fetch and a change of issue, and checks that the
// description, its media and the comment rows come along without being set by hand.
void tst_IssueDetailDocuments::followsTheOpenIssue()
{
    FakeIssueService issues;
    FakeCommentService comments;
    FakeUserService users;
    FakeAttachmentService attachments;
    FakeProjectService projects;
    IssueDetailViewModel viewModel(&issues, &comments, &users, &attachments, &projects);

    JiraIssue issue = makeDetailIssue(QStringLiteral("PRJ-1"));
    issue.mutableFields().description = paragraph(QStringLiteral("Steps"));
    issue.mutableFields().attachment =
        QList<JiraAttachment>{makeDetailAttachment(QStringLiteral("10"), QStringLiteral("shot.png"), QStringLiteral("image/png"))};
    issues.issueReplies.forArgument.insert(issue.key(), {issue});
    // The body names its picture by the media id m-1, while the attachment is 10. The link between
    // the two is in the rendered HTML, whose image address ends in the attachment's id.
    JiraComment pictured = comment(QStringLiteral("c1"), withMedia(QStringLiteral("m-1")));
    pictured.renderedBody = QStringLiteral(R"(<p><img src="/rest/api/3/attachment/content/10"></p>)");
    comments.commentReplies.forArgument.insert(issue.key(), {{pictured}});

    IssueDetailDocuments documents;
    documents.setViewModel(&viewModel);
    // Nothing is loaded yet, so there is no document, but the object that will hold it exists
    // already.
    QVERIFY(!documents.description()->document());
    await(viewModel.loadIssue(QStringLiteral("PRJ-1")));

    QCOMPARE(documents.description()->document(), issue.fields().description);
    QCOMPARE(documents.descriptionMedia()->attachments().size(), 1);
    QVERIFY(!documents.descriptionMedia()->compactMedia());
    // This pointer is used again after the change of issue: the model stays and just its rows are
    // replaced.
    CommentListModel *rows = documents.comments();
    QCOMPARE(rows->rowCount(), 1);
    // The comment's picture is found through its rendered body.
    const std::optional<JiraAttachment> resolved = rows->mediaContextAt(0)->resolveAttachment(QStringLiteral("m-1"));
    QVERIFY(resolved);
    QCOMPARE(resolved->id, QStringLiteral("10"));

    // A re-fetch of the same issue keeps the description's blocks.
    QSignalSpy rebuilt(documents.description(), &ADFRenderDocument::documentChanged);
    // The fake hands out the same issue again. Its description equals the one shown, so no change
    // signal may come.
    await(viewModel.reload());
    QCOMPARE(rebuilt.size(), 0);

    // Another issue without description or comments.
    issues.issueReplies.forArgument.insert(QStringLiteral("PRJ-2"), {makeDetailIssue(QStringLiteral("PRJ-2"))});
    await(viewModel.loadIssue(QStringLiteral("PRJ-2")));
    // The objects stay when the new issue has nothing to show; they have to be emptied, or the
    // last issue's text and files would remain in the panel.
    QVERIFY(documents.description()->isEmpty());
    QVERIFY(documents.descriptionMedia()->attachments().isEmpty());
    QCOMPARE(rows->rowCount(), 0);
}

// A click on a tile passes an attachment id to the media context, which finds the attachment and
// has the presenter open a window for it.
void tst_IssueDetailDocuments::tilesOpenTheLightboxes()
{
    FakeIssueService issues;
    FakeCommentService comments;
    FakeUserService users;
    FakeAttachmentService attachments;
    FakeProjectService projects;
    IssueDetailViewModel viewModel(&issues, &comments, &users, &attachments, &projects);
    JiraIssue issue = makeDetailIssue(QStringLiteral("PRJ-1"));
    issue.mutableFields().attachment =
        QList<JiraAttachment>{makeDetailAttachment(QStringLiteral("10"), QStringLiteral("shot.png"), QStringLiteral("image/png")),
                              makeDetailAttachment(QStringLiteral("11"), QStringLiteral("clip.mp4"), QStringLiteral("video/mp4"))};
    issues.issueReplies.forArgument.insert(issue.key(), {issue});
    comments.commentReplies.forArgument.insert(issue.key(), {{comment(QStringLiteral("c1"), paragraph(QStringLiteral("See the clip")))}});

    QmlViewLoader loader;
    QTemporaryDir base;
    // Uses the temporary folder as its base, so the folder has to be declared after it and is then
    // destroyed before it.
    PrivateTempFolder folder(base.path());
    LightboxPresenter presenter;
    presenter.setEngine(&loader.engine());
    presenter.setFolder(&folder);
    // The download below returns a few bytes that are no video, so there is nothing that could be
    // played.
    presenter.setPlaybackEnabled(false);
    presenter.setDownloader([](QUrl) -> QCoro::Task<QByteArray> { co_return QByteArray("bytes"); });

    IssueDetailDocuments documents;
    documents.setViewModel(&viewModel);
    // The presenter gets its engine and folder before any tile is opened, since an image or video
    // window is made with them.
    documents.setLightboxPresenter(&presenter);
    await(viewModel.loadIssue(QStringLiteral("PRJ-1")));

    // An id that is no attachment of the issue opens nothing.
    documents.descriptionMedia()->openImage(QStringLiteral("99"));
    QVERIFY(!LightboxPresenter::imageWindow());

    // A picture of the description, a video of a comment.
    documents.descriptionMedia()->openImage(QStringLiteral("10"));
    QVERIFY(LightboxPresenter::imageWindow());
    // The title is the attachment's file name, which shows that the id led to the right one of the
    // two.
    QCOMPARE(LightboxPresenter::imageWindow()->title(), QStringLiteral("shot.png"));
    // The comment's text contains no media. Its context still knows attachment 11, because it
    // works with the attachments of the whole issue.
    documents.comments()->mediaContextAt(0)->openVideo(QStringLiteral("11"));
    QVERIFY(LightboxPresenter::videoWindow());
    QCOMPARE(LightboxPresenter::videoWindow()->title(), QStringLiteral("clip.mp4"));

    // The windows are reached through static functions and do not belong to this test's objects by
    // scope, so the test closes them and waits until both are gone, while the engine and the
    // folder still exist.
    LightboxPresenter::imageWindow()->close();
    LightboxPresenter::videoWindow()->close();
    QTRY_VERIFY(!LightboxPresenter::imageWindow() && !LightboxPresenter::videoWindow());
    // Comes last, so that warnings raised while the windows open or close are counted too.
    QML_VERIFY_NO_WARNINGS(loader);
}

QTEST_MAIN(tst_IssueDetailDocuments)
#include "tst_IssueDetailDocuments.moc"
