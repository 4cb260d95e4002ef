// The open panel follows the site, in the real window signed in to the
// sandbox while another user changes the site over its API: a refresh shows
// the comments the site holds now, keeping a comment being written; an issue
// deleted on the site says so in one sentence and offers no edits, whether a
// refresh or a comment finds it gone. Fails on any QML warning.
#include "support/EditorPages.h"
#include "support/QmlWarningRecorder.h"
#include "support/QuickItems.h"
#include "support/SignedInApp.h"
#include "support/WebEngineTestMain.h"
#include "support/WindowDriving.h"

#include "app/AppState.h"
#include "detail/CommentComposer.h"
#include "detail/IssueDetailController.h"
#include "detail/IssueDetailViewModel.h"
#include "main/MainViewModel.h"
#include "richtext/ADFDocumentBinding.h"
#include "richtext/TipTapCoordinator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace followsite {

// Sends one request to the site's API as another user would; answers the
// HTTP status (0 when none came).
int sendAsAnotherUser(SignedInApp &signedIn, const QByteArray &verb, const QString &path, const QByteArray &body = {})
{
    QNetworkAccessManager network;
    QUrl url = signedIn.sandbox.baseUrl();
    url.setPath(QStringLiteral("/ex/jira/%1/rest/api/3/%2").arg(signedIn.sandbox.cloudId(), path));
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + signedIn.sandbox.issueAccessToken().toUtf8());
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, verb, body));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    if (!reply->isFinished() && !finished.wait(loadTimeoutMs))
        return 0;
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool addCommentOnSite(SignedInApp &signedIn, const QString &key, const QString &text)
{
    const QJsonObject paragraph{{"type", "paragraph"},
                                {"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", text}}}}};
    const QJsonObject body{{"body", QJsonObject{{"type", "doc"}, {"version", 1}, {"content", QJsonArray{paragraph}}}}};
    return sendAsAnotherUser(signedIn, "POST", QStringLiteral("issue/%1/comment").arg(key),
                             QJsonDocument(body).toJson(QJsonDocument::Compact))
           == 201;
}

bool deleteOnSite(SignedInApp &signedIn, const QString &key)
{
    return sendAsAnotherUser(signedIn, "DELETE", QStringLiteral("issue/%1").arg(key)) == 204;
}

// Builds the composer's editor (a click on its stand-in) and waits until
// its page has the keyboard.
void focusComposer(QQuickWindow *window)
{
    QQuickItem *placeholder = nullptr;
    QTRY_VERIFY((placeholder = visibleItem(window->contentItem(), QStringLiteral("commentPlaceholder"))));
    scrollIntoView(placeholder);
    click(placeholder);
    QQuickItem *editor = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((editor = visibleItem(window->contentItem(), QStringLiteral("commentEditor"))),
                             loadTimeoutMs);
    auto *coordinator = editor->property("coordinator").value<TipTapCoordinator *>();
    QVERIFY(coordinator);
    QTRY_VERIFY_WITH_TIMEOUT(coordinator->isReady() && coordinator->navigationComplete(), loadTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(pageHasTheKeyboard(editor), loadTimeoutMs);
}

// Types a comment into the composer of the issue shown.
void typeComment(QQuickWindow *window, CommentComposer *composer, const QString &text)
{
    focusComposer(window);
    if (QTest::currentTestFailed())
        return;
    typeText(window, text);
    QTRY_VERIFY_WITH_TIMEOUT(composer->commentContent()->plainText().trimmed().endsWith(text), loadTimeoutMs);
}

// Refreshes the board as a user does, with Ctrl+R (the toolbar's Refresh,
// folded into its overflow menu while the panel is open, has its own test
// among the window's places).
void refreshBoard(QQuickWindow *window)
{
    QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
}

QString textOf(QQuickWindow *window, const QString &name)
{
    QQuickItem *item = visibleItem(window->contentItem(), name);
    return item ? item->property("text").toString() : QString();
}

} // namespace followsite

class PanelFollowsSiteInWindowTest : public QObject
{
    Q_OBJECT

