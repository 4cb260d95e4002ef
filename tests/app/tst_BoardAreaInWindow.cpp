// The board area of the real window, signed in to the sandbox: what it
// shows when the board is unchosen, how the detail panel leaves it room,
// and that a column draws exactly the cards it holds after its filters
// change. Every path fails on any QML warning printed on the way.
#include "support/InputEvents.h"
#include "support/QmlWarningRecorder.h"
#include "support/QuickItems.h"
#include "support/SignedInApp.h"
#include "support/WindowDriving.h"
#include "support/WebEngineTestMain.h"

#include "app/AppSettings.h"
#include "app/AppState.h"
#include "app/PreferencesStore.h"
#include "board/BoardColumnRowsModel.h"
#include "board/BoardViewModel.h"
#include "detail/IssueDetailViewModel.h"
#include "main/MainViewModel.h"

#include <QFontMetricsF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>

namespace {

QRectF areaSceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The card items of the board that are shown (not pooled or culled away)
// with their middle inside the window.
QList<QQuickItem *> shownCards(QQuickWindow *window)
{
    const QRectF shown(0, 0, window->width(), window->height());
    QList<QQuickItem *> cards;
    for (QObject *object : allObjects(window->contentItem())) {
        auto *item = qobject_cast<QQuickItem *>(object);
        if (!item || !item->objectName().startsWith(QLatin1String("card-")) || item->width() <= 0)
            continue;
        bool drawn = true;
        for (QQuickItem *at = item; at && drawn; at = at->parentItem())
            drawn = at->isVisible() && at->opacity() > 0;
        if (drawn && shown.contains(areaSceneRect(item).center()))
            cards.append(item);
    }
    return cards;
}

// The column of the board called `name`.
QQuickItem *boardColumn(QQuickWindow *window, const QString &name)
{
    for (QObject *object : allObjects(window->contentItem())) {
        auto *item = qobject_cast<QQuickItem *>(object);
        if (item && item->property("cards").value<BoardColumnRowsModel *>() && item->property("name").toString() == name)
            return item;
    }
    return nullptr;
}

// The cards the user sees in `column`, counted in a picture of the window:
// the runs of card background down a line through the cards' left margin.
// (Delegates a list keeps for reuse stay in the scene, hidden from the
// renderer only: what is drawn is what counts.)
int drawnCardCount(QQuickWindow *window, QQuickItem *column)
{
    const QImage image = window->grabWindow();
    const qreal ratio = image.devicePixelRatio();
    const QRectF place = areaSceneRect(column);
    const int x = int((place.left() + 17) * ratio);
    int runs = 0;
    int length = 0;
    for (int y = int((place.top() + 50) * ratio); y < int((place.bottom() - 4) * ratio); ++y) {
        const QColor colour = image.pixelColor(x, y);
        const bool card = colour == QColor(Qt::white);
        length = card ? length + 1 : 0;
        if (length == int(20 * ratio))
            ++runs;
    }
    return runs;
}

// The keys of the cards the column's model holds, in order.
QStringList heldKeys(QQuickItem *column)
{
    QStringList keys;
    const auto *model = column->property("cards").value<BoardColumnRowsModel *>();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row);
        if (model->data(index, BoardColumnRowsModel::RowTypeRole).toString() == QLatin1String("card"))
            keys.append(model->data(index, BoardColumnRowsModel::IssueKeyRole).toString());
    }
    return keys;
}

} // namespace

class BoardAreaInWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // "Select a board..." in the sidebar: the board area says that no board
    // is chosen instead of showing the board of before.
    void unchoosingTheBoardShowsTheNoBoardState()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        TavolinApp &app = *signedIn.app;
        QQuickWindow *window = app.mainWindow();
        QTRY_VERIFY(!shownCards(window).isEmpty());

        QQuickItem *picker = visibleItem(window->contentItem(), QStringLiteral("boardPicker"));
        QVERIFY(picker);
        click(picker);
        QQuickItem *none = nullptr;
        QTRY_VERIFY((none = visibleItemWithText(window->contentItem(), QStringLiteral("Select a board..."),
                                                "QQuickAbstractButton")));
        click(none);
        QTRY_COMPARE(app.settings()->selectedBoardId(), std::optional<qint64>());
        QTRY_VERIFY(visibleItem(window->contentItem(), QStringLiteral("noBoardState")));
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("columnsList")));
        QVERIFY(shownCards(window).isEmpty());

        // Choosing the board again shows it.
        click(picker);
        QQuickItem *board = nullptr;
        QTRY_VERIFY((board = visibleItemWithText(window->contentItem(), QStringLiteral("HBR board"),
                                                 "QQuickAbstractButton")));
        click(board);
        QTRY_VERIFY_WITH_TIMEOUT(!shownCards(window).isEmpty(), loadTimeoutMs);
        QVERIFY(!visibleItem(window->contentItem(), QStringLiteral("noBoardState")));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }
    // A card opened in the default window, then the window made as narrow
    // as it goes (900 points) with the sidebar shown and hidden: the window
    // keeps each width, the panel takes the width its rule gives, and every
    // toolbar control shown lies whole inside the board area, the others
    // folded into the toolbar's "…" menu.
    void theOpenPanelLeavesTheBoardAndItsToolbarWhole()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        TavolinApp &app = *signedIn.app;
        QQuickWindow *window = app.mainWindow();
        MainViewModel *hub = app.appState()->mainViewModel();
        QTRY_VERIFY(!shownCards(window).isEmpty());
        QCOMPARE(window->width(), 1200);

        QQuickItem *card = shownCards(window).first();
        const QString key = card->objectName().mid(5);
        click(card);
        QTRY_VERIFY_WITH_TIMEOUT(hub->detail()->issueKey() == key && !hub->detail()->isLoadingIssue(),
                                 loadTimeoutMs);
        QQuickItem *panel = nullptr;
        QTRY_VERIFY((panel = visibleItem(window->contentItem(), QStringLiteral("detailPanelSlot"))));
        QQuickItem *area = visibleItem(window->contentItem(), QStringLiteral("boardArea"));
        QVERIFY(area);

        auto checkLayout = [&](const char *when, int width, qreal column) {
            // The layout settles after the window has changed its size.
            const qreal expected = std::min(520.0, std::max(380.0, column - 500));
            QTRY_VERIFY2(panel->width() == expected && areaSceneRect(panel).right() == width,
                         qPrintable(QStringLiteral("%1: panel %2 ending at %3, window %4")
                                        .arg(QLatin1String(when)).arg(panel->width())
                                        .arg(areaSceneRect(panel).right()).arg(window->width())));
            QCOMPARE(window->width(), width);
            const QRectF areaRect = areaSceneRect(area);
            int folded = 0;
            // The search shows as its box or, without room for that, as its
            // button.
            QVERIFY2(bool(visibleItem(area, QStringLiteral("searchBox")))
                         != bool(visibleItem(area, QStringLiteral("searchButton"))),
                     when);
            for (const QString &name : {QStringLiteral("sidebarToggle"), QStringLiteral("groupButton"),
                                        QStringLiteral("assigneeButton"), QStringLiteral("searchBox"),
                                        QStringLiteral("searchButton"), QStringLiteral("refreshButton"),
                                        QStringLiteral("settingsButton"), QStringLiteral("toolbarOverflowButton")}) {
                QQuickItem *control = visibleItem(area, name);
                if (!control && (name == QLatin1String("searchBox") || name == QLatin1String("searchButton")))
                    continue;
                if (!control && name != QLatin1String("toolbarOverflowButton")) {
                    QVERIFY2(name != QLatin1String("sidebarToggle"), qPrintable(name));
                    ++folded;
                    continue;
                }
                if (!control)
                    continue;
                const QRectF place = areaSceneRect(control);
                QVERIFY2(place.left() >= areaRect.left() - 0.5 && place.right() <= areaRect.right() + 0.5,
                         qPrintable(QStringLiteral("%1: %2 spans %3 … %4, the board area %5 … %6")
                                        .arg(QLatin1String(when), name).arg(place.left()).arg(place.right())
                                        .arg(areaRect.left()).arg(areaRect.right())));
            }
            // The "…" button shows exactly when something is folded.
            const bool overflowShown = visibleItem(area, QStringLiteral("toolbarOverflowButton"));
            QVERIFY2(overflowShown == (folded > 0), when);
        };
        checkLayout("1200 points", 1200, 1200 - 371);
        if (QTest::currentTestFailed())
            return;

        window->resize(900, 600);
        checkLayout("900 × 600", 900, 900 - 371);
        if (QTest::currentTestFailed())
            return;

        QQuickItem *toggle = visibleItem(window->contentItem(), QStringLiteral("sidebarToggle"));
        click(toggle);
        QTRY_VERIFY(!visibleItem(window->contentItem(), QStringLiteral("sidebarView")));
        checkLayout("no sidebar, 900 × 600", 900, 900);
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }
    // At the smallest window, with the sidebar and the panel open, the
    // board area has no room for a search field that can be used (one that
    // shows its whole placeholder): the search is a button there, which
    // opens the field over the toolbar, at a usable width, to be clicked or
    // reached with Ctrl+F; while a search filters the board the button is
    // marked.
    void aSearchWithoutRoomOpensOverTheToolbar()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        TavolinApp &app = *signedIn.app;
        QQuickWindow *window = app.mainWindow();
        MainViewModel *hub = app.appState()->mainViewModel();
        window->resize(900, 600);
        QTRY_COMPARE(window->width(), 900);
        QTRY_VERIFY(!shownCards(window).isEmpty());
        QQuickItem *card = shownCards(window).first();
        const QString key = card->objectName().mid(5);
        click(card);
        QTRY_VERIFY_WITH_TIMEOUT(hub->detail()->issueKey() == key && !hub->detail()->isLoadingIssue(),
                                 loadTimeoutMs);
        QQuickItem *panel = nullptr;
        QTRY_VERIFY((panel = visibleItem(window->contentItem(), QStringLiteral("detailPanelSlot"))));
        QTRY_COMPARE(areaSceneRect(panel).right(), 900.0);
        QQuickItem *area = visibleItem(window->contentItem(), QStringLiteral("boardArea"));
        QVERIFY(area);
        const QRectF areaRect = areaSceneRect(area);

        // A field is usable when it shows its whole placeholder within
        // `bounds`.
        const auto usable = [&](QQuickItem *field, QRectF bounds) {
            const QFontMetricsF metrics(field->property("font").value<QFont>());
            const QRectF place = areaSceneRect(field);
            return field->width() >= metrics.horizontalAdvance(field->property("placeholderText").toString())
                   && place.left() >= bounds.left() && place.right() <= bounds.right();
        };
        const QRectF windowRect(0, 0, window->width(), window->height());
        QQuickItem *field = visibleItem(area, QStringLiteral("searchField"));
        QVERIFY2(!field || usable(field, areaRect),
                 qPrintable(QStringLiteral("a search field %1 wide").arg(field ? field->width() : 0)));
        QQuickItem *button = visibleItem(area, QStringLiteral("searchButton"));
        QVERIFY(button);
        QVERIFY(areaRect.contains(areaSceneRect(button)));
        QVERIFY(!button->property("marked").toBool());

        // A click opens the field over the toolbar, with the keyboard in it.
        click(button);
        QTRY_VERIFY((field = visibleItem(area, QStringLiteral("searchField"))));
        QTRY_VERIFY(field->hasActiveFocus());
        // Over the toolbar, reaching over the panel's empty corner when the
        // board area is narrower than a search box: inside the window, the
        // panel's buttons left free.
        QVERIFY2(usable(field, windowRect), qPrintable(QStringLiteral("the opened field is %1 wide").arg(field->width())));
        QVERIFY(areaSceneRect(field).left() >= areaRect.left());
        typeText(window, QStringLiteral("zzz"));
        QCOMPARE(field->property("text").toString(), QStringLiteral("zzz"));
        QTRY_COMPARE(hub->board()->searchText(), QStringLiteral("zzz"));
        // With text typed the clear button shows, inside the field's frame
        // (clear of its 2-point border), the field still whole beside it.
        QObject *overlay = findByName(window->contentItem(), QStringLiteral("searchOverlay"));
        QVERIFY(overlay);
        auto *frame = overlay->property("background").value<QQuickItem *>();
        QQuickItem *clear = visibleItem(window->contentItem(), QStringLiteral("clearSearch"));
        QVERIFY(frame && clear);
        const QRectF inside = areaSceneRect(frame).adjusted(4, 4, -4, -4);
        QTRY_VERIFY2(inside.contains(areaSceneRect(clear)) && usable(field, windowRect)
                         && areaSceneRect(field).right() <= areaSceneRect(clear).left(),
                     qPrintable(QStringLiteral("frame %1 … %2, field %3 … %4, clear button %5 … %6")
                                    .arg(areaSceneRect(frame).left()).arg(areaSceneRect(frame).right())
                                    .arg(areaSceneRect(field).left()).arg(areaSceneRect(field).right())
                                    .arg(areaSceneRect(clear).left()).arg(areaSceneRect(clear).right())));
        for (const char *name : {"actionsButton", "closeButton"}) {
            QQuickItem *button = visibleItem(panel, QLatin1String(name));
            QVERIFY2(button && !areaSceneRect(frame).intersects(areaSceneRect(button)), name);
        }

        // Esc folds it back; the button says a search is on.
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!visibleItem(area, QStringLiteral("searchField")));
        QVERIFY(visibleItem(window->contentItem(), QStringLiteral("detailPanelSlot")));
        QVERIFY(button->property("marked").toBool());

        // Ctrl+F opens it again where typing goes.
        QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY((field = visibleItem(area, QStringLiteral("searchField"))));
        QTRY_VERIFY(field->hasActiveFocus());
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(window, Qt::Key_Backspace);
        QTRY_COMPARE(hub->board()->searchText(), QString());
        // Return folds it as well; no search, no mark.
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_VERIFY(!visibleItem(area, QStringLiteral("searchField")));
        QVERIFY(!button->property("marked").toBool());
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // The panel's edge dragged by hand: the panel follows every move, while
    // the preferences file stays as it was until the width settles, then
    // holds the last width. Quitting right after a drag keeps its width.
    void aDragOfThePanelsEdgeIsSavedOnceItSettles()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        QQuickWindow *window = signedIn.app->mainWindow();
        MainViewModel *hub = signedIn.app->appState()->mainViewModel();
        // Wide enough for the panel to widen.
        window->resize(1500, 900);
        QTRY_COMPARE(window->width(), 1500);
        QTRY_VERIFY(!shownCards(window).isEmpty());
        QQuickItem *card = shownCards(window).first();
        const QString key = card->objectName().mid(5);
        click(card);
        QTRY_VERIFY_WITH_TIMEOUT(hub->detail()->issueKey() == key && !hub->detail()->isLoadingIssue(),
                                 loadTimeoutMs);
        QQuickItem *panel = nullptr;
        QTRY_VERIFY((panel = visibleItem(window->contentItem(), QStringLiteral("detailPanelSlot"))));
        QTRY_COMPARE(panel->width(), 520.0);
        const auto storedWidth = [&] {
            return PreferencesStore(signedIn.preferencesPath()).doubleValue(QString::fromLatin1(AppPreferenceSchema::detailPanelWidth.key));
        };
        // Drags the edge 40 points to the left in steps of 2; the width the
        // file held before the drag stays there through every move.
        const auto drag = [&](const char *which) {
            QQuickItem *strip = visibleItem(window->contentItem(), QStringLiteral("resizeStrip"));
            QVERIFY(strip);
            const std::optional<double> before = storedWidth();
            const qreal widthBefore = panel->width();
            QPointF at = areaSceneRect(strip).center();
            QTest::mouseMove(window, at.toPoint(), 600);
            QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at.toPoint());
            for (int step = 1; step <= 20; ++step) {
                at -= QPointF(2, 0);
                QTest::mouseMove(window, at.toPoint(), 10);
                QTRY_COMPARE(panel->width(), widthBefore + 2 * step);
                QVERIFY2(storedWidth() == before, qPrintable(QStringLiteral("%1: written at move %2").arg(QLatin1String(which)).arg(step)));
            }
            QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at.toPoint(), 10);
            QCOMPARE(signedIn.app->settings()->detailPanelWidth(), widthBefore + 40);
        };
        drag("first drag");
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE(storedWidth(), std::optional<double>(panel->width()));

        drag("second drag");
        if (QTest::currentTestFailed())
            return;
        const double lastWidth = panel->width();
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
        signedIn.app.reset();
        QCOMPARE(storedWidth(), std::optional<double>(lastWidth));
    }

    // A refresh that fails while the panel leaves the board little room:
    // the banner's line wraps to show the whole cause, its Retry whole
    // under it, all of it inside the board area.
    void aRefreshFailureBannerWrapsBesideThePanel()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        TavolinApp &app = *signedIn.app;
        QQuickWindow *window = app.mainWindow();
        MainViewModel *hub = app.appState()->mainViewModel();
        window->resize(1000, 700);
        QTRY_COMPARE(window->width(), 1000);
        QTRY_VERIFY(!shownCards(window).isEmpty());
        QQuickItem *card = shownCards(window).first();
        const QString key = card->objectName().mid(5);
        click(card);
        QTRY_VERIFY_WITH_TIMEOUT(hub->detail()->issueKey() == key && !hub->detail()->isLoadingIssue(),
                                 loadTimeoutMs);
        QTRY_VERIFY(visibleItem(window->contentItem(), QStringLiteral("detailPanelSlot")));

        // The board's issues fail on the agile and on the platform API.
        signedIn.addFault(QStringLiteral("GET /ex/jira/*/rest/agile/1.0/board/*/issue=403"));
        signedIn.addFault(QStringLiteral("GET /ex/jira/*/rest/api/3/search/jql=403"));
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
        QQuickItem *banner = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((banner = visibleItem(window->contentItem(), QStringLiteral("refreshFailure"))),
                                 loadTimeoutMs);
        QQuickItem *text = visibleItem(banner, QStringLiteral("refreshFailureText"));
        QQuickItem *retry = visibleItem(banner, QStringLiteral("refreshRetryButton"));
        QVERIFY(text && retry);
        QVERIFY(text->property("text").toString().startsWith(
            QStringLiteral("Failed to refresh the board, showing it as last loaded: ")));
        const QRectF areaRect = areaSceneRect(visibleItem(window->contentItem(), QStringLiteral("boardArea")));
        QTRY_VERIFY2(!text->property("truncated").toBool() && areaSceneRect(banner).contains(areaSceneRect(text))
                         && areaSceneRect(banner).contains(areaSceneRect(retry)),
                     qPrintable(QStringLiteral("banner %1×%2, text %3×%4 of %5 lines")
                                    .arg(banner->width()).arg(banner->height())
                                    .arg(text->width()).arg(text->height())
                                    .arg(text->property("lineCount").toInt())));
        QVERIFY(areaRect.contains(areaSceneRect(banner)));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // A card dragged into Done (resolved now), then "Hide completed issues
    // after" 7 days, a refresh and "Show all": each time Done draws exactly
    // the cards it holds, one below the other.
    void theDoneColumnDrawsExactlyItsCardsAfterTheExpirationChanges()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.startOnHarborBoard());
        TavolinApp &app = *signedIn.app;
        QQuickWindow *window = app.mainWindow();
        BoardViewModel *board = app.appState()->mainViewModel()->board();
        // Done beside Backlog, both in view.
        app.settings()->setColumnOrder({QStringLiteral("Backlog"), QStringLiteral("Done")});
        QQuickItem *done = nullptr;
        QQuickItem *backlog = nullptr;
        QTRY_VERIFY((done = boardColumn(window, QStringLiteral("Done")))
                    && (backlog = boardColumn(window, QStringLiteral("Backlog")))
                    && areaSceneRect(done).right() < window->width());
        auto drawnMatchesHeld = [&](const char *when) {
            int drawn = -1;
            QTRY_VERIFY2((drawn = drawnCardCount(window, done)) == heldKeys(done).size(),
                         qPrintable(QStringLiteral("%1: Done draws %2 cards, holds %3")
                                        .arg(QLatin1String(when)).arg(drawn)
                                        .arg(heldKeys(done).join(QLatin1Char(',')))));
            QCOMPARE(done->property("issueCount").toInt(), int(heldKeys(done).size()));
        };
        QTRY_VERIFY(!heldKeys(done).isEmpty());
        const qsizetype doneBefore = heldKeys(done).size();

        // The first Backlog card dragged into Done, below its cards.
        QTRY_VERIFY(!heldKeys(backlog).isEmpty());
        const QString moved = heldKeys(backlog).first();
        QQuickItem *card = visibleItem(backlog, QStringLiteral("card-") + moved);
        QVERIFY(card);
        const QPointF from = card->mapToScene(QPointF(card->width() / 2, 20));
        const QPointF to = done->mapToScene(QPointF(done->width() / 2, done->height() - 40));
        QTest::mouseMove(window, from.toPoint(), 600);
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from.toPoint());
        for (int i = 1; i <= 16; ++i)
            QTest::mouseMove(window, (from + (to - from) * (i / 16.0)).toPoint(), 15);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to.toPoint(), 15);
        QTRY_VERIFY_WITH_TIMEOUT(heldKeys(done).contains(moved) && heldKeys(done).size() == doneBefore + 1
                                     && !board->isLoading(),
                                 loadTimeoutMs);
        drawnMatchesHeld("after the drop");
        if (QTest::currentTestFailed())
            return;

        QQuickItem *gear = visibleItem(window->contentItem(), QStringLiteral("settingsButton"));
        click(gear);
        QQuickWindow *settings = nullptr;
        QTRY_VERIFY((settings = visibleWindowTitled(QStringLiteral("Settings"))));
        QVERIFY(QTest::qWaitForWindowExposed(settings));
        QQuickItem *tab = nullptr;
        QTRY_VERIFY((tab = visibleItem(settings->contentItem(), QStringLiteral("tab_3"))));
        click(tab);
        QQuickItem *picker = nullptr;
        QTRY_VERIFY((picker = visibleItem(settings->contentItem(), QStringLiteral("expirationPicker"))));
        auto *combo = qobject_cast<QQuickItem *>(findByName(picker, QStringLiteral("comboBox")));
        QVERIFY(chooseComboEntry(combo, 1));
        QTRY_COMPARE(app.settings()->doneColumnExpirationDays(), qint64(7));
        QTRY_COMPARE(heldKeys(done), QStringList{moved});
        drawnMatchesHeld("7 days");
        if (QTest::currentTestFailed())
            return;

        const QDateTime refreshedBefore = board->lastRefreshTime();
        window->requestActivate();
        QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(board->lastRefreshTime() > refreshedBefore && !board->isLoading(), loadTimeoutMs);
        drawnMatchesHeld("7 days, refreshed");
        if (QTest::currentTestFailed())
            return;

        QVERIFY(chooseComboEntry(combo, 0));
        QTRY_COMPARE(app.settings()->doneColumnExpirationDays(), qint64(0));
        QTRY_COMPARE(heldKeys(done).size(), doneBefore + 1);
        drawnMatchesHeld("Show all");
        if (QTest::currentTestFailed())
            return;
        settings->close();
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }
};

TAVOLIN_WEBENGINE_TEST_MAIN(BoardAreaInWindowTest)
#include "tst_BoardAreaInWindow.moc"
