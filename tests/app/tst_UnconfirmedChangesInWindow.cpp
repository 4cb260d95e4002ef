// Changes made with the mouse in the real window, signed in to the sandbox:
// a card dropped within its column whose rank reply is cut short, and the
// status badge's transition whose reply is dropped. The site carries both
// out; the app shows the change pending, reads the site back, shows what it
// holds and says so. Also: a drop on a card of another lane ranks the card
// against it, and the open panel follows a refresh of its issue.
#include "support/QmlWarningRecorder.h"
#include "support/QuickItems.h"
#include "support/SignedInApp.h"
#include "support/WebEngineTestMain.h"
#include "support/WindowDriving.h"

#include "app/AppState.h"
#include "board/BoardViewModel.h"
#include "detail/IssueDetailViewModel.h"
#include "main/MainViewModel.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

namespace changesinwindow {

JiraSite *siteOf(SignedInApp &signedIn)
{
    return signedIn.sandbox.site(signedIn.sandbox.cloudId());
}

QString statusOnSite(SignedInApp &signedIn, const QString &key)
{
    return siteOf(signedIn)->issueJson(key)[QStringLiteral("fields")][QStringLiteral("status")][QStringLiteral("name")].toString();
}

int requestsTo(SignedInApp &signedIn, const QByteArray &method, const QString &pathEnd)
{
    int count = 0;
    for (const RecordedRequest &request : signedIn.sandbox.requestLog()) {
        if (request.method == method && request.path.endsWith(pathEnd))
            ++count;
    }
    return count;
}

// The keys of a board column, in order.
QStringList columnKeys(BoardViewModel *board, const QString &id)
{
    for (const BoardColumn &column : board->columns()) {
        if (column.id == id) {
            QStringList keys;
            for (const JiraIssue &issue : column.issues)
                keys.append(issue.key());
            return keys;
        }
    }
    return {};
}

QQuickItem *cardOf(QQuickWindow *window, const QString &key)
{
    return visibleItem(window->contentItem(), QStringLiteral("card-") + key);
}

QPoint pointIn(QQuickItem *item, qreal yFraction)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() * yFraction)).toPoint();
}

// A drag with the mouse from the middle of `from` to a point of `to`, in steps.
void drag(QQuickWindow *window, QQuickItem *from, QQuickItem *to, qreal yFraction)
{
    const QPoint start = pointIn(from, 0.5);
    const QPoint end = pointIn(to, yFraction);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, start);
    for (int step = 1; step <= 12; ++step) {
        QTest::mouseMove(window, start + (end - start) * step / 12);
        QTest::qWait(20); // a hand's pace: the drag follows the pointer between moves
    }
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, end);
}

// Opens the issue's panel with a click on its card.
void openIssue(QQuickWindow *window, IssueDetailViewModel *detail, const QString &key)
{
    QQuickItem *card = nullptr;
    QTRY_VERIFY((card = cardOf(window, key)));
    scrollIntoView(card);
    click(card);
    QTRY_VERIFY_WITH_TIMEOUT(detail->issueKey() == key && detail->hasIssue() && !detail->isLoadingIssue(),
                             loadTimeoutMs);
}

// The row of the open picker `popoverName` whose text is `text`.
QQuickItem *pickerRow(QQuickWindow *window, const QString &popoverName, const QString &text)
{
    auto *list = qobject_cast<QQuickItem *>(
        findByName(findByName(window->contentItem(), popoverName), QStringLiteral("pickerList")));
    if (!list || !list->isVisible())
        return nullptr;
    for (QQuickItem *candidate : list->property("contentItem").value<QQuickItem *>()->childItems()) {
        if (candidate->property("text").toString() == text)
            return candidate;
    }
    return nullptr;
}

void doubleClick(QQuickItem *item)
{
    QTest::mouseDClick(item->window(), Qt::LeftButton, Qt::NoModifier, pointIn(item, 0.5));
}

