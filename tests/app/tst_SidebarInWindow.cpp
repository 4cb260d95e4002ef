// The sidebar in the real window, signed in to the sandbox: what arrives
// while the user works in it leaves the control they are in alone. Fails on
// any QML warning printed on the way.
#include "support/QmlWarningRecorder.h"
#include "support/QuickItems.h"
#include "support/SignedInApp.h"
#include "support/WebEngineTestMain.h"
#include "support/WindowDriving.h"

#include "app/AppSettings.h"
#include "app/AppState.h"
#include "board/BoardViewModel.h"
#include "main/MainViewModel.h"
#include "main/ReleaseViewModel.h"
#include "model/JiraIssue.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>

namespace {

// Whether the card of `key` shows whole on the board: drawn, inside the
// board's area and inside every list around it that cuts off its rows.
bool cardInSight(QQuickWindow *window, const QString &key)
{
    QQuickItem *card = visibleItem(window->contentItem(), QStringLiteral("card-") + key);
    QQuickItem *board = visibleItem(window->contentItem(), QStringLiteral("kanbanBoard"));
    if (!card || !board)
        return false;
    const QRectF scene = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
    if (!board->mapRectToScene(QRectF(0, 0, board->width(), board->height())).contains(scene))
        return false;
    for (QQuickItem *above = card->parentItem(); above; above = above->parentItem()) {
        if (above->clip() && !above->mapRectToScene(QRectF(0, 0, above->width(), above->height())).contains(scene))
            return false;
    }
    return true;
}

// The names of the release list's group headers, top to bottom.
QStringList releaseHeaders(QQuickItem *list)
{
    QMap<qreal, QString> byPlace;
    for (QObject *object : allObjects(list)) {
        auto *row = qobject_cast<QQuickItem *>(object);
        if (row && row->isVisible() && row->property("kind").toString() == QLatin1String("header"))
            byPlace.insert(row->mapToScene(QPointF(0, 0)).y(), row->property("name").toString());
    }
    return byPlace.values();
}

} // namespace

class SidebarInWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // With version names far longer than the sidebar is wide, the release
    // picker and its entries cut the name with "…" and keep its date in
    // sight.
    void longReleaseNamesKeepTheirDates()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        signedIn.sandbox.applyTextStress(JiraSite::TextStress::LongText);
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        QQuickItem *picker = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((picker = visibleItem(window->contentItem(), QStringLiteral("versionPicker"))),
                                 loadTimeoutMs);
        // Every name and date of `root` (the box, or an entry of its list).
        const auto checkEntries = [&](QObject *root, const QString &entryName) {
            int entries = 0;
            for (QObject *object : allObjects(root)) {
                auto *entry = qobject_cast<QQuickItem *>(object);
                if (!entry || entry->objectName() != entryName || !entry->isVisible())
                    continue;
                auto *name = qobject_cast<QQuickItem *>(findByName(entry, QStringLiteral("versionName")));
                auto *date = qobject_cast<QQuickItem *>(findByName(entry, QStringLiteral("versionDate")));
                QVERIFY(name && date);
                if (!date->isVisible())
                    continue; // a version without a date
                ++entries;
                QVERIFY2(name->property("truncated").toBool(), qPrintable(name->property("text").toString().left(40)));
                const QRectF shown = entry->mapRectToScene(QRectF(0, 0, entry->width(), entry->height()));
                const QRectF dateShown = date->mapRectToScene(QRectF(0, 0, date->width(), date->height()));
                QVERIFY2(dateShown.width() > 0 && shown.contains(dateShown) && dateShown.right() <= window->width(),
                         qPrintable(date->property("text").toString()));
            }
            QVERIFY(entries > 0);
        };
        QTRY_VERIFY(visibleItem(picker, QStringLiteral("versionPickerText")));
        checkEntries(picker, QStringLiteral("versionPickerText"));
        if (QTest::currentTestFailed())
            return;
        click(picker);
        QObject *popup = picker->property("popup").value<QObject *>();
        QVERIFY(popup);
        QTRY_VERIFY(popup->property("opened").toBool());
        QTRY_VERIFY(visibleItem(popup->property("contentItem").value<QObject *>(), QStringLiteral("versionEntryText")));
        checkEntries(popup->property("contentItem").value<QObject *>(), QStringLiteral("versionEntryText"));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!popup->property("visible").toBool());
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // The release's issues come while the project picker is open (the
    // site holds back the search that brings them until then): its pop-up
    // stays open, with the keyboard in it.
    void aPickerStaysOpenWhileTheReleaseArrives()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        signedIn.addFault(QStringLiteral("GET /ex/jira/*/rest/api/3/search/jql=hold*1"));
        QVERIFY(signedIn.start({{QString::fromLatin1(AppPreferenceSchema::selectedProjectKey.key), QStringLiteral("HBR")}}));
        QQuickWindow *window = signedIn.app->mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QQuickItem *picker = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((picker = visibleItem(window->contentItem(), QStringLiteral("projectPicker"))),
                                 loadTimeoutMs);
        QQuickItem *list = visibleItem(window->contentItem(), QStringLiteral("sidebarList"));
        QVERIFY(list);
        QCOMPARE(list->property("count").toInt(), 0);

        auto *popup = picker->property("popup").value<QObject *>();
        click(picker);
        QTRY_VERIFY(popup->property("opened").toBool());
        const auto searched = [&] {
            const QList<RecordedRequest> log = signedIn.sandbox.requestLog();
            return std::any_of(log.cbegin(), log.cend(), [](const RecordedRequest &request) {
                return request.path.endsWith(QLatin1String("/search/jql"));
            });
        };
        QTRY_VERIFY(searched());
        QCOMPARE(list->property("count").toInt(), 0);
        signedIn.sandbox.releaseHeldReplies();
        QTRY_VERIFY_WITH_TIMEOUT(list->property("count").toInt() > 0, loadTimeoutMs);
        QTest::qWait(200); // a popup the filled list closed would be shut by now
        QVERIFY(popup->property("opened").toBool());
        QVERIFY(picker->hasActiveFocus());
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!popup->property("visible").toBool());
    }

    // The release list groups by the board the canvas shows; with none
    // shown (Harbor's board list failed after Orbit's board was shown) it
    // groups by status, not by the columns of the board left from before.
    void theReleaseListGroupsByTheBoardShownOrByStatus()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.start({{QString::fromLatin1(AppPreferenceSchema::selectedProjectKey.key), QStringLiteral("ORB")},
                                {QString::fromLatin1(AppPreferenceSchema::selectedBoardId.key), 2}}));
        QQuickWindow *window = signedIn.app->mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        MainViewModel *hub = signedIn.app->appState()->mainViewModel();
        QQuickItem *list = visibleItem(window->contentItem(), QStringLiteral("sidebarList"));
        QVERIFY(list);
        const QStringList orbitGroups{"To Do", "In Progress", "Review", "Done", "Not on this board"};
        // The list regroups a moment after the board is shown.
        const auto groupedByOrbit = [&] {
            const QStringList headers = releaseHeaders(list);
            return !headers.isEmpty()
                   && std::all_of(headers.begin(), headers.end(),
                                  [&](const QString &header) { return orbitGroups.contains(header); });
        };
        QTRY_VERIFY_WITH_TIMEOUT(hub->board()->totalIssueCount() > 0 && groupedByOrbit(), loadTimeoutMs);

        signedIn.addFault(QStringLiteral("GET /ex/jira/*/rest/agile/1.0/board=500"));
        QQuickItem *picker = visibleItem(window->contentItem(), QStringLiteral("projectPicker"));
        QVERIFY(picker);
        auto *popup = picker->property("popup").value<QObject *>();
        click(picker);
        QTRY_VERIFY(popup->property("opened").toBool());
        QQuickItem *harbor = nullptr;
        QTRY_VERIFY((harbor = visibleItemWithText(window->contentItem(), QStringLiteral("Harbor (HBR)"),
                                                  "QQuickAbstractButton")));
        click(harbor);
        QTRY_VERIFY_WITH_TIMEOUT(visibleItem(window->contentItem(), QStringLiteral("boardsError")), loadTimeoutMs);
        QCOMPARE(hub->board()->canvasState(), BoardViewModel::CanvasState::NoBoardSelected);
        ReleaseViewModel *releases = hub->releases();
        QTRY_VERIFY_WITH_TIMEOUT(releases->projectKey() == QStringLiteral("HBR") && releases->loadedVersionId()
                                     && !releases->isLoadingIssues() && releases->issueCount() > 0,
                                 loadTimeoutMs);
        QSet<QString> statuses;
        for (const JiraIssue &issue : releases->issues())
            statuses.insert(issue.fields().status ? issue.fields().status->name : QString());
        QStringList headers;
        QTRY_VERIFY_WITH_TIMEOUT(!(headers = releaseHeaders(list)).isEmpty(), loadTimeoutMs);
        for (const QString &header : std::as_const(headers))
            QVERIFY2(statuses.contains(header), qPrintable(headers.join(QStringLiteral(", "))));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // An issue clicked in the release list whose card lies out of sight
    // (in a column beyond the board's right edge, or down its column) is
    // selected and its card scrolled into view.
    void anIssueChosenInTheReleaseListScrollsIntoView()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        // Wide enough that the board beside the sidebar and the panel still
        // shows a whole column (the window keeps its width when the panel opens).
        window->resize(1200, 600);
        QQuickItem *list = visibleItem(window->contentItem(), QStringLiteral("sidebarList"));
        QVERIFY(list);
        QTRY_VERIFY_WITH_TIMEOUT(list->property("count").toInt() > 0, loadTimeoutMs);
        QQuickItem *row = nullptr;
        QString key;
        QTRY_VERIFY([&] {
            for (QObject *object : allObjects(list)) {
                auto *item = qobject_cast<QQuickItem *>(object);
                const QString rowKey = item ? item->property("issueKey").toString() : QString();
                if (item && item->isVisible() && !rowKey.isEmpty() && item->inherits("QQuickRectangle")
                    && !item->property("done").toBool()
                    && !cardInSight(window, rowKey)) {
                    row = item;
                    key = rowKey;
                    return true;
                }
            }
            return false;
        }());
        scrollIntoView(row);
        click(row);
        BoardViewModel *board = signedIn.app->appState()->mainViewModel()->board();
        QTRY_COMPARE(board->selectedIssueKey(), key);
        QTRY_VERIFY2_WITH_TIMEOUT(cardInSight(window, key), qPrintable(key), loadTimeoutMs);
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }
};

TAVOLIN_WEBENGINE_TEST_MAIN(SidebarInWindowTest)
#include "tst_SidebarInWindow.moc"
