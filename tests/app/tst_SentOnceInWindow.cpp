// Changes whose answer is lost, in the real window signed in to the sandbox:
// the site carries out the request and then drops the connection, or cuts
// its reply short. The app never sends the change a second time; it says in
// one sentence that the server did not confirm it and shows what the site
// holds (the comment list, the card's column, the board with the new issue).
#include "SentOnceSite.h"
#include "support/EditorPages.h"
#include "support/QmlWarningRecorder.h"
#include "support/QuickItems.h"
#include "support/SignedInApp.h"
#include "support/WebEngineTestMain.h"
#include "support/WindowDriving.h"

#include "api/JiraAPIClient.h"
#include "app/AppState.h"
#include "board/BoardViewModel.h"
#include "create/CreateIssueViewModel.h"
#include "detail/IssueDetailViewModel.h"
#include "main/MainViewModel.h"
#include "richtext/TipTapCoordinator.h"

#include <QClipboard>
#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

namespace sentonce {

// The requests sent to the site with `method` on a path matching `pattern`.
int requestsTo(SignedInApp &signedIn, const QByteArray &method, const QRegularExpression &pattern)
{
    int count = 0;
    for (const RecordedRequest &request : signedIn.sandbox.requestLog()) {
        if (request.method == method && pattern.match(request.path).hasMatch())
            ++count;
    }
    return count;
}

// The two ways an answer is lost after the site acted: the connection
// closes with no reply, or the reply is cut off halfway.
void lostAnswers()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("dropped") << "act-then-drop";
    QTest::newRow("cut") << "act-then-cut";
}

QQuickItem *cardOf(QQuickWindow *window, const QString &key)
{
    return visibleItem(window->contentItem(), QStringLiteral("card-") + key);
}

// The columns drawn on the board, left to right.
QList<QQuickItem *> columns(QQuickWindow *window)
{
    QList<QQuickItem *> found;
    for (QObject *object : allObjects(window->contentItem())) {
        auto *item = qobject_cast<QQuickItem *>(object);
        if (item && item->isVisible() && item->property("columnId").isValid()
            && !item->property("columnId").toString().isEmpty() && item->inherits("QQuickRectangle"))
            found.append(item);
    }
    std::sort(found.begin(), found.end(), [](QQuickItem *a, QQuickItem *b) {
        return a->mapToScene(QPointF()).x() < b->mapToScene(QPointF()).x();
    });
    return found;
}

QPointF centreOf(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
}

// Whether the board's columns hold the issue. (A removed card's delegate
// may wait in its list's pool, still visible to isVisible().)
bool onBoard(BoardViewModel *board, const QString &key)
{
    for (const BoardColumn &column : board->filteredColumns()) {
        if (std::any_of(column.issues.cbegin(), column.issues.cend(),
                        [&](const JiraIssue &issue) { return issue.key() == key; }))
            return true;
    }
    return false;
}

// Clicks the card of `key` open and waits for its panel.
void openIssue(QQuickWindow *window, IssueDetailViewModel *detail, const QString &key)
{
    QQuickItem *card = nullptr;
    QTRY_VERIFY((card = cardOf(window, key)));
    scrollIntoView(card);
    click(card);
    QTRY_VERIFY_WITH_TIMEOUT(detail->issueKey() == key && !detail->isLoadingIssue() && detail->hasIssue(),
                             loadTimeoutMs);
}

// "Delete" from the panel's actions menu, confirmed in its dialog.
void deleteFromPanel(QQuickWindow *window)
{
    QQuickItem *actions = visibleItem(window->contentItem(), QStringLiteral("actionsButton"));
    QVERIFY(actions);
    click(actions);
    QQuickItem *remove = nullptr;
    QTRY_VERIFY((remove = visibleItem(window->contentItem(), QStringLiteral("deleteItem"))));
    QTRY_VERIFY(remove->property("opacity").toReal() == 1.0);
    click(remove);
    QQuickItem *confirm = nullptr;
    QTRY_VERIFY((confirm = visibleItem(window->contentItem(), QStringLiteral("confirmDeleteButton"))));
    QTRY_VERIFY(confirm->property("opacity").toReal() == 1.0);
    click(confirm);
}