// Runs a transition on the site as another user would, over HTTP.
bool transitionOnSite(SignedInApp &signedIn, const QString &key, const QString &transitionId)
{
    QNetworkAccessManager network;
    QUrl url = signedIn.sandbox.baseUrl();
    url.setPath(QStringLiteral("/ex/jira/%1/rest/api/3/issue/%2/transitions").arg(signedIn.sandbox.cloudId(), key));
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + signedIn.sandbox.issueAccessToken().toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    const QByteArray body = QJsonDocument(QJsonObject{{"transition", QJsonObject{{"id", transitionId}}}}).toJson();
    std::unique_ptr<QNetworkReply> reply(network.post(request, body));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    return finished.wait(loadTimeoutMs) && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 204;
}

} // namespace changesinwindow

class UnconfirmedChangesInWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // The third card of Backlog dropped on the upper half of its first; the
    // site ranks it and cuts its reply short. The card shows "Saving…"
    // until the order is read back, then stays first, and a notice (no
    // alert, as the panel says such an outcome) says the order read back
    // has it there.
    void aRankWhoseReplyIsCutIsReadBack()
    {
        using namespace changesinwindow;
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        BoardViewModel *board = signedIn.app->appState()->mainViewModel()->board();
        QTRY_VERIFY_WITH_TIMEOUT(!board->isLoading(), loadTimeoutMs);
        const QStringList backlog = columnKeys(board, QStringLiteral("Backlog"));
        QVERIFY(backlog.size() >= 3);
        const QString first = backlog.at(0);
        const QString moved = backlog.at(2);
        QQuickItem *target = nullptr;
        QQuickItem *card = nullptr;
        QTRY_VERIFY((target = cardOf(window, first)) && (card = cardOf(window, moved)));

        signedIn.addFault(QStringLiteral("PUT /ex/jira/*/rest/agile/1.0/issue/rank=act-then-cut*1"));
        // The read of the order waits until the card has been seen waiting for it.
        signedIn.addFault(QStringLiteral("GET /ex/jira/*/rest/api/3/search/jql=hold*1"));
        signedIn.sandbox.clearRequestLog();
        drag(window, card, target, 0.25);

        QTRY_VERIFY(findByName(cardOf(window, moved), QStringLiteral("cardPending"))
                    && qobject_cast<QQuickItem *>(findByName(cardOf(window, moved), QStringLiteral("cardPending")))->isVisible());
        QTRY_VERIFY(requestsTo(signedIn, "GET", QStringLiteral("/api/3/search/jql")) > 0);
        signedIn.sandbox.releaseHeldReplies();
        const QString sentence = QStringLiteral("The server did not confirm the new place of %1, so Tavolin re-read the "
                                                "order: it is before %2.")
                                     .arg(moved, first);
        QQuickItem *notice = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((notice = visibleItem(window->contentItem(), QStringLiteral("mainNoticeText"))),
                                 loadTimeoutMs);
        QCOMPARE(notice->property("text").toString(), sentence);
        QVERIFY(!board->hasMoveError());
        QVERIFY(!visibleItemWithText(window->contentItem(), QStringLiteral("Move Not Confirmed")));
        QVERIFY(board->pendingIssueKeys().isEmpty());
        // The order's read-back after the rank is the end of the rank.
        QTRY_VERIFY(readBackAfterSend(signedIn, "PUT", QRegularExpression(QStringLiteral("/agile/1\\.0/issue/rank$")), "GET",
                                      QRegularExpression(QStringLiteral("/api/3/search/jql$"))));
        QCOMPARE(requestsTo(signedIn, "PUT", QStringLiteral("/agile/1.0/issue/rank")), 1);
        const QStringList ranked = siteOf(signedIn)->rankedKeys(QStringLiteral("HBR"));
        QVERIFY(ranked.indexOf(moved) < ranked.indexOf(first));
        QCOMPARE(columnKeys(board, QStringLiteral("Backlog")).first(), moved);
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // The status badge of a Backlog issue double-clicked, "In Progress"
    // chosen; the site makes the change and drops its reply. The badge and
    // the card show "Saving…", then the badge, the picker's tick and the card show In
    // Progress (the picker ticks Backlog no more), and a note (not an
    // error) says what was read back.
    void aStatusChangeWhoseReplyIsDroppedIsReadBack()
    {
        using namespace changesinwindow;
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        MainViewModel *hub = signedIn.app->appState()->mainViewModel();
        BoardViewModel *board = hub->board();
        IssueDetailViewModel *detail = hub->detail();
        QTRY_VERIFY_WITH_TIMEOUT(!board->isLoading(), loadTimeoutMs);
        const QString key = columnKeys(board, QStringLiteral("Backlog")).value(0);
        QVERIFY(!key.isEmpty());
        openIssue(window, detail, key);
        if (QTest::currentTestFailed())
            return;

        QQuickItem *badge = nullptr;
        QTRY_VERIFY((badge = visibleItem(window->contentItem(), QStringLiteral("statusBadge"))));
        QCOMPARE(badge->property("name").toString(), QStringLiteral("Backlog"));
        doubleClick(badge);
        QQuickItem *row = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((row = pickerRow(window, QStringLiteral("statusPopover"), QStringLiteral("In Progress"))),
                                 loadTimeoutMs);
        QTest::qWait(100); // the popover's rows are laid out at the next polish

        signedIn.addFault(QStringLiteral("POST /ex/jira/*/rest/api/3/issue/%1/transitions=act-then-drop*1").arg(key));
        signedIn.addFault(QStringLiteral("GET /ex/jira/*/rest/api/3/issue/%1=hold*1").arg(key));
        signedIn.sandbox.clearRequestLog();
        row = pickerRow(window, QStringLiteral("statusPopover"), QStringLiteral("In Progress"));
        QVERIFY(row);
        click(row);

        QTRY_VERIFY(visibleItem(window->contentItem(), QStringLiteral("statusPending")));
        QTRY_VERIFY(visibleItem(cardOf(window, key), QStringLiteral("cardPending")));
        // The issue read again has waited until then.
        QTRY_VERIFY(requestsTo(signedIn, "GET", QStringLiteral("/api/3/issue/") + key) > 0);
        signedIn.sandbox.releaseHeldReplies();
        QTRY_COMPARE_WITH_TIMEOUT(badge->property("name").toString(), QStringLiteral("In Progress"), loadTimeoutMs);
        QQuickItem *note = nullptr;
        QTRY_VERIFY((note = visibleItem(window->contentItem(), QStringLiteral("saveNoticeBannerText"))));
        QCOMPARE(note->property("text").toString(),
                 QStringLiteral("The server did not confirm the status change of %1, so Tavolin re-read the issue: it is "
                                "in In Progress.")
                     .arg(key));
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("saveErrorBanner")));
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("statusPending")));
        QTRY_VERIFY(board->pendingIssueKeys().isEmpty());
        QCOMPARE(statusOnSite(signedIn, key), QStringLiteral("In Progress"));
        QTRY_VERIFY(columnKeys(board, QStringLiteral("In Progress")).contains(key));
        QVERIFY(!columnKeys(board, QStringLiteral("Backlog")).contains(key));

        // The picker no longer ticks Backlog (it offers the way back there).
        doubleClick(badge);
        QTRY_VERIFY_WITH_TIMEOUT((row = pickerRow(window, QStringLiteral("statusPopover"), QStringLiteral("Backlog"))),
                                 loadTimeoutMs);
        QQuickItem *tick = qobject_cast<QQuickItem *>(findByName(row, QStringLiteral("pickerCheckmark")));
        QVERIFY(tick);
        QVERIFY(!tick->isVisible());
        QTest::keyClick(window, Qt::Key_Escape);
        // The issue's read-back after the transition is the end of the transition.
        QTRY_VERIFY(readBackAfterSend(signedIn, "POST", QRegularExpression(QStringLiteral("/issue/%1/transitions$").arg(key)),
                                      "GET", QRegularExpression(QStringLiteral("/api/3/issue/%1$").arg(key))));
        QCOMPARE(requestsTo(signedIn, "POST", QStringLiteral("/issue/%1/transitions").arg(key)), 1);
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // Someone else moves the open issue; Ctrl+R brings the card to its new
    // column and the panel's badge along with it.
    void theOpenPanelFollowsARefresh()
    {
        using namespace changesinwindow;
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        MainViewModel *hub = signedIn.app->appState()->mainViewModel();
        BoardViewModel *board = hub->board();
        IssueDetailViewModel *detail = hub->detail();
        QTRY_VERIFY_WITH_TIMEOUT(!board->isLoading(), loadTimeoutMs);
        const QString key = columnKeys(board, QStringLiteral("Backlog")).value(0);
        openIssue(window, detail, key);
        if (QTest::currentTestFailed())
            return;
        QQuickItem *badge = nullptr;
        QTRY_VERIFY((badge = visibleItem(window->contentItem(), QStringLiteral("statusBadge"))));
        QCOMPARE(badge->property("name").toString(), QStringLiteral("Backlog"));

        QVERIFY(transitionOnSite(signedIn, key, QStringLiteral("31"))); // In Progress
        QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(columnKeys(board, QStringLiteral("In Progress")).contains(key), loadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(badge->property("name").toString(), QStringLiteral("In Progress"), loadTimeoutMs);
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // Grouped by assignee: a card dropped on a card of another lane in its
    // column is ranked against it (before it when dropped on its upper
    // half), and stays in its own lane (its assignee is untouched).
    void aDropOnAnotherLanesCardRanksAgainstIt()
    {
        using namespace changesinwindow;
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        BoardViewModel *board = signedIn.app->appState()->mainViewModel()->board();
        QTRY_VERIFY_WITH_TIMEOUT(!board->isLoading(), loadTimeoutMs);
        board->setSwimlaneStrategy(SwimlaneStrategy::Assignee);

        // A column with cards in two lanes: the first card of its first lane
        // goes on the first card of its second lane.
        QString moved;
        QString target;
        int columnIndex = -1;
        BoardColumnListModel *columns = board->columnsModel();
        for (int c = 0; c < columns->rowCount() && target.isEmpty(); ++c) {
            QString firstLane;
            for (const BoardRow &row : columns->cards(c)->rows()) {
                if (row.kind != BoardRow::Kind::Card)
                    continue;
                if (moved.isEmpty() || firstLane.isEmpty()) {
                    moved = row.issue.key();
                    firstLane = row.laneId;
                } else if (row.laneId != firstLane) {
                    target = row.issue.key();
                    columnIndex = c;
                    break;
                }
            }
            if (target.isEmpty())
                moved.clear();
        }
        QVERIFY2(!target.isEmpty(), "no column has cards in two lanes");
        const QString laneBefore = [&] {
            for (const BoardRow &row : columns->cards(columnIndex)->rows()) {
                if (row.kind == BoardRow::Kind::Card && row.issue.key() == moved)
                    return row.laneId;
            }
            return QString();
        }();
        const QJsonValue assigneeBefore = siteOf(signedIn)->issueJson(moved)[QStringLiteral("fields")][QStringLiteral("assignee")];
        QQuickItem *card = nullptr;
        QQuickItem *onto = nullptr;
        QTRY_VERIFY((card = cardOf(window, moved)) && (onto = cardOf(window, target)));
        scrollIntoView(onto);
        QTest::qWait(100); // scrolled: laid out at the next polish
        // Dropped before the target, or after it when it stands there already.
        QStringList order;
        for (const JiraIssue &issue : board->filteredColumns().at(columnIndex).issues)
            order.append(issue.key());
        const bool before = order.indexOf(moved) + 1 != order.indexOf(target);
        signedIn.sandbox.clearRequestLog();
        drag(window, card, onto, before ? 0.25 : 0.75);

        QTRY_COMPARE_WITH_TIMEOUT(requestsTo(signedIn, "PUT", QStringLiteral("/agile/1.0/issue/rank")), 1, loadTimeoutMs);
        QTRY_VERIFY(board->pendingIssueKeys().isEmpty());
        QVERIFY2(!board->hasMoveError(), qPrintable(board->moveErrorMessage()));
        const QStringList ranked = siteOf(signedIn)->rankedKeys(QStringLiteral("HBR"));
        if (before)
            QCOMPARE(ranked.indexOf(moved) + 1, ranked.indexOf(target));
        else
            QCOMPARE(ranked.indexOf(target) + 1, ranked.indexOf(moved));
        QCOMPARE(siteOf(signedIn)->issueJson(moved)[QStringLiteral("fields")][QStringLiteral("assignee")], assigneeBefore);
        bool inItsLane = false;
        for (const BoardRow &row : columns->cards(columnIndex)->rows()) {
            if (row.kind == BoardRow::Kind::Card && row.issue.key() == moved)
                inItsLane = row.laneId == laneBefore;
        }
        QVERIFY(inItsLane);
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }
};

TAVOLIN_WEBENGINE_TEST_MAIN(UnconfirmedChangesInWindowTest)
#include "tst_UnconfirmedChangesInWindow.moc"
