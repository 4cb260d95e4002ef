#include "app/AppCommands.h"
#include "main/DetailPanelGeometry.h"
#include "main/MainHubFixture.h"
#include "model/JsonView.h"
#include "support/InputEvents.h"
#include "support/QuickItems.h"
#include "support/QmlViewLoader.h"
#include "support/ReadQmlFiles.h"
#include "support/TaskRunner.h"

#include "SandboxServer.h"

#include <QLoggingCategory>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QThreadPool>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>

namespace {

// Every item below this one in the visual tree (delegates have no QObject parent).
QList<QQuickItem *> descendants(QQuickItem *item)
{
    QList<QQuickItem *> all;
    for (QQuickItem *childItem : item->childItems()) {
        all.append(childItem);
        all.append(descendants(childItem));
    }
    return all;
}


QQuickItem *visibleWithName(QQuickItem *root, const QString &name, const char *key, const QString &value)
{
    for (QQuickItem *candidate : descendants(root))
        if (candidate->objectName() == name && candidate->isVisible()
            && (!key || candidate->property(key).toString() == value))
            return candidate;
    return nullptr;
}

// The row item of a release issue (the one that carries its key and summary).
QQuickItem *releaseRow(QQuickItem *root, const QString &key)
{
    for (QQuickItem *candidate : descendants(root))
        if (candidate->property("issueKey").toString() == key && candidate->isVisible()
            && candidate->property("summary").isValid())
            return candidate;
    return nullptr;
}

// Project WEB with its board (To Do and Done) and release v1.0 of
// `issueCount` issues, WEB-1, WEB-3, ... to do and WEB-2, WEB-4, ... done.
void scriptWebRelease(MainHubFixture &h, int issueCount)
{
    h.projects.projectListReplies.queued.append({{makeProject("WEB", "Web Store")}, {}, {}});
    h.boards.boardReplies.queued.append({{makeBoard(7, "Web board")}, {}, {}});
    h.boards.scriptLoad(makeConfiguration("To Do:1|Done:3"), {makeIssue("WEB-1", "1")});
    h.projects.versionReplies.queued.append({{makeVersion("100", "v1.0")}, {}, {}});
    QList<JiraIssue> many;
    for (int i = 1; i <= issueCount; ++i)
        many.append(makeReleaseIssue(QStringLiteral("WEB-%1").arg(i), i % 2 ? "1" : "3", i % 2 ? "new" : "done"));
    h.issues.searchAllReplies.queued.append({many, {}, {}});
}

// What the main view is made with: the fixture's hub and the commands,
// memory given back and panels read ahead as in the app.
QVariantMap mainViewProperties(MainHubFixture &h, AppCommands &commands)
{
    return {{"mainViewModel", QVariant::fromValue(h.hub.get())},
            {"commands", QVariant::fromValue(&commands)},
            {"givesMemoryBack", true},
            {"readsPanelsAhead", true}};
}

// Puts the loaded view into `window` at `size` and shows it; null unless
// the window came on screen.
QQuickItem *showInWindow(QObject *view, QQuickWindow &window, QSize size)
{
    window.resize(size);
    auto *item = qobject_cast<QQuickItem *>(view);
    item->setParentItem(window.contentItem());
    item->setSize(QSizeF(size));
    window.show();
    return QTest::qWaitForWindowExposed(&window) ? item : nullptr;
}

} // namespace

class MainWindowViewsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("io.tavolin.Tavolin.board-viewmodel=false"));
    }

    void panelWidth_data()
    {
        QTest::addColumn<double>("columnWidth");
        QTest::addColumn<double>("stored");
        QTest::addColumn<double>("shown");
        QTest::addColumn<double>("rangeMax");
        QTest::newRow("wide window") << 1400.0 << 520.0 << 520.0 << 750.0;
        QTest::newRow("board keeps 500") << 1000.0 << 700.0 << 500.0 << 500.0;
        QTest::newRow("narrow: pinned at 380") << 880.0 << 400.0 << 380.0 << 380.0;
        QTest::newRow("narrower still") << 700.0 << 520.0 << 380.0 << 380.0;
        QTest::newRow("stored below the minimum shows as stored") << 1400.0 << 300.0 << 300.0 << 750.0;
    }

    void panelWidth()
    {
        QFETCH(double, columnWidth);
        QFETCH(double, stored);
        QFETCH(double, shown);
        QFETCH(double, rangeMax);
        QCOMPARE(DetailPanelGeometry::effectiveWidth(stored, columnWidth), shown);
        QCOMPARE(DetailPanelGeometry::rangeMinimum(columnWidth), 380.0);
        QCOMPARE(DetailPanelGeometry::rangeMaximum(columnWidth), rangeMax);
    }

    void drag_data()
    {
        QTest::addColumn<double>("columnWidth");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("translation");
        QTest::addColumn<double>("width");
        QTest::newRow("left widens") << 1400.0 << 520.0 << -100.0 << 620.0;
        QTest::newRow("right narrows") << 1400.0 << 520.0 << 100.0 << 420.0;
        QTest::newRow("300 left stops at 750") << 1400.0 << 520.0 << -300.0 << 750.0;
        QTest::newRow("stops at 380") << 1400.0 << 520.0 << 400.0 << 380.0;
        QTest::newRow("board's 500 bound the drag") << 1000.0 << 500.0 << -100.0 << 500.0;
        QTest::newRow("narrow column stores 380") << 880.0 << 380.0 << -50.0 << 380.0;
        QTest::newRow("stored below the minimum clamps up") << 1400.0 << 300.0 << 10.0 << 380.0;
    }

    void drag()
    {
        QFETCH(double, columnWidth);
        QFETCH(double, start);
        QFETCH(double, translation);
        QFETCH(double, width);
        QCOMPARE(DetailPanelGeometry::dragWidth(start, translation, columnWidth), width);
    }

    // The window against scripted services: the sidebar offers the project,
    // the only board is chosen, the release section lists the version's
    // issues; a click on one opens the panel, whose handle drags its width.
    void mainViewShowsSidebarReleasesAndThePanel()
    {
        MainHubFixture h(QStringLiteral("WEB"), std::nullopt, false);
        h.projects.projectListReplies.queued.append({{makeProject("WEB", "Web Store"), makeProject("APP", "App")}, {}, {}});
        h.boards.boardReplies.queued.append({{makeBoard(7, "Web board")}, {}, {}});
        h.boards.scriptLoad(makeConfiguration("To Do:1|Done:3"), {makeIssue("WEB-1", "1")});
        h.projects.versionReplies.queued.append({{makeVersion("100", "v1.0")}, {}, {}});
        h.issues.searchAllReplies.queued.append({{makeReleaseIssue("WEB-1", "1", "new"), makeReleaseIssue("WEB-2", "3", "done")}, {}, {}});
        h.issues.issueReplies.queued.append({makeIssue("WEB-2", "3"), {}, {}});

        AppCommands commands;
        QmlViewLoader loader;
        QML_LOAD_CLEAN(loader, view, QStringLiteral("main/qml/MainView.qml"),
                       mainViewProperties(h, commands));
        QQuickWindow window;
        // A detail column of 1,429 points beside the sidebar.
        QQuickItem *item = showInWindow(view.get(), window, QSize(1800, 800));
        QVERIFY(item);

        QTRY_COMPARE(h.hub->selectedBoardId(), std::optional<qint64>(7));
        QTRY_VERIFY(h.hub->releases()->isShowingLoadedVersion());
        QCOMPARE(h.journal.count("configuration:7"), 1);
        QVERIFY(findByName<QQuickItem>(view.get(), "projectPicker")->isVisible());
        QCOMPARE(findByName<QQuickItem>(view.get(), "projectPicker")->property("currentText").toString(), QStringLiteral("Web Store (WEB)"));
        QVERIFY(findByName<QQuickItem>(view.get(), "boardPicker")->isVisible());
        QCOMPARE(findByName<QQuickItem>(view.get(), "boardPicker")->property("currentText").toString(), QStringLiteral("Web board"));
        QVERIFY(findByName<QQuickItem>(view.get(), "releaseSection")->isVisible());
        QCOMPARE(findByName<QQuickItem>(view.get(), "versionPicker")->property("currentText").toString(), QStringLiteral("v1.0"));
        QVERIFY(!findByName<QQuickItem>(view.get(), "detailPanelSlot")->isVisible());
        QCOMPARE(h.hub->windowTitle(), QStringLiteral("Web Store - Web board"));

        // Everything loaded, no spinner turns out of sight: a hidden one that
        // runs keeps the window drawing frames while the app is idle.
        int spinners = 0;
        for (QQuickItem *candidate : descendants(item)) {
            if (!candidate->inherits("QQuickBusyIndicator"))
                continue;
            ++spinners;
            if (!candidate->isVisible())
                QVERIFY2(!candidate->property("running").toBool(), qPrintable(candidate->parentItem()->metaObject()->className()));
        }
        QVERIFY(spinners > 0);

        // A release row selects its issue: the panel opens at the stored width.
        QQuickItem *releaseRow = nullptr;
        for (QQuickItem *candidate : descendants(item))
            if (candidate->property("issueKey").toString() == QLatin1String("WEB-2") && candidate->isVisible()
                && candidate->property("summary").isValid())
                releaseRow = candidate;
        QVERIFY(releaseRow);
        const QPointF rowCentre = releaseRow->mapToScene(QPointF(releaseRow->width() / 2, releaseRow->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, rowCentre.toPoint());
        QCOMPARE(h.hub->board()->selectedIssueKey(), QStringLiteral("WEB-2"));
        QTRY_VERIFY(findByName<QQuickItem>(view.get(), "detailPanelSlot")->isVisible());
        QTRY_COMPARE(findByName<QQuickItem>(view.get(), "detailPanelSlot")->width(), 520.0);

        // The card appearance settings decide the panel's optional rows.
        QObject *panel = findByName<QQuickItem>(view.get(), "detailPanelSlot");
        QTRY_VERIFY(h.hub->detail()->hasIssue());
        QTRY_VERIFY(findByName<QQuickItem>(panel, "assigneeButton")->isVisible());
        QVERIFY(!findByName<QQuickItem>(panel, "labelsField")->isVisible());
        h.boardPreferences.cardShown[qsizetype(CardField::Assignee)] = false;
        h.boardPreferences.cardShown[qsizetype(CardField::Labels)] = true;
        emit h.boardPreferences.cardDisplayChanged();
        QTRY_VERIFY(findByName<QQuickItem>(panel, "labelsField")->isVisible());
        QVERIFY(!findByName<QQuickItem>(panel, "assigneeButton")->isVisible());

        // Dragging the handle 100 points to the left widens the panel.
        QQuickItem *strip = findByName<QQuickItem>(view.get(), "resizeStrip");
        const QPoint grab = strip->mapToScene(QPointF(strip->width() / 2, 200)).toPoint();
        QTest::mousePress(&window, Qt::LeftButton, {}, grab);
        for (int step = 1; step <= 10; ++step) {
            QTest::mouseMove(&window, grab - QPoint(10 * step, 0));
            QTest::qWait(5); // the panel is laid out anew between moves
        }
        QTest::mouseRelease(&window, Qt::LeftButton, {}, grab - QPoint(100, 0));
        QCOMPARE(h.preferences.values.detailPanelWidth, 620.0);
        QTRY_COMPARE(findByName<QQuickItem>(view.get(), "detailPanelSlot")->width(), 620.0);

        // A narrower window bounds the panel at W − 500 points of the
        // detail column W (right of the sidebar and its line).
        window.resize(1300, 800);
        item->setSize(QSizeF(1300, 800));
        QTRY_COMPARE(findByName<QQuickItem>(view.get(), "detailPanelSlot")->width(), 1300.0 - 371 - 500);

        // Narrower still (the default window): the panel keeps 380 points
        // and the board area takes what is left; the view asks the window
        // for nothing.
        window.resize(1200, 800);
        item->setSize(QSizeF(1200, 800));
        QQuickItem *slot = findByName<QQuickItem>(view.get(), "detailPanelSlot");
        QTRY_COMPARE(slot->width(), 380.0);
        QTRY_COMPARE(findByName<QQuickItem>(view.get(), "boardArea")->width(), 1200.0 - 371 - 1 - 380);
        QCOMPARE(window.width(), 1200);
        QML_VERIFY_NO_WARNINGS(loader);
        item->setParentItem(nullptr);
    }

    // The window starts without reading the detail panel's or the create
    // sheet's files: they are read at the first quiet moment after the
    // board has loaded, before anything asks for them, and the panel then
    // opens from them.
    void panelFilesAreReadAtTheFirstQuietMoment()
    {
        MainHubFixture h(QStringLiteral("WEB"), 7, false);
        h.projects.projectListReplies.queued.append({{makeProject("WEB", "Web Store")}, {}, {}});
        h.boards.boardReplies.queued.append({{makeBoard(7, "Web board")}, {}, {}});
        h.boards.scriptLoad(makeConfiguration("To Do:1|Done:3"), {makeIssue("WEB-1", "1")});
        h.issues.issueReplies.queued.append({makeIssue("WEB-1", "1"), {}, {}});

        AppCommands commands;
        QmlViewLoader loader;
        ReadQmlFiles read;
        loader.engine().addUrlInterceptor(&read);
        QML_LOAD_CLEAN(loader, view, QStringLiteral("main/qml/MainView.qml"),
                       mainViewProperties(h, commands));
        QQuickWindow window;
        QQuickItem *item = showInWindow(view.get(), window, QSize(1600, 800));
        QVERIFY(item);
        QVERIFY(read.contains(QStringLiteral("SidebarView.qml")));

        QTRY_VERIFY(h.hub->board()->totalIssueCount() == 1 && !h.hub->board()->isLoading());
        QVERIFY(!read.contains(QStringLiteral("IssueDetailView.qml")));
        QVERIFY(!read.contains(QStringLiteral("CreateIssueSheet.qml")));
        QTRY_VERIFY(read.contains(QStringLiteral("IssueDetailView.qml")) && read.contains(QStringLiteral("CreateIssueSheet.qml")));
        QVERIFY(!findByName<QQuickItem>(view.get(), "detailPanelSlot")->isVisible());

        h.hub->board()->setSelectedIssueKey(QStringLiteral("WEB-1"));
        QTRY_VERIFY(h.hub->detail()->hasIssue());
        QTRY_VERIFY(findByName<QQuickItem>(view.get(), "detailPanelSlot")->isVisible());
        QVERIFY(findByName<QQuickItem>(findByName<QQuickItem>(view.get(), "detailPanelSlot"), "assigneeButton"));
        QML_VERIFY_NO_WARNINGS(loader);
        item->setParentItem(nullptr);
    }

    // Closing the panel gives the memory back once the window has drawn
    // after letting go of its graphics data: the JSON readers kept on the
    // shelf go too, well before the fallback for a window that draws
    // nothing (5 s).
    void closingThePanelGivesMemoryBackAfterTheNextFrames()
    {
        MainHubFixture h(QStringLiteral("WEB"), 7, false);
        h.projects.projectListReplies.queued.append({{makeProject("WEB", "Web Store")}, {}, {}});
        h.boards.boardReplies.queued.append({{makeBoard(7, "Web board")}, {}, {}});
        h.boards.scriptLoad(makeConfiguration("To Do:1|Done:3"), {makeIssue("WEB-1", "1")});
        h.issues.issueReplies.queued.append({makeIssue("WEB-1", "1"), {}, {}});

        AppCommands commands;
        QmlViewLoader loader;
        QML_LOAD_CLEAN(loader, view, QStringLiteral("main/qml/MainView.qml"),
                       mainViewProperties(h, commands));
        QQuickWindow window;
        QQuickItem *item = showInWindow(view.get(), window, QSize(1600, 800));
        QVERIFY(item);
        QTRY_VERIFY(h.hub->board()->totalIssueCount() == 1 && !h.hub->board()->isLoading());
        // The board's own release, a while after its load, comes first.
        (void)JsonParsedDocument(QByteArrayLiteral("{}"));
        QTRY_VERIFY_WITH_TIMEOUT(JsonParsedDocument::spareReaderCount() == 0, 10000);

        h.hub->board()->setSelectedIssueKey(QStringLiteral("WEB-1"));
        QTRY_VERIFY(h.hub->detail()->hasIssue());
        QTRY_VERIFY(findByName<QQuickItem>(view.get(), "detailPanelSlot")->isVisible());
        QThreadPool::globalInstance()->waitForDone();
        (void)JsonParsedDocument(QByteArrayLiteral("{\"comments\":[]}"));
        QVERIFY(JsonParsedDocument::spareReaderCount() > 0);

        QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
        h.hub->closeIssue();
        QTRY_VERIFY_WITH_TIMEOUT(JsonParsedDocument::spareReaderCount() == 0, 3000);
        QVERIFY(frames.count() >= 2);
        QML_VERIFY_NO_WARNINGS(loader);
        item->setParentItem(nullptr);
    }

    // The pickers report a change only: choosing the project or the board
    // already chosen keeps the board, its selected issue and the panel;
    // "Select a board..." leaves no board chosen and loads nothing.
    void sidebarPickersReportChangesOnly()
    {
        MainHubFixture h(QStringLiteral("WEB"), 7, false);
        h.projects.projectListReplies.queued.append({{makeProject("WEB", "Web Store"), makeProject("APP", "App")}, {}, {}});
        h.boards.boardReplies.queued.append({{makeBoard(7, "Web board"), makeBoard(8, "Ops board")}, {}, {}});
        h.boards.scriptLoad(makeConfiguration("To Do:1|Done:3"), {makeIssue("WEB-1", "1")});
        h.boards.scriptLoad(makeConfiguration("Ops:1"), {makeIssue("WEB-1", "1")});
        h.issues.issueReplies.queued.append({makeIssue("WEB-1", "1"), {}, {}});

        AppCommands commands;
        QmlViewLoader loader;
        QML_LOAD_CLEAN(loader, view, QStringLiteral("main/qml/MainView.qml"),
                       mainViewProperties(h, commands));
        QQuickWindow window;
        QQuickItem *item = showInWindow(view.get(), window, QSize(1600, 800));
        QVERIFY(item);
        QTRY_VERIFY(findByName<QQuickItem>(view.get(), "boardPicker")->isVisible());
        QTRY_VERIFY(!h.hub->board()->columns().isEmpty());
        h.hub->selectIssue(QStringLiteral("WEB-1"));
        QTRY_VERIFY(findByName<QQuickItem>(view.get(), "detailPanelSlot")->isVisible());
        const QStringList callsBefore = h.journal.calls;

        QVERIFY(chooseComboEntry(findByName<QQuickItem>(view.get(), "projectPicker"), 1)); // Web Store (WEB)
        QVERIFY(chooseComboEntry(findByName<QQuickItem>(view.get(), "boardPicker"), 1)); // Web board
        QCoreApplication::processEvents();
        QCOMPARE(h.hub->selectedBoardId(), std::optional<qint64>(7));
        QCOMPARE(h.preferences.values.selectedBoardId, std::optional<qint64>(7));
        QCOMPARE(h.hub->board()->selectedIssueKey(), QStringLiteral("WEB-1"));
        QVERIFY(findByName<QQuickItem>(view.get(), "detailPanelSlot")->isVisible());
        QCOMPARE(h.hub->windowTitle(), QStringLiteral("Web Store - Web board"));
        QCOMPARE(h.journal.calls, callsBefore);

        // "Select a board...": no board, stored as none; the board keeps its columns.
        QVERIFY(chooseComboEntry(findByName<QQuickItem>(view.get(), "boardPicker"), 0));
        QCoreApplication::processEvents();
        QCOMPARE(h.hub->selectedBoardId(), std::nullopt);
        QCOMPARE(h.preferences.values.selectedBoardId, std::nullopt);
        QCOMPARE(h.hub->windowTitle(), QStringLiteral("Web Store"));
        QCOMPARE(findByName<QQuickItem>(view.get(), "boardPicker")->property("currentIndex").toInt(), 0);
        QCOMPARE(h.journal.calls, callsBefore);
        QVERIFY(!h.hub->board()->columns().isEmpty());

        // A board chosen afterwards loads.
        QVERIFY(chooseComboEntry(findByName<QQuickItem>(view.get(), "boardPicker"), 2)); // Ops board
        QTRY_COMPARE(h.journal.count("configuration:8"), 1);
        QCOMPARE(h.hub->selectedBoardId(), std::optional<qint64>(8));
        QML_VERIFY_NO_WARNINGS(loader);
        item->setParentItem(nullptr);
    }

    // A release of hundreds of issues: only the rows in sight are made, and
    // the sidebar scrolls (by the wheel, as a user does) down to the last,
    // which selects its issue.
    void releaseRowsAreMadeAsTheyComeIntoSight()
    {
        MainHubFixture h(QStringLiteral("WEB"), std::nullopt, false);
        scriptWebRelease(h, 400);
        h.issues.issueReplies.queued.append({makeIssue("WEB-400", "3"), {}, {}});

        AppCommands commands;
        QmlViewLoader loader;
        QML_LOAD_CLEAN(loader, view, QStringLiteral("main/qml/MainView.qml"),
                       mainViewProperties(h, commands));
        QQuickWindow window;
        QQuickItem *item = showInWindow(view.get(), window, QSize(1400, 800));
        QVERIFY(item);
        QTRY_VERIFY(h.hub->releases()->isShowingLoadedVersion());
        QTRY_VERIFY(releaseRow(item, QStringLiteral("WEB-1")));

        // Rows the list put aside for reuse are hidden; they count as made
        // but not as in sight, and the pool they wait in stays small.
        const auto madeRows = [item](bool inSightOnly = true) {
            int rows = 0;
            for (QQuickItem *candidate : descendants(item))
                rows += candidate->property("summary").isValid() && candidate->property("issueKey").isValid()
                        && (!inSightOnly || candidate->isVisible());
            return rows;
        };
        QVERIFY2(madeRows() < 60, qPrintable(QString::number(madeRows())));
        QVERIFY(!releaseRow(item, QStringLiteral("WEB-400")));

        // The keyboard on the first row, which the scroll below puts aside
        // for reuse: keys never stay with a row out of sight.
        QQuickItem *first = releaseRow(item, QStringLiteral("WEB-1"));
        first->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(first->hasActiveFocus());

        // The scroll bar's handle dragged to its end brings the last row.
        QQuickItem *list = findByName<QQuickItem>(view.get(), "sidebarList");
        QQuickItem *bar = findByName<QQuickItem>(view.get(), "sidebarScrollBar");
        QVERIFY(list && bar);
        QTRY_VERIFY(bar->isVisible());
        const qreal handleTop = bar->property("position").toReal() * bar->height();
        const qreal handleHeight = bar->property("size").toReal() * bar->height();
        const QPoint grab = bar->mapToScene(QPointF(bar->width() / 2, handleTop + handleHeight / 2)).toPoint();
        const QPoint end = bar->mapToScene(QPointF(bar->width() / 2, bar->height() + 40)).toPoint();
        QTest::mousePress(&window, Qt::LeftButton, {}, grab);
        for (int step = 1; step <= 20; ++step)
            QTest::mouseMove(&window, grab + (end - grab) * step / 20);
        QTest::mouseRelease(&window, Qt::LeftButton, {}, end);
        QQuickItem *last = nullptr;
        QTRY_VERIFY((last = releaseRow(item, QStringLiteral("WEB-400"))));
        QVERIFY(last);
        QTRY_VERIFY(last->mapToScene(QPointF(0, last->height())).y() <= list->mapToScene(QPointF(0, list->height())).y());
        QVERIFY2(madeRows() < 60, qPrintable(QString::number(madeRows())));
        QVERIFY2(madeRows(false) < 100, qPrintable(QString::number(madeRows(false))));
        QVERIFY(!window.activeFocusItem() || window.activeFocusItem()->isVisible());
        const QPointF centre = last->mapToScene(QPointF(last->width() / 2, last->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
        QCOMPARE(h.hub->board()->selectedIssueKey(), QStringLiteral("WEB-400"));
        QML_VERIFY_NO_WARNINGS(loader);
        item->setParentItem(nullptr);
    }

    // The list regroups under the keyboard (the board's columns came in
    // another order): the keyboard stays with its issue, at its new row
    // brought into sight, and that row stays the list's one Tab stop, so
    // Tab leaves the list.
    void theKeyboardFollowsItsIssueWhenTheListRegroups_data()
    {
        QTest::addColumn<int>("issueCount");
        QTest::addColumn<QString>("key");
        QTest::newRow("moved up, in sight") << 6 << QStringLiteral("WEB-2");
        QTest::newRow("moved out of sight") << 200 << QStringLiteral("WEB-5");
    }

    void theKeyboardFollowsItsIssueWhenTheListRegroups()
    {
        QFETCH(int, issueCount);
        QFETCH(QString, key);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("activeFocusOnTab")));
        MainHubFixture h(QStringLiteral("WEB"), std::nullopt, false);
        scriptWebRelease(h, issueCount);

        AppCommands commands;
        QmlViewLoader loader;
        QML_LOAD_CLEAN(loader, view, QStringLiteral("main/qml/MainView.qml"),
                       mainViewProperties(h, commands));
        QQuickWindow window;
        QQuickItem *item = showInWindow(view.get(), window, QSize(1400, 800));
        QVERIFY(item);
        QQuickItem *list = findByName<QQuickItem>(view.get(), "sidebarList");
        QVERIFY(list);
        const auto inSight = [&](const QString &issue) {
            QQuickItem *row = releaseRow(item, issue);
            return row && row->isVisible()
                   && row->mapToScene(QPointF(0, row->height())).y() <= list->mapToScene(QPointF(0, list->height())).y()
                   && row->mapToScene(QPointF(0, 0)).y() >= list->mapToScene(QPointF(0, 0)).y();
        };
        const auto keyboardKey = [&window] {
            QQuickItem *focused = window.activeFocusItem();
            return focused && focused->isVisible() ? focused->property("issueKey").toString() : QString();
        };
        QTRY_VERIFY(inSight(key));
        releaseRow(item, key)->forceActiveFocus(Qt::TabFocusReason);
        QCOMPARE(keyboardKey(), key);

        const BoardColumn done{"d", "Done", {"3"}, {}, std::nullopt, std::nullopt};
        const BoardColumn toDo{"t", "To Do", {"1"}, {}, std::nullopt, std::nullopt};
        const int before = h.hub->releases()->rows()->rowOfIssue(key);
        h.hub->releases()->setBoardColumns({done, toDo});
        QVERIFY(h.hub->releases()->rows()->rowOfIssue(key) != before);
        QTRY_VERIFY(keyboardKey() == key && inSight(key));
        QStringList tabStops;
        for (QQuickItem *candidate : descendants(list)) {
            if (candidate->isVisible() && candidate->activeFocusOnTab() && candidate->property("issueKey").isValid())
                tabStops.append(candidate->property("issueKey").toString());
        }
        QCOMPARE(tabStops, QStringList{key});
        QTest::keyClick(&window, Qt::Key_Tab);
        QTRY_VERIFY(window.activeFocusItem() && !list->isAncestorOf(window.activeFocusItem()));
        QML_VERIFY_NO_WARNINGS(loader);
        item->setParentItem(nullptr);
    }

    // Issue type icons, assignee pictures (a placeholder when unassigned),
    // the versions' tag symbol, the project's avatar and a capsule-shaped
    // progress bar.
    void sidebarShowsPictures()
    {
        // The site's pictures come from web addresses: a picture of the
        // sandbox, which loads from this machine.
        SandboxServer pictures;
        QVERIFY(pictures.start());
        const QString kPicture = pictures.baseUrl().toString() + QStringLiteral("/public/project-hbr.png");
        MainHubFixture h(QStringLiteral("WEB"), std::nullopt, false);
        JiraProject project = makeProject("WEB", "Web Store");
        JiraUser::AvatarUrls projectAvatar;
        projectAvatar._24x24 = kPicture;
        project.avatarUrls = projectAvatar;
        h.projects.projectListReplies.queued.append({{project, makeProject("APP", "App")}, {}, {}});
        h.boards.boardReplies.queued.append({{makeBoard(7, "Web board")}, {}, {}});
        h.boards.scriptLoad(makeConfiguration("To Do:1|Done:3"), {makeIssue("WEB-1", "1")});
        h.projects.versionReplies.queued.append({{makeVersion("100", "v1.0")}, {}, {}});
        JiraIssue assigned = makeReleaseIssue("WEB-1", "1", "new");
        JiraIssueType type;
        type.id = QStringLiteral("10");
        type.name = QStringLiteral("Bug");
        type.iconUrl = kPicture;
        assigned.mutableFields().issuetype = type;
        JiraUser user;
        user.accountId = QStringLiteral("u1");
        user.displayName = QStringLiteral("Ada Lovelace");
        JiraUser::AvatarUrls userAvatar;
        userAvatar._48x48 = kPicture;
        user.avatarUrls = userAvatar;
        assigned.mutableFields().assignee = user;
        h.issues.searchAllReplies.queued.append({{assigned, makeReleaseIssue("WEB-2", "3", "done")}, {}, {}});

        AppCommands commands;
        QmlViewLoader loader;
        QML_LOAD_CLEAN(loader, view, QStringLiteral("main/qml/MainView.qml"),
                       mainViewProperties(h, commands));
        QQuickWindow window;
        QQuickItem *item = showInWindow(view.get(), window, QSize(1400, 800));
        QVERIFY(item);
        QTRY_VERIFY(h.hub->releases()->isShowingLoadedVersion());

        QQuickItem *first = releaseRow(item, QStringLiteral("WEB-1"));
        QQuickItem *second = releaseRow(item, QStringLiteral("WEB-2"));
        QVERIFY(first && second);
        QQuickItem *typeIcon = visibleWithName(first, QStringLiteral("releaseTypeIcon"), "iconUrl", kPicture);
        QVERIFY(typeIcon);
        QCOMPARE(typeIcon->width(), 14.0);
        QQuickItem *avatar = visibleWithName(first, QStringLiteral("releaseAvatar"), "avatarUrl", kPicture);
        QVERIFY(avatar);
        QTRY_VERIFY(avatar->property("loaded").toBool());
        QCOMPARE(avatar->width(), 16.0);
        QQuickItem *placeholder = visibleWithName(second, QStringLiteral("releaseAvatar"), nullptr, {});
        QVERIFY2(placeholder, "an unassigned issue shows the person placeholder");
        QCOMPARE(placeholder->property("hasUser").toBool(), false);

        QVERIFY(visibleWithName(findByName<QQuickItem>(item, "versionPicker"), QStringLiteral("versionTagIcon"), "name", "tag"));
        QQuickItem *projectPicture = visibleWithName(findByName<QQuickItem>(item, "projectPicker"), QStringLiteral("currentProjectAvatar"), "url", kPicture);
        QVERIFY(projectPicture);
        QCOMPARE(projectPicture->width(), 16.0);

        // One done of two: the bar's ends are round, its middle is filled.
        QQuickItem *bar = visibleWithName(item, QStringLiteral("progressFill"), nullptr, {});
        QVERIFY(bar);
        QTRY_VERIFY(bar->width() > 50);
        const auto grab = bar->grabToImage();
        QVERIFY(grab);
        QTRY_VERIFY(!grab->image().isNull());
        const QImage picture = grab->image().convertToFormat(QImage::Format_ARGB32);
        const int middle = picture.height() / 2;
        QCOMPARE(qAlpha(picture.pixel(picture.width() / 4, middle)), 255);
        QVERIFY2(qAlpha(picture.pixel(0, 0)) < 128, "the leading corner is cut round");
        QVERIFY2(qAlpha(picture.pixel(picture.width() - 1, 0)) < 128, "the trailing corner is cut round");

        // Other columns regroup the rows and a new summary reaches its row:
        // the issues' row items stay, in the new order.
        const QPointer<QQuickItem> keptFirst(first);
        const QPointer<QQuickItem> keptSecond(second);
        h.hub->releases()->setBoardColumns({{"d", "Shipped", {"3"}, {}, std::nullopt, std::nullopt},
                                            {"t", "Waiting", {"1"}, {}, std::nullopt, std::nullopt}});
        QList<JiraIssue> renamed = h.hub->releases()->issues();
        renamed.first().mutableFields().summary = QStringLiteral("Renamed");
        h.hub->releases()->setIssues(renamed);
        QVERIFY(keptFirst && keptSecond);
        QCOMPARE(releaseRow(item, QStringLiteral("WEB-1")), keptFirst.data());
        QCOMPARE(keptFirst->property("summary").toString(), QStringLiteral("Renamed"));
        QTRY_VERIFY(keptSecond->mapToScene(QPointF()).y() < keptFirst->mapToScene(QPointF()).y());
        QML_VERIFY_NO_WARNINGS(loader);
        item->setParentItem(nullptr);
    }
};

QTEST_MAIN(MainWindowViewsTest)
#include "tst_MainWindowViews.moc"
