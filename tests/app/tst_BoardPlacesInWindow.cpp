// Where the board's cards, its search and its keyboard stand, in the real
// window signed in to the sandbox, driven with the mouse and the keys: a
// project chosen on a slow site shows its load, not the cards of the board
// before; the search box reads the search in force after a project switch;
// the keyboard stays on its issue while the site moves it; a card dropped in
// another column lands where the drop line showed and stays there. Every
// path fails on any QML warning.
#include "support/QmlWarningRecorder.h"
#include "support/QuickItems.h"
#include "support/SignedInApp.h"
#include "support/WebEngineTestMain.h"
#include "support/WindowDriving.h"

#include "app/AppSettings.h"
#include "app/AppState.h"
#include "board/BoardViewModel.h"
#include "main/MainViewModel.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace boardplaces {

const QString harborEntry = QStringLiteral("Harbor (HBR)");
const QString orbitEntry = QStringLiteral("Orbit Mobile (ORB)");

QQuickItem *shownItem(QQuickWindow *window, const QString &name)
{
    return visibleItem(window->contentItem(), name);
}

QQuickItem *cardOf(QQuickWindow *window, const QString &key)
{
    return shownItem(window, QStringLiteral("card-") + key);
}

// The cards drawn in the window whose keys start with `prefix`.
QStringList drawnCards(QQuickWindow *window, const QString &prefix)
{
    QStringList keys;
    for (QObject *object : allObjects(window->contentItem())) {
        auto *item = qobject_cast<QQuickItem *>(object);
        if (item && item->isVisible() && item->objectName().startsWith(QStringLiteral("card-") + prefix))
            keys.append(item->objectName().mid(5));
    }
    return keys;
}

bool boardShows(const BoardViewModel *board, qint64 boardId)
{
    return board->boardConfiguration() && board->boardConfiguration()->id == boardId && !board->isLoading()
        && !board->columns().isEmpty();
}

QStringList columnKeys(const BoardViewModel *board, const QString &name)
{
    for (const BoardColumn &column : board->columns()) {
        if (column.name == name) {
            QStringList keys;
            for (const JiraIssue &issue : column.issues)
                keys.append(issue.key());
            return keys;
        }
    }
    return {};
}

// Waits until `item` stays put (a popup's entries are laid out a frame late).
bool standsStill(QQuickItem *item)
{
    QPointF last(-1, -1);
    QElapsedTimer since;
    return QTest::qWaitFor([&] {
        const QPointF now = item->mapToScene(QPointF(0, 0));
        if (now != last || !since.isValid()) {
            last = now;
            since.start();
        }
        return since.elapsed() >= 50;
    });
}

// Project › `entry` in the sidebar.
void chooseProject(QQuickWindow *window, const QString &entry)
{
    if (!shownItem(window, QStringLiteral("sidebarView"))) {
        click(shownItem(window, QStringLiteral("sidebarToggle")));
        QTRY_VERIFY(shownItem(window, QStringLiteral("sidebarView")));
    }
    QQuickItem *picker = nullptr;
    QTRY_VERIFY((picker = shownItem(window, QStringLiteral("projectPicker"))));
    click(picker);
    QQuickItem *row = nullptr;
    QTRY_VERIFY((row = visibleItemWithText(window->contentItem(), entry, "QQuickAbstractButton")));
    QVERIFY(standsStill(row));
    click(row);
}

// The focus ring shown on a card: the key of the one card showing it, ""
// when none does.
QString ringedCard(QQuickWindow *window)
{
    QStringList found;
    for (QObject *object : allObjects(window->contentItem())) {
        auto *item = qobject_cast<QQuickItem *>(object);
        if (!item || !item->isVisible() || !item->objectName().startsWith(QLatin1String("card-")))
            continue;
        for (QQuickItem *child : item->childItems()) {
            if (child->objectName() == QLatin1String("focusRing") && child->isVisible() && child->opacity() > 0)
                found.append(item->property("issueKey").toString());
        }
    }
    return found.size() == 1 ? found.first() : QString();
}

// A change on the site, as another user makes it, over HTTP.
int sendToSite(SignedInApp &signedIn, const QByteArray &verb, const QString &path, const QJsonObject &body = {})
{
    QNetworkAccessManager network;
    QUrl url = signedIn.sandbox.baseUrl();
    url.setPath(QStringLiteral("/ex/jira/%1/rest/").arg(signedIn.sandbox.cloudId()) + path);
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + signedIn.sandbox.issueAccessToken().toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    std::unique_ptr<QNetworkReply> reply(
        network.sendCustomRequest(request, verb, body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson()));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    if (!finished.wait(loadTimeoutMs))
        return 0;
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

} // namespace boardplaces

class BoardPlacesInWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // On Orbit's board, Harbor chosen while its 300 issues come slowly: the
    // board area shows the load with its progress and none of Orbit's cards
    // until Harbor's are in. Ctrl+R on Harbor's board then keeps its cards
    // while it loads again.
    void anotherProjectShowsItsLoadNotTheCardsBefore()
    {
        using namespace boardplaces;
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        constexpr int issueCount = 300;
        QCOMPARE(signedIn.sandbox.fillFirstBoard(issueCount), issueCount);
        QVERIFY(signedIn.start({{QString::fromLatin1(AppPreferenceSchema::selectedProjectKey.key), QStringLiteral("ORB")}}));
        QQuickWindow *window = signedIn.app->mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        BoardViewModel *board = signedIn.app->appState()->mainViewModel()->board();
        QTRY_VERIFY_WITH_TIMEOUT(boardShows(board, 2), loadTimeoutMs);
        QTRY_VERIFY(!drawnCards(window, QStringLiteral("ORB-")).isEmpty());

        signedIn.addFault(QStringLiteral("GET /ex/jira/*/rest/agile/1.0/board/1/issue=slow=1500"));
        chooseProject(window, harborEntry);
        QTRY_VERIFY_WITH_TIMEOUT(shownItem(window, QStringLiteral("loadingState")), loadTimeoutMs);
        QVERIFY2(drawnCards(window, QStringLiteral("ORB-")).isEmpty(),
                 qPrintable(drawnCards(window, QStringLiteral("ORB-")).join(QLatin1Char(','))));
        QVERIFY(!shownItem(window, QStringLiteral("boardState")));
        QQuickItem *progress = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((progress = shownItem(window, QStringLiteral("loadProgress"))), loadTimeoutMs);
        const QString ofTotal = QStringLiteral(" of %1 issues").arg(QLocale().toString(issueCount));
        QVERIFY2(progress->property("text").toString().endsWith(ofTotal),
                 qPrintable(progress->property("text").toString()));
        QVERIFY(drawnCards(window, QStringLiteral("ORB-")).isEmpty());

        QTRY_VERIFY_WITH_TIMEOUT(boardShows(board, 1), 4 * loadTimeoutMs);
        QTRY_VERIFY(!drawnCards(window, QStringLiteral("HBR-")).isEmpty());
        QVERIFY(drawnCards(window, QStringLiteral("ORB-")).isEmpty());

        // The same board again: its cards stay while it loads.
        QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
        QTRY_VERIFY(board->isLoading());
        QVERIFY(shownItem(window, QStringLiteral("boardState")));
        QVERIFY(!shownItem(window, QStringLiteral("loadingState")));
        QVERIFY(!drawnCards(window, QStringLiteral("HBR-")).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!board->isLoading(), 4 * loadTimeoutMs);
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // "sync" typed in the search box on Harbor's board, then Orbit chosen:
    // the box reads what filters the new board, nothing, and all its cards
    // show.
    void theSearchBoxReadsTheSearchInForceAfterAProjectSwitch()
    {
        using namespace boardplaces;
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        BoardViewModel *board = signedIn.app->appState()->mainViewModel()->board();
        QTRY_VERIFY_WITH_TIMEOUT(boardShows(board, 1), loadTimeoutMs);
        QQuickItem *field = nullptr;
        QTRY_VERIFY((field = shownItem(window, QStringLiteral("searchField"))));
        click(field);
        typeText(window, QStringLiteral("sync"));
        QTRY_COMPARE(board->searchText(), QStringLiteral("sync"));
        QVERIFY(board->visibleIssueCount() > 0 && board->visibleIssueCount() < board->totalIssueCount());
        QVERIFY(shownItem(window, QStringLiteral("clearSearch")));

        chooseProject(window, orbitEntry);
        QTRY_VERIFY_WITH_TIMEOUT(boardShows(board, 2), loadTimeoutMs);
        QTRY_COMPARE(field->property("text").toString(), board->searchText());
        QCOMPARE(board->searchText(), QString());
        QVERIFY(!shownItem(window, QStringLiteral("clearSearch")));
        QCOMPARE(board->visibleIssueCount(), board->totalIssueCount());
        QTRY_VERIFY(!drawnCards(window, QStringLiteral("ORB-")).isEmpty());
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // The keyboard on a Backlog card (clicked, the panel closed with Esc),
    // then the site changes that issue (or the card above it) and Ctrl+R
    // reads it: the ring and Return go with the issue to its new column or
    // its new row, or, when the issue is gone, nowhere.
    void theKeyboardStaysOnItsIssue_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<bool>("aboveChanged");
        QTest::addRow("moved to In Progress on the site") << false << false;
        QTest::addRow("deleted on the site") << true << false;
        QTest::addRow("the card above moved on the site") << false << true;
    }

    void theKeyboardStaysOnItsIssue()
    {
        using namespace boardplaces;
        QFETCH(bool, deleted);
        QFETCH(bool, aboveChanged);
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        BoardViewModel *board = signedIn.app->appState()->mainViewModel()->board();
        QTRY_VERIFY_WITH_TIMEOUT(boardShows(board, 1), loadTimeoutMs);
        const QStringList backlog = columnKeys(board, QStringLiteral("Backlog"));
        QVERIFY(backlog.size() >= 3);
        const QString key = backlog.at(1);
        QQuickItem *card = nullptr;
        QTRY_VERIFY((card = cardOf(window, key)));
        click(card);
        QTRY_COMPARE(board->selectedIssueKey(), key);
        QTRY_VERIFY(shownItem(window, QStringLiteral("detailPanelSlot")));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_COMPARE(board->selectedIssueKey(), QString());
        QTRY_COMPARE(ringedCard(window), key);

        const QString changed = aboveChanged ? backlog.at(0) : key;
        if (deleted)
            QCOMPARE(sendToSite(signedIn, "DELETE", QStringLiteral("api/3/issue/") + changed), 204);
        else
            QCOMPARE(sendToSite(signedIn, "POST", QStringLiteral("api/3/issue/%1/transitions").arg(changed),
                                QJsonObject{{QStringLiteral("transition"), QJsonObject{{QStringLiteral("id"), QStringLiteral("31")}}}}),
                     204);
        QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!columnKeys(board, QStringLiteral("Backlog")).contains(changed) && !board->isLoading(),
                                 loadTimeoutMs);
        QCOMPARE(columnKeys(board, QStringLiteral("In Progress")).contains(changed), !deleted);
        if (aboveChanged)
            QCOMPARE(columnKeys(board, QStringLiteral("Backlog")).indexOf(key), 0);
        QTRY_COMPARE(ringedCard(window), deleted ? QString() : key);
        // Return opens the card the keyboard is on as it is pressed.
        QTest::keyClick(window, Qt::Key_Return);
        QCOMPARE(board->selectedIssueKey(), deleted ? QString() : key);
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // A Backlog card dragged over the upper half of the third card of
    // Selected for Development: the line shows above that card, the card
    // lands there, the site ranks it there, and a refresh leaves it there.
    void aCardDroppedInAnotherColumnLandsWhereTheLineShowed()
    {
        using namespace boardplaces;
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        BoardViewModel *board = signedIn.app->appState()->mainViewModel()->board();
        QTRY_VERIFY_WITH_TIMEOUT(boardShows(board, 1), loadTimeoutMs);
        const QString selected = QStringLiteral("Selected for Development");
        const QStringList before = columnKeys(board, selected);
        QVERIFY(before.size() >= 4);
        const QString moved = columnKeys(board, QStringLiteral("Backlog")).value(1);
        const QString target = before.at(2);
        // The site's rank alone would put the card elsewhere in the column.
        JiraSite *site = signedIn.sandbox.site(signedIn.sandbox.cloudId());
        const QStringList ranked = site->rankedKeys(QStringLiteral("HBR"));
        QVERIFY(ranked.indexOf(moved) < ranked.indexOf(before.at(1)));

        QQuickItem *from = nullptr;
        QQuickItem *onto = nullptr;
        QTRY_VERIFY((from = cardOf(window, moved)) && (onto = cardOf(window, target)));
        QVERIFY(standsStill(onto));
        const QPoint start = from->mapToScene(QPointF(from->width() / 2, from->height() / 2)).toPoint();
        const QPoint end = onto->mapToScene(QPointF(onto->width() / 2, onto->height() * 0.25)).toPoint();
        QTest::mouseMove(window, start);
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, start);
        for (int step = 1; step <= 12; ++step) {
            QTest::mouseMove(window, start + (end - start) * step / 12);
            QTest::qWait(20); // a hand's pace: the drag follows the pointer between moves
        }
        // The line is drawn just above the target card.
        QQuickItem *line = nullptr;
        QTRY_VERIFY((line = shownItem(window, QStringLiteral("insertionLine"))));
        const qreal lineY = line->mapToScene(QPointF(0, 0)).y();
        const qreal targetTop = onto->mapToScene(QPointF(0, 0)).y();
        QVERIFY2(lineY < targetTop && lineY > targetTop - 12, qPrintable(QStringLiteral("%1 %2").arg(lineY).arg(targetTop)));
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, end);

        QStringList expected = before;
        expected.insert(2, moved);
        QTRY_COMPARE(columnKeys(board, selected), expected);
        QTRY_VERIFY_WITH_TIMEOUT(board->pendingIssueKeys().isEmpty(), loadTimeoutMs);
        QVERIFY(!board->hasMoveError());
        const QStringList siteOrder = site->rankedKeys(QStringLiteral("HBR"));
        QCOMPARE(siteOrder.indexOf(moved) + 1, siteOrder.indexOf(target));

        QSignalSpy refreshed(board, &BoardViewModel::lastRefreshTimeChanged);
        QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() > 0 && !board->isLoading(), loadTimeoutMs);
        QVERIFY(board->error().isEmpty());
        QCOMPARE(columnKeys(board, selected), expected);
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }
};

TAVOLIN_WEBENGINE_TEST_MAIN(BoardPlacesInWindowTest)
#include "tst_BoardPlacesInWindow.moc"
