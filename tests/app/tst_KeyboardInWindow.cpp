// The keyboard in the real window, signed in to the sandbox: Tab goes from
// the sidebar to the board's cards, the arrows move between them, Return
// opens the panel and Esc closes it; in the panel Tab reaches the fields
// that a double click edits, and the one with the keyboard shows a ring.
// Every path fails on any QML warning printed on the way.
#include "support/QmlWarningRecorder.h"
#include "support/QuickItems.h"
#include "support/SignedInApp.h"
#include "support/WebEngineTestMain.h"
#include "support/WindowDriving.h"

#include "app/AppState.h"
#include "board/BoardColumnListModel.h"
#include "board/BoardColumnRowsModel.h"
#include "board/BoardViewModel.h"
#include "detail/IssueDetailViewModel.h"
#include "main/MainPreferences.h"
#include "main/MainViewModel.h"
#include "model/SwimlaneStrategy.h"

#include <QGuiApplication>
#include <QPalette>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTest>

namespace {

// Whether the focus ring drawn in `item` (its own, not one of a child's) shows.
bool ringShown(const QQuickItem *item)
{
    for (QQuickItem *child : item->childItems()) {
        if (child->objectName() == QLatin1String("focusRing"))
            return child->isVisible() && child->opacity() > 0;
    }
    return false;
}

// The board's card or lane header that the keyboard is on: the one row whose
// ring shows ("" when none does, "lane:<name>" for a header).
QString keyboardRow(QQuickWindow *window)
{
    QStringList found;
    for (QObject *object : allObjects(window->contentItem())) {
        auto *item = qobject_cast<QQuickItem *>(object);
        if (!item || !item->isVisible() || !ringShown(item))
            continue;
        if (item->objectName().startsWith(QLatin1String("card-")))
            found.append(item->property("issueKey").toString());
        else if (item->property("laneName").isValid())
            found.append(QStringLiteral("lane:") + item->property("laneName").toString());
    }
    return found.size() == 1 ? found.first() : QString();
}

// The board's columns in their order on the board, with their models.
QList<BoardColumnRowsModel *> columnModels(QQuickWindow *window)
{
    QList<QQuickItem *> columns;
    for (QObject *object : allObjects(window->contentItem())) {
        auto *item = qobject_cast<QQuickItem *>(object);
        if (item && item->property("cards").value<BoardColumnRowsModel *>() && item->property("columnId").isValid())
            columns.append(item);
    }
    std::sort(columns.begin(), columns.end(), [](QQuickItem *a, QQuickItem *b) { return a->x() < b->x(); });
    QList<BoardColumnRowsModel *> models;
    for (QQuickItem *column : columns)
        models.append(column->property("cards").value<BoardColumnRowsModel *>());
    return models;
}

QString rowKey(const BoardColumnRowsModel *model, int row)
{
    return model->data(model->index(row), BoardColumnRowsModel::IssueKeyRole).toString();
}

// Presses Tab until `arrived` holds, at most `limit` times.
template <typename Arrived>
bool tabUntil(QQuickWindow *window, Arrived arrived, int limit = 60)
{
    for (int i = 0; i < limit; ++i) {
        if (arrived())
            return true;
        QTest::keyClick(window, Qt::Key_Tab);
    }
    return arrived();
}

QPalette keyboardDarkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    palette.setColor(QPalette::WindowText, QColor(0xe0, 0xe0, 0xe0));
    palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    palette.setColor(QPalette::AlternateBase, QColor(0x2b, 0x2b, 0x2b));
    palette.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
    palette.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    palette.setColor(QPalette::ButtonText, QColor(0xe0, 0xe0, 0xe0));
    palette.setColor(QPalette::Highlight, QColor(0x2f, 0x6f, 0xdb));
    return palette;
}

bool isInside(const QQuickItem *item, const QQuickItem *container)
{
    for (; item; item = item->parentItem()) {
        if (item == container)
            return true;
    }
    return false;
}

// Starts on Harbor's board with the keyboard in the sidebar's project picker.
bool startInSidebar(SignedInApp &signedIn, QQuickWindow **windowOut)
{
    if (!signedIn.startOnHarborBoard())
        return false;
    QQuickWindow *window = signedIn.app->mainWindow();
    // The board's columns are built a frame or more after its issues arrive.
    const BoardColumnListModel *columns = signedIn.app->appState()->mainViewModel()->board()->columnsModel();
    if (!QTest::qWaitFor([&] { return columnModels(window).size() == columns->rowCount(); }, loadTimeoutMs))
        return false;
    QQuickItem *picker = visibleItem(window->contentItem(), QStringLiteral("projectPicker"));
    if (!picker)
        return false;
    picker->forceActiveFocus(Qt::TabFocusReason);
    *windowOut = window;
    return picker->hasActiveFocus();
}

} // namespace

class KeyboardInWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // Tab from the sidebar reaches a card with a ring; Down goes to the card
    // below, Right to the next column with cards; Return opens the card's
    // issue and Esc closes the panel again.
    void tabArrowsReturnAndEscapeDriveTheBoard()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QQuickWindow *window = nullptr;
        QVERIFY(startInSidebar(signedIn, &window));
        BoardViewModel *board = signedIn.app->appState()->mainViewModel()->board();
        const QList<BoardColumnRowsModel *> columns = columnModels(window);
        QVERIFY(columns.size() >= 2);
        QVERIFY2(columns[0]->count() >= 2, "the first column needs two cards");
        int next = 1;
        while (next < columns.size() && columns[next]->count() == 0)
            ++next;
        QVERIFY(next < columns.size());

        QVERIFY(tabUntil(window, [&] { return !keyboardRow(window).isEmpty(); }));
        QCOMPARE(keyboardRow(window), rowKey(columns[0], 0));
        QTest::keyClick(window, Qt::Key_Down);
        QTRY_COMPARE(keyboardRow(window), rowKey(columns[0], 1));
        QTest::keyClick(window, Qt::Key_Up);
        QTRY_COMPARE(keyboardRow(window), rowKey(columns[0], 0));
        QTest::keyClick(window, Qt::Key_Right);
        QTRY_COMPARE(keyboardRow(window), rowKey(columns[next], 0));

        const QString key = rowKey(columns[next], 0);
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(board->selectedIssueKey(), key);
        QQuickItem *panel = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((panel = visibleItem(window->contentItem(), QStringLiteral("detailPanelSlot"))),
                                 loadTimeoutMs);
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_COMPARE(board->selectedIssueKey(), QString());
        QTRY_VERIFY(!panel->isVisible());
        // The keyboard is still on the card it opened.
        QCOMPARE(keyboardRow(window), key);
        QTest::keyClick(window, Qt::Key_Left);
        QTRY_COMPARE(keyboardRow(window), rowKey(columns[0], 0));
    }

    // Esc from the panel, light or dark: the panel closes and the keyboard
    // is back on the issue's card, where the arrows go on. The panel opened
    // by Return on the card or by a click on it, the keyboard taken into
    // the panel with Tab or left where the click put it.
    void escapeFromThePanelPutsTheKeyboardOnTheCard_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("byClick");
        QTest::addColumn<int>("tabs");
        for (const bool dark : {false, true}) {
            const char *look = dark ? "dark" : "light";
            QTest::addRow("%s, Return, Tab into the panel", look) << dark << false << 2;
            QTest::addRow("%s, click, Tab into the panel", look) << dark << true << 2;
            QTest::addRow("%s, click", look) << dark << true << 0;
        }
    }

    void escapeFromThePanelPutsTheKeyboardOnTheCard()
    {
        QFETCH(bool, dark);
        QFETCH(bool, byClick);
        QFETCH(int, tabs);
        const QPalette saved = QGuiApplication::palette();
        if (dark)
            QGuiApplication::setPalette(keyboardDarkPalette());
        const auto restore = qScopeGuard([&] { QGuiApplication::setPalette(saved); });
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QQuickWindow *window = nullptr;
        QVERIFY(startInSidebar(signedIn, &window));
        BoardViewModel *board = signedIn.app->appState()->mainViewModel()->board();
        const QList<BoardColumnRowsModel *> columns = columnModels(window);
        QVERIFY(!columns.isEmpty() && columns[0]->count() >= 2);
        const QString key = rowKey(columns[0], 1);
        if (byClick) {
            QQuickItem *card = nullptr;
            QTRY_VERIFY((card = visibleItem(window->contentItem(), QStringLiteral("card-") + key)));
            click(card);
        } else {
            QVERIFY(tabUntil(window, [&] { return !keyboardRow(window).isEmpty(); }));
            QTest::keyClick(window, Qt::Key_Down);
            QTRY_COMPARE(keyboardRow(window), key);
            QTest::keyClick(window, Qt::Key_Return);
        }
        QTRY_COMPARE(board->selectedIssueKey(), key);
        QQuickItem *panel = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((panel = visibleItem(window->contentItem(), QStringLiteral("detailPanelSlot"))),
                                 loadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!signedIn.app->appState()->mainViewModel()->detail()->isLoadingIssue(), loadTimeoutMs);
        for (int i = 0; i < tabs; ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        if (tabs > 0)
            QTRY_VERIFY(isInside(window->activeFocusItem(), panel));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_COMPARE(board->selectedIssueKey(), QString());
        QTRY_COMPARE(keyboardRow(window), key);
        QTest::keyClick(window, Qt::Key_Up);
        QTRY_COMPARE(keyboardRow(window), rowKey(columns[0], 0));
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // The keyboard stays on its card while the column's list scrolls the
    // card out of view and back (the list reuses its card items), and
    // moves on from it by its place in the column.
    void theKeyboardKeepsItsCardThroughScrolling()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        signedIn.sandbox.fillFirstBoard(300);
        QQuickWindow *window = nullptr;
        QVERIFY(startInSidebar(signedIn, &window));
        const QList<BoardColumnRowsModel *> columns = columnModels(window);
        QVERIFY(!columns.isEmpty());
        BoardColumnRowsModel *first = columns[0];
        QVERIFY2(first->count() >= 30, "the first column needs a long list");

        QVERIFY(tabUntil(window, [&] { return !keyboardRow(window).isEmpty(); }));
        for (int i = 0; i < 25; ++i)
            QTest::keyClick(window, Qt::Key_Down);
        QTRY_COMPARE(keyboardRow(window), rowKey(first, 25));
        QQuickItem *list = nullptr;
        for (QObject *object : allObjects(window->contentItem())) {
            auto *item = qobject_cast<QQuickItem *>(object);
            if (item && item->objectName() == QLatin1String("columnRows") && item->property("model").value<QObject *>() == first)
                list = item;
        }
        QVERIFY(list);
        QVERIFY(list->property("contentY").toReal() > 0);
        // Scrolled to the top with the wheel's way (the view's position),
        // then Down: the card after the 26th, not one of those in view.
        list->setProperty("contentY", list->property("originY").toReal() - list->property("topMargin").toReal());
        QTest::keyClick(window, Qt::Key_Down);
        QTRY_COMPARE(keyboardRow(window), rowKey(first, 26));
    }

    // In the panel Tab reaches "…" and × with a ring, then the summary,
    // where Return opens its editor (Esc then leaves the panel open), and
    // the status badge, where Return opens the transitions.
    void tabReachesThePanelsControlsAndReturnEdits()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QQuickWindow *window = nullptr;
        QVERIFY(startInSidebar(signedIn, &window));
        MainViewModel *hub = signedIn.app->appState()->mainViewModel();
        QVERIFY(tabUntil(window, [&] { return !keyboardRow(window).isEmpty(); }));
        const QString key = keyboardRow(window);
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(hub->board()->selectedIssueKey(), key);
        QTRY_VERIFY_WITH_TIMEOUT(hub->detail()->hasIssue() && hub->detail()->issueKey() == key, loadTimeoutMs);
        QQuickItem *panel = nullptr;
        QTRY_VERIFY((panel = visibleItem(window->contentItem(), QStringLiteral("detailPanelSlot"))));

        for (const char *name : {"actionsButton", "closeButton"}) {
            QQuickItem *button = nullptr;
            QTRY_VERIFY((button = visibleItem(panel, QLatin1String(name))));
            QVERIFY2(tabUntil(window, [&] { return button->hasActiveFocus(); }), name);
            QVERIFY2(ringShown(button), name);
        }
        QQuickItem *summary = visibleItem(panel, QStringLiteral("summaryField"));
        QVERIFY(summary);
        QVERIFY(tabUntil(window, [&] {
            QQuickItem *focused = window->activeFocusItem();
            return focused && focused->objectName() == QLatin1String("readArea") && isInside(focused, summary);
        }));
        QVERIFY(ringShown(window->activeFocusItem()));
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(hub->detail()->fieldEdits()->editingFieldName(), QStringLiteral("summary"));
        QQuickItem *editor = nullptr;
        QTRY_VERIFY((editor = visibleItem(panel, QStringLiteral("summaryEditor"))));
        QTRY_VERIFY(editor->hasActiveFocus());
        // Esc with the editor open leaves the panel; Cancel's button by
        // keyboard closes the editor and the keyboard stays on the summary.
        QTest::keyClick(window, Qt::Key_Escape);
        QCOMPARE(hub->board()->selectedIssueKey(), key);
        QQuickItem *cancel = visibleItem(summary, QStringLiteral("cancelButton"));
        QVERIFY(cancel);
        QVERIFY(tabUntil(window, [&] { return cancel->hasActiveFocus(); }, 4));
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_COMPARE(hub->detail()->fieldEdits()->editingFieldName(), QString());
        QTRY_VERIFY(window->activeFocusItem() && window->activeFocusItem()->objectName() == QLatin1String("readArea")
                    && isInside(window->activeFocusItem(), summary));

        QQuickItem *badge = visibleItem(panel, QStringLiteral("statusBadge"));
        QVERIFY(badge);
        QVERIFY(tabUntil(window, [&] { return badge->hasActiveFocus(); }, 4));
        QVERIFY(ringShown(badge));
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(hub->detail()->fieldEdits()->editingFieldName(), QStringLiteral("status"));
        QObject *popover = badge->findChild<QObject *>(QStringLiteral("statusPopover"));
        QVERIFY(popover);
        QTRY_VERIFY(popover->property("opened").toBool());
        // Esc closes the pop-up, not the panel.
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!popover->property("visible").toBool());
        QCOMPARE(hub->board()->selectedIssueKey(), key);
    }

    // The sidebar's section headers take Tab and fold on Return; a
    // release's issue rows are one stop of Tab, Down goes to the next row
    // and Return opens its issue; a swimlane header on the board folds its
    // lane on Space.
    void sidebarHeadersReleaseRowsAndLaneHeadersTakeTheKeyboard()
    {
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QQuickWindow *window = nullptr;
        QVERIFY(startInSidebar(signedIn, &window));
        MainViewModel *hub = signedIn.app->appState()->mainViewModel();
        MainPreferences *preferences = hub->preferences();
        QTRY_VERIFY_WITH_TIMEOUT(hub->releases()->isShowingLoadedVersion(), loadTimeoutMs);
        if (!preferences->releaseSectionExpanded())
            preferences->setReleaseSectionExpanded(true);

        // Shift+Tab from the project picker: the "Board settings" header.
        QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
        QQuickItem *header = window->activeFocusItem();
        QVERIFY(header);
        QCOMPARE(header->property("title").toString(), QStringLiteral("Board settings"));
        QVERIFY(ringShown(header));
        const bool expanded = preferences->boardSectionExpanded();
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(preferences->boardSectionExpanded(), !expanded);
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_COMPARE(preferences->boardSectionExpanded(), expanded);

        // On to the release's first issue row.
        const auto onReleaseRow = [&] {
            QQuickItem *focused = window->activeFocusItem();
            return focused && focused->property("issueKey").isValid() && focused->property("accessibleName").isValid();
        };
        QVERIFY(tabUntil(window, onReleaseRow, 10));
        QVERIFY(ringShown(window->activeFocusItem()));
        const QString firstKey = window->activeFocusItem()->property("issueKey").toString();
        QTest::keyClick(window, Qt::Key_Down);
        QTRY_VERIFY(onReleaseRow() && window->activeFocusItem()->property("issueKey").toString() != firstKey);
        const QString secondKey = window->activeFocusItem()->property("issueKey").toString();
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(hub->board()->selectedIssueKey(), secondKey);
        // One Tab leaves the rows for the toolbar.
        QTest::keyClick(window, Qt::Key_Tab);
        QVERIFY(!onReleaseRow());

        hub->board()->setSelectedIssueKey(QString());
        hub->board()->setSwimlaneStrategy(SwimlaneStrategy::Assignee);
        const auto onLane = [&] { return keyboardRow(window).startsWith(QLatin1String("lane:")); };
        QVERIFY(tabUntil(window, [&] { return !keyboardRow(window).isEmpty(); }));
        for (int i = 0; i < 60 && !onLane(); ++i)
            QTest::keyClick(window, Qt::Key_Up);
        QVERIFY(onLane());
        const auto boardRows = [&] {
            int rows = 0;
            for (const BoardColumnRowsModel *column : columnModels(window))
                rows += column->count();
            return rows;
        };
        const int rowsBefore = boardRows();
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_VERIFY(boardRows() < rowsBefore);
        QTRY_VERIFY(onLane());
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(boardRows(), rowsBefore);
    }
};

TAVOLIN_WEBENGINE_TEST_MAIN(KeyboardInWindowTest)
#include "tst_KeyboardInWindow.moc"