// "Archive" from the panel's actions menu, confirmed in its dialog.
void archiveFromPanel(QQuickWindow *window)
{
    QQuickItem *actions = visibleItem(window->contentItem(), QStringLiteral("actionsButton"));
    QVERIFY(actions);
    click(actions);
    QQuickItem *archive = nullptr;
    QTRY_VERIFY((archive = visibleItem(window->contentItem(), QStringLiteral("archiveItem"))));
    QTRY_VERIFY(archive->property("opacity").toReal() == 1.0);
    click(archive);
    QQuickItem *confirm = nullptr;
    QTRY_VERIFY((confirm = visibleItem(window->contentItem(), QStringLiteral("confirmArchiveButton"))));
    QTRY_VERIFY(confirm->property("opacity").toReal() == 1.0);
    click(confirm);
}

} // namespace sentonce

class SentOnceInWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void aCommentWhoseAnswerIsLostIsPostedOnce_data() { sentonce::lostAnswers(); }

    // The post reached the site; the app re-reads the comments, finds it,
    // shows it once and empties the composer.
    void aCommentWhoseAnswerIsLostIsPostedOnce()
    {
        QFETCH(QString, fault);
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        IssueDetailViewModel *detail = signedIn.app->appState()->mainViewModel()->detail();
        const QString key = QStringLiteral("HBR-4");
        const QString text = QStringLiteral("Sent once though its answer was lost ") + fault;

        QQuickItem *card = nullptr;
        QTRY_VERIFY((card = sentonce::cardOf(window, key)));
        scrollIntoView(card);
        click(card);
        QTRY_VERIFY_WITH_TIMEOUT(detail->issueKey() == key && !detail->isLoadingIssue() && !detail->commentThread()->isLoadingComments(),
                                 loadTimeoutMs);
        const int shownBefore = detail->commentThread()->commentCount();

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
        typeText(window, text);
        QQuickItem *post = visibleItem(window->contentItem(), QStringLiteral("addCommentButton"));
        QVERIFY(post);
        QTRY_VERIFY_WITH_TIMEOUT(post->isEnabled(), loadTimeoutMs);

        signedIn.addFault(QStringLiteral("POST /ex/jira/*/rest/api/3/issue/%1/comment=%2*1").arg(key, fault));
        scrollIntoView(post);
        click(post);
        // Found posted: said once, in passing, and not as a failure.
        QQuickItem *notice = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((notice = visibleItem(window->contentItem(), QStringLiteral("commentNotice"))),
                                 loadTimeoutMs);
        QCOMPARE(notice->property("text").toString(),
                 QStringLiteral("The server did not confirm the comment, so Tavolin re-read the comments and found it "
                                "posted."));
        QVERIFY(notice->property("color").value<QColor>() != QColor(QStringLiteral("#c9372c")));
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("commentError")));
        const QRegularExpression commentPath(QStringLiteral("/issue/%1/comment$").arg(key));
        // The comments' read-back after the post is the end of the post.
        QTRY_VERIFY(readBackAfterSend(signedIn, "POST", commentPath, "GET", commentPath));
        QCOMPARE(sentonce::requestsTo(signedIn, "POST", commentPath), 1);
        QCOMPARE(sentonce::commentsOnSiteWith(signedIn, key, text), 1);
        QCOMPARE(detail->commentThread()->commentCount(), shownBefore + 1);
        QTRY_VERIFY(!visibleItem(window->contentItem(), QStringLiteral("addCommentButton"))->isEnabled());

        // The next comment typed: the notice has been read, and goes.
        QTRY_VERIFY((editor = visibleItem(window->contentItem(), QStringLiteral("commentEditor"))));
        scrollIntoView(editor);
        click(editor);
        QTRY_VERIFY_WITH_TIMEOUT(pageHasTheKeyboard(editor), loadTimeoutMs);
        typeText(window, QStringLiteral("And a second thought"));
        QTRY_VERIFY_WITH_TIMEOUT(post->isEnabled(), loadTimeoutMs);
        QTRY_VERIFY(!visibleItem(window->contentItem(), QStringLiteral("commentNotice")));
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("commentError")));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    void signingOutWhileACommentIsSentWaitsForIt_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("arrives");
        QTest::newRow("sent meanwhile") << "hold" << true;
        QTest::newRow("still sending at the bound") << "hang" << false;
    }

    // Sign-out pressed while a comment is on its way: the dialog says it is
    // still being sent, not that it is lost; confirmed, sign-out waits for
    // the send to end. Sent, the user is signed out and the sign-in screen
    // says so; still sending when the wait's bound runs out, the user stays
    // signed in and is told. The comment is posted once.
    void signingOutWhileACommentIsSentWaitsForIt()
    {
        QFETCH(QString, fault);
        QFETCH(bool, arrives);
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        AppState *state = signedIn.app->appState();
        state->setSignOutWaitBound(std::chrono::milliseconds(arrives ? 30000 : 2000));
        IssueDetailViewModel *detail = state->mainViewModel()->detail();
        const QString key = QStringLiteral("HBR-4");
        const QString text = QStringLiteral("Sent while signing out");
        sentonce::openIssue(window, detail, key);
        if (QTest::currentTestFailed())
            return;
        QQuickItem *placeholder = nullptr;
        QTRY_VERIFY((placeholder = visibleItem(window->contentItem(), QStringLiteral("commentPlaceholder"))));
        scrollIntoView(placeholder);
        click(placeholder);
        QQuickItem *editor = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((editor = visibleItem(window->contentItem(), QStringLiteral("commentEditor"))),
                                 loadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(pageHasTheKeyboard(editor), loadTimeoutMs);
        typeText(window, text);
        QQuickItem *post = visibleItem(window->contentItem(), QStringLiteral("addCommentButton"));
        QVERIFY(post);
        QTRY_VERIFY_WITH_TIMEOUT(post->isEnabled(), loadTimeoutMs);

        signedIn.addFault(QStringLiteral("POST /ex/jira/*/rest/api/3/issue/%1/comment=%2*1").arg(key, fault));
        scrollIntoView(post);
        click(post);
        QTRY_COMPARE(state->commentsBeingSent(), 1);
        QQuickItem *signOut = visibleItem(window->contentItem(), QStringLiteral("signOutButton"));
        QVERIFY(signOut);
        click(signOut);
        QQuickItem *message = nullptr;
        QTRY_VERIFY((message = visibleItem(window->contentItem(), QStringLiteral("signOutMessage"))));
        QCOMPARE(message->property("text").toString(),
                 QStringLiteral("A comment is still being sent: Tavolin signs out once it has gone."));
        QQuickItem *confirm = visibleItem(window->contentItem(), QStringLiteral("confirmSignOutButton"));
        QVERIFY(confirm);
        QTRY_VERIFY(confirm->property("opacity").toReal() == 1.0);
        click(confirm);
        QTRY_VERIFY(state->waitingToSignOut());
        QTRY_COMPARE(message->property("text").toString(),
                     QStringLiteral("Waiting for the comment to be sent. Tavolin signs out once it has gone."));
        QVERIFY(visibleItem(window->contentItem(), QStringLiteral("signOutWaitIndicator")));

        if (arrives) {
            QVERIFY(state->waitingToSignOut());
            QTRY_COMPARE(sentonce::requestsTo(signedIn, "POST", QRegularExpression(QStringLiteral("/issue/%1/comment$").arg(key))), 1);
            signedIn.sandbox.releaseHeldReplies();
            QQuickItem *notice = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((notice = visibleItem(window->contentItem(), QStringLiteral("startupNoticeText"))),
                                     loadTimeoutMs);
            QCOMPARE(notice->property("text").toString(),
                     QStringLiteral("Your comment on HBR-4 was sent before you signed out."));
            QVERIFY(visibleItem(window->contentItem(), QStringLiteral("loginView")));
            QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("signOutMessage")));
            QCOMPARE(sentonce::commentsOnSiteWith(signedIn, key, text), 1);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!state->waitingToSignOut(), loadTimeoutMs);
            QTRY_COMPARE(message->property("text").toString(),
                         QStringLiteral("The comment on HBR-4 is still being sent after 2 seconds, so you are still "
                                        "signed in. Signing out now loses it if it does not reach the site."));
            QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("signOutWaitIndicator")));
            click(visibleItem(window->contentItem(), QStringLiteral("cancelSignOutButton")));
            QTRY_VERIFY(!visibleItem(window->contentItem(), QStringLiteral("signOutMessage")));
            QVERIFY(state->mainViewModel());
            QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("loginView")));
            QCOMPARE(state->commentsBeingSent(), 1);
        }
        QCOMPARE(sentonce::requestsTo(signedIn, "POST", QRegularExpression(QStringLiteral("/issue/%1/comment$").arg(key))), 1);
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    void aMoveWhoseAnswerIsLostIsMadeOnce_data() { sentonce::lostAnswers(); }

    // A card dragged to the next column: the transition reached the site;
    // the app reads the issue again, leaves the card where the site has it
    // and says in a notice (not an alert) what it read.
    void aMoveWhoseAnswerIsLostIsMadeOnce()
    {
        QFETCH(QString, fault);
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        BoardViewModel *board = signedIn.app->appState()->mainViewModel()->board();
        QTRY_VERIFY_WITH_TIMEOUT(!board->isLoading() && board->totalIssueCount() > 0, loadTimeoutMs);

        QList<QQuickItem *> shown;
        QTRY_VERIFY((shown = sentonce::columns(window)).size() >= 2);
        const QString from = shown.at(0)->property("columnId").toString();
        const QString to = shown.at(1)->property("columnId").toString();
        QQuickItem *card = nullptr;
        for (QObject *object : allObjects(shown.at(0))) {
            auto *item = qobject_cast<QQuickItem *>(object);
            if (item && item->isVisible() && item->objectName().startsWith(QLatin1String("card-"))
                && QRectF(0, 0, window->width(), window->height()).contains(sentonce::centreOf(item))) {
                card = item;
                break;
            }
        }
        QVERIFY2(card, "no card shows in the first column");
        const QString key = card->objectName().mid(5);
        const QJsonValue statusBefore = sentonce::site(signedIn)->issueJson(key)[QStringLiteral("fields")][QStringLiteral("status")][QStringLiteral("id")];

        signedIn.addFault(QStringLiteral("POST /ex/jira/*/rest/api/3/issue/%1/transitions=%2*1").arg(key, fault));
        const QPoint start = sentonce::centreOf(card).toPoint();
        QQuickItem *target = shown.at(1);
        const QPoint end = target->mapToScene(QPointF(target->width() / 2, 120)).toPoint();
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, start);
        for (int step = 1; step <= 12; ++step) {
            QTest::mouseMove(window, start + (end - start) * step / 12);
            QTest::qWait(20); // a hand's pace: the drag follows the pointer between moves
        }
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, end);

        QQuickItem *notice = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((notice = visibleItem(window->contentItem(), QStringLiteral("mainNoticeText"))),
                                 loadTimeoutMs);
        QVERIFY2(QRegularExpression(QStringLiteral("^The server did not confirm the move of %1, so Tavolin re-read the "
                                                   "issue: it is in .+\\.$").arg(key))
                     .match(notice->property("text").toString()).hasMatch(),
                 qPrintable(notice->property("text").toString()));
        QVERIFY(!board->hasMoveError());
        QVERIFY(!visibleItemWithText(window->contentItem(), QStringLiteral("Move Not Confirmed")));
        const QRegularExpression transitionPath(QStringLiteral("/issue/%1/transitions$").arg(key));
        // The issue's read-back after the transition is the end of the transition.
        QTRY_VERIFY(readBackAfterSend(signedIn, "POST", transitionPath, "GET",
                                                QRegularExpression(QStringLiteral("/issue/%1$").arg(key))));
        QCOMPARE(sentonce::requestsTo(signedIn, "POST", transitionPath), 1);
        QVERIFY(sentonce::site(signedIn)->issueJson(key)[QStringLiteral("fields")][QStringLiteral("status")][QStringLiteral("id")]
                != statusBefore);
        // The card stays where the site has it: the column it was dragged to.
        const auto columnHolding = [&] {
            for (const BoardColumn &column : board->filteredColumns()) {
                if (std::any_of(column.issues.cbegin(), column.issues.cend(),
                                [&](const JiraIssue &issue) { return issue.key() == key; }))
                    return column.id;
            }
            return QString();
        };
        QTRY_COMPARE(columnHolding(), to);
        QVERIFY(from != to);
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    void aRemovalWhoseAnswerIsLostRemovesTheIssue_data()
    {
        QTest::addColumn<bool>("archive");
        QTest::addColumn<QString>("fault");
        for (const bool archive : {false, true}) {
            for (const char *fault : {"act-then-drop", "act-then-cut"})
                QTest::addRow("%s, %s", archive ? "archive" : "delete", fault) << archive << QString::fromLatin1(fault);
        }
    }

    // The site deleted (or archived) the issue and the answer was lost: the
    // app reads the issue, finds it gone (or archived), the card and the
    // panel go, and the window says what the site showed, in place of an
    // older notice about another change.
    void aRemovalWhoseAnswerIsLostRemovesTheIssue()
    {
        QFETCH(bool, archive);
        QFETCH(QString, fault);
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        MainViewModel *hub = signedIn.app->appState()->mainViewModel();
        IssueDetailViewModel *detail = hub->detail();
        const QString key = QStringLiteral("HBR-9");
        sentonce::openIssue(window, detail, key);
        if (QTest::currentTestFailed())
            return;

        // An earlier outcome still in the window's notice.
        emit hub->board()->moveNotice(QStringLiteral("The server did not confirm the move of HBR-7, so Tavolin re-read "
                                                     "the issue: it is in Done."));
        QTRY_VERIFY(visibleItem(window->contentItem(), QStringLiteral("mainNotice")));

        const QByteArray method = archive ? "PUT" : "DELETE";
        const QString path = archive ? QStringLiteral("/issue/archive") : QStringLiteral("/issue/%1").arg(key);
        signedIn.addFault(QStringLiteral("%1 /ex/jira/*/rest/api/3%2=%3*1").arg(QString::fromLatin1(method), path, fault));
        if (archive)
            sentonce::archiveFromPanel(window);
        else
            sentonce::deleteFromPanel(window);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(hub->board()->selectedIssueKey().isEmpty(), loadTimeoutMs);
        QTRY_VERIFY(!visibleItem(window->contentItem(), QStringLiteral("detailPanelSlot")));
        QTRY_VERIFY(!sentonce::onBoard(hub->board(), key));
        QCOMPARE(detail->fieldEdits()->saveErrorText(), QString());
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("saveErrorBanner")));
        // The sandbox, like a site that hands out no archived issue, answers
        // 404 when the issue is read again.
        QQuickItem *notice = nullptr;
        QTRY_VERIFY((notice = visibleItem(window->contentItem(), QStringLiteral("mainNoticeText"))));
        QCOMPARE(notice->property("text").toString(),
                 archive ? QStringLiteral("The server did not confirm the archive of HBR-9, so Tavolin re-read the "
                                          "issue: it is archived or deleted.")
                         : QStringLiteral("The server did not confirm the delete of HBR-9, so Tavolin re-read the "
                                          "issue: it is deleted."));
        const QRegularExpression removalPath(QRegularExpression::escape(path) + u'$');
        // The issue's read-back after the removal is the end of the removal.
        QTRY_VERIFY(readBackAfterSend(signedIn, method, removalPath, "GET",
                                                QRegularExpression(QStringLiteral("/issue/%1$").arg(key))));
        QCOMPARE(sentonce::requestsTo(signedIn, method, removalPath), 1);
        if (archive)
            QVERIFY(sentonce::site(signedIn)->isArchived(key));
        else
            QVERIFY(sentonce::site(signedIn)->issueJson(key).isEmpty());
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    void aRemovalAwaitingItsReplyShowsPending_data()
    {
        QTest::addColumn<bool>("archive");
        QTest::newRow("delete") << false;
        QTest::newRow("archive") << true;
    }

    // A delete (or an archive) sent to a site that does not answer: while
    // its reply is awaited, the panel and the card say so, as for every
    // other change; once the wait is over and the issue read again is
    // still there, the panel says the change may not have gone through and
    // the marks go.
    void aRemovalAwaitingItsReplyShowsPending()
    {
        QFETCH(bool, archive);
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        MainViewModel *hub = signedIn.app->appState()->mainViewModel();
        const QString key = QStringLiteral("HBR-9");
        sentonce::openIssue(window, hub->detail(), key);
        if (QTest::currentTestFailed())
            return;

        // The wait for a reply ends sooner than a user's minute.
        signedIn.app->appState()->apiClient()->setTimeouts(std::chrono::milliseconds(3000),
                                                           std::chrono::milliseconds(20000));
        signedIn.addFault(archive ? QStringLiteral("PUT /ex/jira/*/rest/api/3/issue/archive=hang*1")
                                  : QStringLiteral("DELETE /ex/jira/*/rest/api/3/issue/%1=hang*1").arg(key));
        if (archive)
            sentonce::archiveFromPanel(window);
        else
            sentonce::deleteFromPanel(window);
        if (QTest::currentTestFailed())
            return;

        QQuickItem *pending = nullptr;
        QTRY_VERIFY((pending = visibleItem(window->contentItem(), QStringLiteral("removalPending"))));
        QCOMPARE(pending->property("text").toString(), archive ? QStringLiteral("Archiving…") : QStringLiteral("Deleting…"));
        QTRY_VERIFY(visibleItem(sentonce::cardOf(window, key), QStringLiteral("cardPending")));

        QQuickItem *error = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((error = visibleItem(window->contentItem(), QStringLiteral("saveErrorText"))),
                                 loadTimeoutMs);
        QCOMPARE(error->property("text").toString(),
                 QStringLiteral("The %1 of %2 may not have gone through: the server did not confirm it and the issue "
                                "is still there.")
                     .arg(archive ? QStringLiteral("archive") : QStringLiteral("delete"), key));
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("removalPending")));
        QTRY_VERIFY(!visibleItem(sentonce::cardOf(window, key), QStringLiteral("cardPending")));
        QVERIFY(sentonce::onBoard(hub->board(), key));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // Someone else deleted the issue while its panel was open: the delete
    // gets 404, and the app says the issue was already deleted, not that
    // the delete failed, and takes the card away.
    void aDeleteOfAnIssueAlreadyGoneSaysSo()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        MainViewModel *hub = signedIn.app->appState()->mainViewModel();
        IssueDetailViewModel *detail = hub->detail();
        const QString key = QStringLiteral("HBR-10");
        sentonce::openIssue(window, detail, key);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(sentonce::deleteOnSite(signedIn, key));

        sentonce::deleteFromPanel(window);
        if (QTest::currentTestFailed())
            return;
        QQuickItem *notice = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((notice = visibleItem(window->contentItem(), QStringLiteral("mainNoticeText"))),
                                 loadTimeoutMs);
        QCOMPARE(notice->property("text").toString(), QStringLiteral("HBR-10 was already deleted."));
        QTRY_VERIFY(hub->board()->selectedIssueKey().isEmpty());
        QTRY_VERIFY(!visibleItem(window->contentItem(), QStringLiteral("detailPanelSlot")));
        QTRY_VERIFY(!sentonce::onBoard(hub->board(), key));
        QCOMPARE(detail->fieldEdits()->saveErrorText(), QString());
        QQuickItem *close = visibleItem(window->contentItem(), QStringLiteral("mainNoticeDismiss"));
        QVERIFY(close);
        click(close);
        QTRY_VERIFY(!visibleItem(window->contentItem(), QStringLiteral("mainNotice")));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // Someone else archived the issue while its panel was open: the site
    // finds no issue to archive, and the app says it is archived already
    // (or gone), not that the archive failed, and takes the card away.
    void anArchiveOfAnIssueAlreadyArchivedSaysSo()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        MainViewModel *hub = signedIn.app->appState()->mainViewModel();
        IssueDetailViewModel *detail = hub->detail();
        const QString key = QStringLiteral("HBR-10");
        sentonce::openIssue(window, detail, key);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(sentonce::archiveOnSite(signedIn, key));

        sentonce::archiveFromPanel(window);
        if (QTest::currentTestFailed())
            return;
        QQuickItem *notice = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((notice = visibleItem(window->contentItem(), QStringLiteral("mainNoticeText"))),
                                 loadTimeoutMs);
        // The sandbox, like a site that hands out no archived issue, answers
        // 404 when the issue is read again.
        QCOMPARE(notice->property("text").toString(), QStringLiteral("HBR-10 was already archived or deleted."));
        QTRY_VERIFY(hub->board()->selectedIssueKey().isEmpty());
        QTRY_VERIFY(!visibleItem(window->contentItem(), QStringLiteral("detailPanelSlot")));
        QTRY_VERIFY(!sentonce::onBoard(hub->board(), key));
        QCOMPARE(detail->fieldEdits()->saveErrorText(), QString());
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("saveErrorBanner")));
        QCOMPARE(sentonce::requestsTo(signedIn, "PUT", QRegularExpression(QStringLiteral("/issue/archive$"))), 2);
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    void uploadsWhoseAnswersAreLostAreMadeOnce_data() { sentonce::lostAnswers(); }

    // Two files pasted into the panel go up; the site keeps both and the
    // answers are lost. The app reads the issue again: the files show under
    // Attachments, nothing stays staged to be uploaded a second time, no
    // message says they failed, and a notice says they were found attached.
    void uploadsWhoseAnswersAreLostAreMadeOnce()
    {
        QFETCH(QString, fault);
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        IssueDetailViewModel *detail = signedIn.app->appState()->mainViewModel()->detail();
        const QString key = QStringLiteral("HBR-7");
        sentonce::openIssue(window, detail, key);
        if (QTest::currentTestFailed())
            return;
        const QStringList before = sentonce::filesOnSite(signedIn, key);

        QTemporaryDir folder;
        QList<QUrl> urls;
        for (const QString &name : {QStringLiteral("plan.txt"), QStringLiteral("notes.txt")}) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("contents of " + name.toUtf8() + "\n");
            urls.append(QUrl::fromLocalFile(file.fileName()));
        }
        auto *copied = new QMimeData;
        copied->setUrls(urls);
        QGuiApplication::clipboard()->setMimeData(copied);
        QTest::keySequence(window, QKeySequence::Paste);
        QQuickItem *upload = nullptr;
        QTRY_VERIFY((upload = visibleItemWithText(window->contentItem(), QStringLiteral("Upload 2 files"))));

        signedIn.addFault(QStringLiteral("POST /ex/jira/*/rest/api/3/issue/%1/attachments=%2").arg(key, fault));
        scrollIntoView(upload);
        click(upload);
        QTRY_VERIFY_WITH_TIMEOUT(!detail->isUploadingAttachments() && detail->attachments().size() == before.size() + 2,
                                 loadTimeoutMs);
        const QRegularExpression uploadPath(QStringLiteral("/issue/%1/attachments$").arg(key));
        // The issue's read-back after the last upload is the end of the uploads.
        QTRY_VERIFY(readBackAfterSend(signedIn, "POST", uploadPath, "GET",
                                                QRegularExpression(QStringLiteral("/issue/%1$").arg(key))));
        QCOMPARE(sentonce::requestsTo(signedIn, "POST", uploadPath), 2);
        QCOMPARE(sentonce::filesOnSite(signedIn, key),
                 before + (QStringList{QStringLiteral("plan.txt"), QStringLiteral("notes.txt")}));
        QCOMPARE(detail->pendingAttachmentCount(), 0);
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("uploadButton")));
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("saveErrorBanner")));
        QQuickItem *notice = nullptr;
        QTRY_VERIFY((notice = visibleItem(window->contentItem(), QStringLiteral("saveNoticeBannerText"))));
        QCOMPARE(notice->property("text").toString(),
                 QStringLiteral("The server did not confirm the uploads of plan.txt, notes.txt, so Tavolin re-read the "
                                "issue: they are attached."));
        QQuickItem *title = visibleItem(window->contentItem(), QStringLiteral("attachmentsTitle"));
        QVERIFY(title);
        QCOMPARE(title->property("text").toString(), QStringLiteral("Attachments (%1)").arg(before.size() + 2));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    void aCreateWhoseAnswerIsLostIsFoundOrKept_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("made");
        QTest::newRow("made, then dropped") << "act-then-drop" << true;
        QTest::newRow("cut before it was made") << "drop-mid-body" << false;
        QTest::newRow("hung, never made") << "hang" << false;
    }

    // A new issue with a file staged, whose create reply is lost. Where the
    // site made it, the app finds it (the user's own, its summary, made
    // just now), sends the file to it and closes the sheet as after a
    // create: the notice names it, the board selects it and its panel
    // opens. Where the site did not, the form stays with the file staged
    // and says the issue was not created. Nothing is created twice.
    void aCreateWhoseAnswerIsLostIsFoundOrKept()
    {
        QFETCH(QString, fault);
        QFETCH(bool, made);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        {
            QFile file(home.filePath(QStringLiteral("screenshot.txt")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("what the screen showed\n");
        }
        const QByteArray savedHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        const auto restoreHome = qScopeGuard([&] { qputenv("HOME", savedHome); });

        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        MainViewModel *hub = signedIn.app->appState()->mainViewModel();
        BoardViewModel *board = hub->board();
        const int issuesBefore = sentonce::site(signedIn)->issueCount();
        // Quotes and a backslash: the summary goes into the search as data.
        const QString summary = QStringLiteral("Created once: \"login\" fails on C:\\temp");
        QQuickWindow *sheet = nullptr;
        QQuickItem *summaryField = nullptr;
        openCreateSheet(window, summary, &sheet, &summaryField);
        if (QTest::currentTestFailed())
            return;
        QQuickItem *add = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((add = visibleItem(sheet->contentItem(), QStringLiteral("addFilesButton"))),
                                 loadTimeoutMs);
        scrollIntoView(add);
        click(add);
        QQuickItem *entry = nullptr;
        QTRY_VERIFY((entry = visibleItem(sheet->contentItem(), QStringLiteral("fileChooserEntry_screenshot.txt"))));
        click(entry);
        click(visibleItem(sheet->contentItem(), QStringLiteral("fileChooserAdd")));
        QTRY_COMPARE(hub->createIssue()->pendingAttachmentsModel()->count(), 1);
        QQuickItem *create = visibleItem(sheet->contentItem(), QStringLiteral("createButton"));
        QVERIFY(create);
        QTRY_VERIFY_WITH_TIMEOUT(create->isEnabled(), loadTimeoutMs);
        // The reporter is filled in with the signed-in user when that user
        // has been read; on a slow machine that can come after the button.
        QTRY_VERIFY_WITH_TIMEOUT(hub->createIssue() && hub->createIssue()->form().userValue(QStringLiteral("reporter")),
                                 loadTimeoutMs);

        signedIn.addFault(QStringLiteral("POST /ex/jira/*/rest/api/3/issue=%1*1").arg(fault));
        // A hanging site: the wait for the create's reply ends sooner than a
        // user's minute; the look for the issue after it waits as long as
        // the app's.
        JiraAPIClient *client = signedIn.app->appState()->apiClient();
        const bool hangs = fault == QLatin1String("hang");
        if (hangs)
            client->setTimeouts(std::chrono::milliseconds(500), JiraAPIClient::defaultTransferCap);
        scrollIntoView(create);
        click(create);
        const QRegularExpression createPath(QStringLiteral("/rest/api/3/issue$"));
        if (hangs) {
            QTRY_COMPARE(sentonce::requestsTo(signedIn, "POST", createPath), 1);
            client->setTimeouts(JiraAPIClient::defaultIdleTimeout, JiraAPIClient::defaultTransferCap);
        }
        if (made) {
            QTRY_VERIFY_WITH_TIMEOUT(!visibleWindowTitled(QStringLiteral("Create Issue")), loadTimeoutMs);
            QCOMPARE(sentonce::site(signedIn)->issueCount(), issuesBefore + 1);
            QQuickItem *notice = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((notice = visibleItem(window->contentItem(), QStringLiteral("mainNoticeText"))),
                                     loadTimeoutMs);
            const QRegularExpressionMatch found =
                QRegularExpression(QStringLiteral("^The server did not confirm the new issue, so Tavolin looked for it "
                                                  "and found (HBR-\\d+)\\.$"))
                    .match(notice->property("text").toString());
            QVERIFY2(found.hasMatch(), qPrintable(notice->property("text").toString()));
            const QString created = found.captured(1);
            QCOMPARE(sentonce::site(signedIn)->issueJson(created)[QStringLiteral("fields")][QStringLiteral("summary")]
                         .toString(),
                     summary);
            // The staged file went to it, once.
            QTRY_COMPARE_WITH_TIMEOUT(sentonce::filesOnSite(signedIn, created), QStringList{QStringLiteral("screenshot.txt")},
                                      loadTimeoutMs);
            // As after a create: the board shows it selected, and its panel opens.
            IssueDetailViewModel *detail = hub->detail();
            QTRY_COMPARE_WITH_TIMEOUT(board->selectedIssueKey(), created, loadTimeoutMs);
            QTRY_VERIFY_WITH_TIMEOUT(detail->issueKey() == created && detail->hasIssue() && !detail->isLoadingIssue(),
                                     loadTimeoutMs);
            QTRY_VERIFY_WITH_TIMEOUT(sentonce::onBoard(board, created), loadTimeoutMs);
        } else {
            QQuickItem *message = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((message = visibleItem(sheet->contentItem(), QStringLiteral("formError"))),
                                     loadTimeoutMs);
            QCOMPARE(message->property("text").toString(),
                     QStringLiteral("The issue was not created: the server did not confirm it and Tavolin did not find "
                                    "it on the site, so press Create to try again."));
            QCOMPARE(sentonce::site(signedIn)->issueCount(), issuesBefore);
            // The form is kept as typed, the file still staged, Create live.
            QCOMPARE(summaryField->property("text").toString(), summary);
            QCOMPARE(hub->createIssue()->pendingAttachmentsModel()->count(), 1);
            QVERIFY(create->isEnabled());
            QTRY_VERIFY_WITH_TIMEOUT(!board->isLoading(), loadTimeoutMs);
        }
        // The site searched for it after the create: the end of the create.
        QTRY_VERIFY(readBackAfterSend(signedIn, "POST", createPath, "GET",
                                                QRegularExpression(QStringLiteral("/rest/api/3/search/jql$"))));
        QCOMPARE(sentonce::requestsTo(signedIn, "POST", createPath), 1);
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }
};

TAVOLIN_WEBENGINE_TEST_MAIN(SentOnceInWindowTest)
#include "tst_SentOnceInWindow.moc"