    enum class Writing { Nothing, Draft, Reply };
    // What first meets the open issue gone from the site.
    enum class FoundBy { Refresh, Comment, Save };

private slots:
    void commentsAddedOnTheSiteShowAfterARefresh_data()
    {
        QTest::addColumn<int>("writing"); // Writing
        QTest::newRow("nothing written") << int(Writing::Nothing);
        QTest::newRow("a draft") << int(Writing::Draft);
        QTest::newRow("a reply") << int(Writing::Reply);
    }

    // HBR-31 shows its three comments; another user adds two on the site.
    // A refresh shows all five, and what the user was writing (a comment,
    // a reply) is still there as it was.
    void commentsAddedOnTheSiteShowAfterARefresh()
    {
        QFETCH(int, writing);
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        IssueDetailViewModel *detail = signedIn.app->appState()->mainViewModel()->detail();
        CommentComposer *composer = detail->commentThread()->composer();
        const QString key = QStringLiteral("HBR-31");
        openCardWithComments(signedIn, key);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE(followsite::textOf(window, QStringLiteral("commentsTitle")), QStringLiteral("Comments (3)"));

        const QString draft = QStringLiteral("Half a thought");
        if (Writing(writing) == Writing::Draft) {
            followsite::typeComment(window, composer, draft);
        } else if (Writing(writing) == Writing::Reply) {
            QQuickItem *reply = visibleItem(window->contentItem(), QStringLiteral("replyButton"));
            QVERIFY(reply);
            scrollIntoView(reply);
            click(reply);
            QTRY_VERIFY(visibleItem(window->contentItem(), QStringLiteral("replyBanner")));
        }
        if (QTest::currentTestFailed())
            return;

        QVERIFY(followsite::addCommentOnSite(signedIn, key, QStringLiteral("Added on the site, first")));
        QVERIFY(followsite::addCommentOnSite(signedIn, key, QStringLiteral("Added on the site, second")));
        followsite::refreshBoard(window);

        QTRY_COMPARE_WITH_TIMEOUT(detail->commentThread()->commentCount(), 5, loadTimeoutMs);
        QTRY_COMPARE(followsite::textOf(window, QStringLiteral("commentsTitle")), QStringLiteral("Comments (5)"));
        QTRY_VERIFY(!detail->commentThread()->isLoadingComments());
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("commentsFailure")));
        if (Writing(writing) == Writing::Draft)
            QVERIFY(composer->commentContent()->plainText().trimmed().endsWith(draft));
        if (Writing(writing) == Writing::Reply) {
            QVERIFY(composer->isReplying());
            QVERIFY(visibleItem(window->contentItem(), QStringLiteral("replyBanner")));
        }
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    void anIssueDeletedOnTheSiteSaysSoAndOffersNoEdits_data()
    {
        QTest::addColumn<int>("foundBy");
        QTest::newRow("a refresh finds it gone") << int(FoundBy::Refresh);
        QTest::newRow("a comment finds it gone") << int(FoundBy::Comment);
        QTest::newRow("a summary save finds it gone") << int(FoundBy::Save);
    }

    // HBR-9 is open when another user deletes it. Whether a refresh, a
    // comment post or a field's save is the first to meet it gone, the panel
    // says in one sentence that the issue is no longer on the site (never
    // that a comment or the issue was not found) and offers no edit: a
    // double click on the summary opens no editor, the description has no
    // pencil, Add Comment stays off, and the menu offers no Archive or
    // Delete. What was typed stays in the composer or the editor.
    void anIssueDeletedOnTheSiteSaysSoAndOffersNoEdits()
    {
        QFETCH(int, foundBy);
        const bool byComment = FoundBy(foundBy) == FoundBy::Comment;
        const bool bySave = FoundBy(foundBy) == FoundBy::Save;
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        IssueDetailViewModel *detail = signedIn.app->appState()->mainViewModel()->detail();
        CommentComposer *composer = detail->commentThread()->composer();
        const QString key = QStringLiteral("HBR-9");
        openCardWithComments(signedIn, key);
        if (QTest::currentTestFailed())
            return;
        const QString draft = QStringLiteral("Is this still wanted");
        if (byComment) {
            followsite::typeComment(window, composer, draft);
            if (QTest::currentTestFailed())
                return;
        }
        const QString summary = QStringLiteral("Still wanted?");
        if (bySave) {
            QQuickItem *field = visibleItem(window->contentItem(), QStringLiteral("summaryField"));
            QVERIFY(field);
            scrollIntoView(field);
            QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier,
                               field->mapToScene(QPointF(field->width() / 2, field->height() - 6)).toPoint());
            QQuickItem *editor = nullptr;
            QTRY_VERIFY((editor = visibleItem(window->contentItem(), QStringLiteral("summaryEditor"))));
            QTRY_VERIFY(editor->hasActiveFocus());
            QTest::keySequence(window, QKeySequence::SelectAll);
            typeText(window, summary);
        }
        QVERIFY(followsite::deleteOnSite(signedIn, key));
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("issueGoneBanner")));

        if (bySave) {
            QTest::keyClick(window, Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(!detail->fieldEdits()->isSaving() && detail->fieldEdits()->saveError(),
                                     loadTimeoutMs);
            QCOMPARE(followsite::textOf(window, QStringLiteral("saveErrorText")),
                     QStringLiteral("HBR-9 is no longer on the site, so the change was not saved."));
            QCOMPARE(detail->fieldEdits()->draftSummary(), summary);
        } else if (byComment) {
            QQuickItem *add = visibleItem(window->contentItem(), QStringLiteral("addCommentButton"));
            QVERIFY(add);
            scrollIntoView(add);
            click(add);
            QTRY_VERIFY_WITH_TIMEOUT(!composer->isSubmittingComment() && !composer->commentError().isEmpty(),
                                     loadTimeoutMs);
            QCOMPARE(followsite::textOf(window, QStringLiteral("commentError")),
                     QStringLiteral("HBR-9 is no longer on the site, so the comment was not added."));
            QVERIFY(composer->commentContent()->plainText().trimmed().endsWith(draft));
        } else {
            followsite::refreshBoard(window);
        }

        QQuickItem *gone = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((gone = visibleItem(window->contentItem(), QStringLiteral("issueGoneText"))),
                                 loadTimeoutMs);
        QCOMPARE(gone->property("text").toString(),
                 QStringLiteral("HBR-9 is no longer on the site: it was deleted or moved where you can't see it, "
                                "so it can't be changed here."));
        QCOMPARE(detail->issueKeyText(), key);
        QVERIFY(detail->hasIssue());

        // Nothing offers a change any more (the editor of a refused save
        // keeps what was typed, and takes nothing more).
        if (bySave) {
            QQuickItem *editor = visibleItem(window->contentItem(), QStringLiteral("summaryEditor"));
            QVERIFY(editor);
            QVERIFY(!editor->isEnabled());
            QCOMPARE(editor->property("text").toString(), summary);
        } else {
            QQuickItem *summaryText = visibleItem(window->contentItem(), QStringLiteral("summaryText"));
            QVERIFY(summaryText);
            scrollIntoView(summaryText);
            QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier,
                               summaryText->mapToScene(QPointF(summaryText->width() / 2, summaryText->height() / 2))
                                   .toPoint());
            QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("summaryEditor")));
            QVERIFY(!detail->fieldEdits()->editingField());
        }
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("editDescriptionButton")));
        QQuickItem *add = visibleItem(window->contentItem(), QStringLiteral("addCommentButton"));
        QVERIFY(add);
        QVERIFY(!add->isEnabled());
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("attachmentPicker")));
        QQuickItem *actions = visibleItem(window->contentItem(), QStringLiteral("actionsButton"));
        QVERIFY(actions);
        click(actions);
        QQuickItem *archive = nullptr;
        QTRY_VERIFY((archive = visibleItem(window->contentItem(), QStringLiteral("archiveItem"))));
        QVERIFY(!archive->isEnabled());
        QQuickItem *remove = visibleItem(window->contentItem(), QStringLiteral("deleteItem"));
        QVERIFY(remove);
        QVERIFY(!remove->isEnabled());
        QQuickItem *browser = visibleItem(window->contentItem(), QStringLiteral("openInBrowserItem"));
        QVERIFY(browser);
        QVERIFY(browser->isEnabled());
        QTest::keyClick(window, Qt::Key_Escape);
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }
};

TAVOLIN_WEBENGINE_TEST_MAIN(PanelFollowsSiteInWindowTest)
#include "tst_PanelFollowsSiteInWindow.moc"
