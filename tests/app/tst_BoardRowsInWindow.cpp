// The board's columns in the real window, signed in to the sandbox, draw
// exactly the rows their models hold (cards and lane headers, in order, with
// the headers' counts), none over another: after lanes are grouped on one
// project's board and another project's board is chosen, and along a seeded
// random walk over the board's actions (projects and boards, each grouping,
// search, hidden issue types and statuses, card fields, a new issue, drags,
// Ctrl+R, the panel, lanes folded, scrolling, the window's size).
//
// The walk's seed and length come from TAVOLIN_BOARD_WALK_SEED and
// TAVOLIN_BOARD_WALK_STEPS for longer runs by hand; a failure names the seed
// and the steps that led to it.
#include "support/DrawnBoard.h"
#include "support/InputEvents.h"
#include "support/QmlWarningRecorder.h"
#include "support/QuickItems.h"
#include "support/SignedInApp.h"
#include "support/WebEngineTestMain.h"
#include "support/WindowDriving.h"

#include "app/AppSettings.h"
#include "app/AppState.h"
#include "board/BoardViewModel.h"
#include "create/CreateIssueViewModel.h"
#include "main/MainViewModel.h"

#include <QQuickItem>
#include <QElapsedTimer>
#include <QPointer>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <functional>

namespace boardrows {

struct Project
{
    QString key;
    QString entry; // as the sidebar's picker lists it
    qint64 boardId;
    QString boardName;
};

const Project harbor{QStringLiteral("HBR"), QStringLiteral("Harbor (HBR)"), 1, QStringLiteral("HBR board")};
const Project orbit{QStringLiteral("ORB"), QStringLiteral("Orbit Mobile (ORB)"), 2, QStringLiteral("ORB Scrum")};

const Project &projectOf(const QString &key)
{
    return key == harbor.key ? harbor : orbit;
}

QQuickItem *shownItem(QQuickWindow *window, const QString &name)
{
    return visibleItem(window->contentItem(), name);
}

// Waits until `item` stays put: entries of a menu or a list that has just
// opened are laid out a frame later.
bool standsStill(QQuickItem *item)
{
    // Longer than a frame: a scroll that animates moves it every frame.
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

bool clickEntry(QQuickWindow *window, const QString &text, const char *className)
{
    QQuickItem *entry = nullptr;
    if (!QTest::qWaitFor([&] { return (entry = visibleItemWithText(window->contentItem(), text, className)); })
        || !standsStill(entry))
        return false;
    click(entry);
    return true;
}

bool boardShows(const BoardViewModel *board, qint64 boardId)
{
    return board->boardConfiguration() && board->boardConfiguration()->id == boardId && !board->isLoading()
        && !board->columns().isEmpty();
}

// Group › the grouping titled `title`, through the toolbar (or its "…"
// menu when the toolbar is too narrow for the group button).
void chooseGrouping(QQuickWindow *window, const QString &title)
{
    // The toolbar folds its controls into "…" as the board area narrows
    // (and lays itself out again a frame after the window changed).
    bool opened = false;
    for (int attempt = 0; attempt < 3 && !opened; ++attempt) {
        QQuickItem *button = nullptr;
        QTRY_VERIFY((button = shownItem(window, QStringLiteral("groupButton")))
                    || (button = shownItem(window, QStringLiteral("toolbarOverflowButton"))));
        QVERIFY(standsStill(button));
        click(button);
        if (button->objectName() == QLatin1String("groupButton")) {
            opened = true;
            break;
        }
        QQuickItem *groupItem = nullptr;
        if (QTest::qWaitFor([&] { return (groupItem = shownItem(window, QStringLiteral("overflowGroupItem"))); }, 1000)
            && standsStill(groupItem)) {
            click(groupItem);
            opened = true;
        } else {
            window->requestActivate();
            QTRY_VERIFY(window->isActive());
            QTest::keyClick(window, Qt::Key_Escape);
            QTRY_VERIFY(!shownItem(window, QStringLiteral("toolbarOverflowMenu")));
        }
    }
    QVERIFY(opened);
    QVERIFY2(clickEntry(window, title, "QQuickMenuItem"), qPrintable(title));
    QTRY_VERIFY(!shownItem(window, QStringLiteral("groupMenu")));
}

void showSidebar(QQuickWindow *window)
{
    if (shownItem(window, QStringLiteral("sidebarView")))
        return;
    click(shownItem(window, QStringLiteral("sidebarToggle")));
    QTRY_VERIFY(shownItem(window, QStringLiteral("sidebarView")));
}

// Project › `project` in the sidebar, and its board shown.
void chooseProject(QQuickWindow *window, const BoardViewModel *board, const Project &project)
{
    showSidebar(window);
    QQuickItem *picker = nullptr;
    QTRY_VERIFY((picker = shownItem(window, QStringLiteral("projectPicker"))));
    click(picker);
    QVERIFY2(clickEntry(window, project.entry, "QQuickAbstractButton"), qPrintable(project.entry));
    QTRY_VERIFY_WITH_TIMEOUT(boardShows(board, project.boardId), loadTimeoutMs);
}

// The drawn rows of the board match its models: waits a while for the
// frame after a change, then says what differs.
#define VERIFY_DRAWN_ROWS(window, board, context)                                                              \
    do {                                                                                                       \
        QString drawnProblem_;                                                                                 \
        QTRY_VERIFY2_WITH_TIMEOUT((drawnProblem_ = DrawnBoard::mismatch((window), (board))).isEmpty(),         \
                                  qPrintable(drawnProblem_ + QStringLiteral(" (") + (context) + QLatin1Char(')')), \
                                  5000);                                                                       \
    } while (false)

// The card and lane-header delegates a column's list places in view.
QList<QQuickItem *> placedRows(QQuickItem *list)
{
    QMap<int, QQuickItem *> placed;
    QList<QQuickItem *> others;
    DrawnBoard::delegatesInView(list, "rowType", placed, others);
    return placed.values();
}

// The columns the board places, with their row lists, whose lists show
// (populated, with rows) and reach into the window.
QList<QQuickItem *> columnListsInView(QQuickWindow *window)
{
    QList<QQuickItem *> lists;
    QQuickItem *columns = shownItem(window, QStringLiteral("columnsList"));
    if (!columns)
        return lists;
    QMap<int, QQuickItem *> placed;
    QList<QQuickItem *> others;
    DrawnBoard::delegatesInView(columns, "cards", placed, others);
    const QRectF shown(0, 0, window->width(), window->height());
    for (QQuickItem *column : std::as_const(placed)) {
        QQuickItem *list = DrawnBoard::named(column, QStringLiteral("columnRows"));
        if (list && list->isVisible() && DrawnBoard::sceneRect(list).intersects(shown))
            lists.append(list);
    }
    return lists;
}

// A row of `kind` ("card" or "header") drawn whole in the window.
QQuickItem *someRow(QQuickWindow *window, QRandomGenerator &rng, const QString &kind, QQuickItem **listOut = nullptr)
{
    const QRectF shown(0, 0, window->width(), window->height());
    QList<QPair<QQuickItem *, QQuickItem *>> found;
    for (QQuickItem *list : columnListsInView(window)) {
        for (QQuickItem *row : placedRows(list)) {
            const QRectF place = DrawnBoard::sceneRect(row);
            if (row->property("rowType").toString() == kind && shown.contains(place)
                && DrawnBoard::sceneRect(list).contains(place))
                found.append(qMakePair(row, list));
        }
    }
    if (found.isEmpty())
        return nullptr;
    const auto &pick = found.at(rng.bounded(int(found.size())));
    if (listOut)
        *listOut = pick.second;
    return pick.first;
}

// Presses on `from`, moves in small steps to `to` and lets go, as a hand drags.
void dragAcross(QQuickWindow *window, QPointF from, QPointF to)
{
    // Away from the last click: a press soon after it at the same place
    // would count as a double click.
    QTest::mouseMove(window, from.toPoint(), 600);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from.toPoint());
    for (int i = 1; i <= 12; ++i)
        QTest::mouseMove(window, (from + (to - from) * (i / 12.0)).toPoint(), 15);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to.toPoint(), 15);
}

// The board's random walk: each step one action of the user, chosen by a
// seeded generator, every kind once in each round.
class Walk
{
public:
    Walk(SignedInApp &signedIn, quint32 seed) : m_signedIn(signedIn), m_rng(seed)
    {
        m_window = signedIn.app->mainWindow();
        m_board = signedIn.app->appState()->mainViewModel()->board();
    }

    QStringList history;

    // Runs one step; false once a step has failed (QTest says why).
    void step()
    {
        if (m_bag.isEmpty()) {
            for (int kind = 0; kind < KindCount; ++kind)
                m_bag.append(Kind(kind));
            std::shuffle(m_bag.begin(), m_bag.end(), std::mt19937(m_rng.generate()));
        }
        const Kind kind = m_bag.takeFirst();
        switch (kind) {
        case SwitchProject: switchProject(); break;
        case ChooseBoardAgain: chooseBoardAgain(); break;
        case Group: group(); break;
        case Search: search(); break;
        case HideFilters: hideFilters(); break;
        case CardField: toggleCardField(); break;
        case Create: create(); break;
        case Drag: drag(); break;
        case Refresh: refresh(); break;
        case Panel: panel(); break;
        case Resize: resize(); break;
        case Fold: fold(); break;
        case Scroll: scroll(); break;
        case KindCount: break;
        }
        // A refused move says so in an alert: "OK" closes it before the next step.
        if (m_board->hasMoveError()) {
            QQuickItem *ok = nullptr;
            QTRY_VERIFY((ok = visibleItemWithText(m_window->contentItem(), QStringLiteral("OK"), "QQuickAbstractButton")));
            QVERIFY(standsStill(ok));
            click(ok);
            QTRY_VERIFY(!m_board->hasMoveError());
        }
    }

private:
    enum Kind {
        SwitchProject,
        ChooseBoardAgain,
        Group,
        Search,
        HideFilters,
        CardField,
        Create,
        Drag,
        Refresh,
        Panel,
        Resize,
        Fold,
        Scroll,
        KindCount
    };

    void note(const QString &what) { history.append(what); }

    // Keys go to the main window once it is the active one again (the
    // settings window or the create sheet may have been).
    void activate()
    {
        m_window->requestActivate();
        QTRY_VERIFY(m_window->isActive());
    }

    const Project &currentProject() const
    {
        return projectOf(m_signedIn.app->settings()->selectedProjectKey().value_or(QString()));
    }

    void switchProject()
    {
        const Project &next = currentProject().key == harbor.key ? orbit : harbor;
        note(QStringLiteral("project %1").arg(next.key));
        chooseProject(m_window, m_board, next);
    }

    void chooseBoardAgain()
    {
        const Project &project = currentProject();
        note(QStringLiteral("board unchosen and %1 chosen again").arg(project.boardName));
        showSidebar(m_window);
        QQuickItem *picker = nullptr;
        QTRY_VERIFY((picker = shownItem(m_window, QStringLiteral("boardPicker"))));
        click(picker);
        QVERIFY(clickEntry(m_window, QStringLiteral("Select a board..."), "QQuickAbstractButton"));
        QTRY_VERIFY(shownItem(m_window, QStringLiteral("noBoardState")));
        click(picker);
        QVERIFY(clickEntry(m_window, project.boardName, "QQuickAbstractButton"));
        QTRY_VERIFY_WITH_TIMEOUT(boardShows(m_board, project.boardId), loadTimeoutMs);
    }

    void group()
    {
        static const QStringList titles{QStringLiteral("No Group"), QStringLiteral("By Epic"),
                                        QStringLiteral("By Assignee"), QStringLiteral("By Parent")};
        const QString title = titles.at(m_rng.bounded(int(titles.size())));
        note(QStringLiteral("Group › %1").arg(title));
        chooseGrouping(m_window, title);
    }

    void search()
    {
        static const QStringList words{QStringLiteral("sync"), QStringLiteral("crash"), QStringLiteral("docs"),
                                       QStringLiteral("1"), QStringLiteral("zzz"), QString(), QString()};
        const QString word = words.at(m_rng.bounded(int(words.size())));
        note(QStringLiteral("search \"%1\"").arg(word));
        activate();
        QQuickItem *field = shownItem(m_window, QStringLiteral("searchField"));
        QVERIFY(field);
        click(field);
        QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(m_window, Qt::Key_Backspace);
        typeText(m_window, word);
        QTRY_COMPARE(m_board->searchText(), word);
    }

    // The settings window on one of its tabs (opened once, kept open).
    QQuickWindow *settingsTab(int index)
    {
        QQuickWindow *settings = visibleWindowTitled(QStringLiteral("Settings"));
        if (!settings) {
            QQuickItem *gear = nullptr;
            if (!QTest::qWaitFor([&] {
                    return (gear = shownItem(m_window, QStringLiteral("settingsButton")))
                        || (gear = shownItem(m_window, QStringLiteral("toolbarOverflowButton")));
                })
                || !standsStill(gear))
                return nullptr;
            click(gear);
            if (gear->objectName() != QLatin1String("settingsButton")) {
                QQuickItem *item = nullptr;
                if (!QTest::qWaitFor([&] { return (item = shownItem(m_window, QStringLiteral("overflowSettingsItem"))); })
                    || !standsStill(item))
                    return nullptr;
                click(item);
            }
            if (!QTest::qWaitFor([&] { return (settings = visibleWindowTitled(QStringLiteral("Settings"))); })
                || !QTest::qWaitForWindowExposed(settings))
                return nullptr;
        }
        QQuickItem *tab = nullptr;
        if (!QTest::qWaitFor([&] { return (tab = visibleItem(settings->contentItem(), QStringLiteral("tab_%1").arg(index))); }))
            return nullptr;
        click(tab);
        QQuickItem *bar = visibleItem(settings->contentItem(), QStringLiteral("settingsTabBar"));
        if (!QTest::qWaitFor([&] { return bar->property("currentIndex").toInt() == index; }))
            return nullptr;
        return settings;
    }

    // A switch of the settings window whose name starts with `prefix`.
    QQuickItem *someSwitch(QQuickWindow *settings, const QString &prefix)
    {
        QList<QQuickItem *> found;
        QTest::qWaitFor([&] {
            for (QObject *object : allObjects(settings->contentItem())) {
                auto *item = qobject_cast<QQuickItem *>(object);
                if (item && item->objectName().startsWith(prefix) && item->isVisible() && item->width() > 0)
                    found.append(item);
            }
            return !found.isEmpty();
        });
        return found.isEmpty() ? nullptr : found.at(m_rng.bounded(int(found.size())));
    }

    void flip(QQuickItem *control)
    {
        // A row holds its switch; a switch is the control itself.
        QQuickItem *toggle = control->inherits("QQuickAbstractButton")
            ? control
            : qobject_cast<QQuickItem *>(findByName(control, QStringLiteral("switch")));
        QVERIFY(toggle);
        scrollIntoView(toggle);
        QVERIFY(standsStill(toggle));
        const bool before = toggle->property("checked").toBool();
        click(toggle);
        QTRY_VERIFY(toggle->property("checked").toBool() != before);
    }

    void hideFilters()
    {
        QQuickWindow *settings = settingsTab(2);
        QVERIFY(settings);
        // Issue types mostly; now and then a status (a whole column).
        const bool status = m_rng.bounded(3) == 0;
        QQuickItem *control = someSwitch(settings, status ? QStringLiteral("statusSwitch_") : QStringLiteral("issueTypeSwitch_"));
        QVERIFY(control);
        note(QStringLiteral("Filters: %1 flipped").arg(control->objectName()));
        flip(control);
    }

    void toggleCardField()
    {
        QQuickWindow *settings = settingsTab(1);
        QVERIFY(settings);
        QQuickItem *row = someSwitch(settings, QStringLiteral("standard_"));
        QVERIFY(row);
        note(QStringLiteral("Card Appearance: %1 flipped").arg(row->objectName()));
        flip(row);
    }

    void create()
    {
        const QString summary = QStringLiteral("Walked %1").arg(++m_created);
        note(QStringLiteral("new issue \"%1\"").arg(summary));
        activate();
        QQuickWindow *sheet = nullptr;
        openCreateSheet(m_window, summary, &sheet);
        if (QTest::currentTestFailed())
            return;
        const QPointer<QQuickWindow> closing(sheet);
        QQuickItem *button = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((button = visibleItem(sheet->contentItem(), QStringLiteral("createButton")))
                                     && button->isEnabled(),
                                 loadTimeoutMs);
        // The reporter is the signed-in user once that user has been read.
        MainViewModel *hub = m_signedIn.app->appState()->mainViewModel();
        QTRY_VERIFY_WITH_TIMEOUT(hub->createIssue() && hub->createIssue()->form().userValue(QStringLiteral("reporter")),
                                 loadTimeoutMs);
        click(button);
        // The sheet goes once the issue is created.
        QTRY_VERIFY_WITH_TIMEOUT(!closing || !closing->isVisible(), loadTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!m_board->isLoading(), loadTimeoutMs);
    }

    void drag()
    {
        QQuickItem *list = nullptr;
        QQuickItem *card = someRow(m_window, m_rng, QStringLiteral("card"), &list);
        if (!card) {
            note(QStringLiteral("drag: no card in view"));
            return;
        }
        QVERIFY(standsStill(card));
        const QPointF from = card->mapToScene(QPointF(card->width() / 2, 20));
        QPointF to;
        const QList<QQuickItem *> lists = columnListsInView(m_window);
        QQuickItem *target = lists.at(m_rng.bounded(int(lists.size())));
        QQuickItem *onto = target == list ? someRow(m_window, m_rng, QStringLiteral("card")) : nullptr;
        if (onto && onto != card && onto->parentItem() == card->parentItem()) {
            to = onto->mapToScene(QPointF(onto->width() / 2, m_rng.bounded(2) ? 8 : onto->height() - 8));
            note(QStringLiteral("drag %1 onto %2").arg(DrawnBoard::shownRow(card), DrawnBoard::shownRow(onto)));
        } else {
            const QRectF place = DrawnBoard::sceneRect(target) & QRectF(0, 0, m_window->width(), m_window->height());
            to = QPointF(place.center().x(), place.bottom() - 20);
            note(QStringLiteral("drag %1 to the foot of a column").arg(DrawnBoard::shownRow(card)));
        }
        dragAcross(m_window, from, to);
        QTRY_VERIFY_WITH_TIMEOUT(m_board->draggingIssueKey().isEmpty() && !m_board->hasChangesUnderWay()
                                     && !m_board->isLoading(),
                                 loadTimeoutMs);
    }

    void refresh()
    {
        note(QStringLiteral("Ctrl+R"));
        const QDateTime before = m_board->lastRefreshTime();
        activate();
        QTest::keyClick(m_window, Qt::Key_R, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(m_board->lastRefreshTime() > before && !m_board->isLoading(), loadTimeoutMs);
    }

    void panel()
    {
        MainViewModel *hub = m_signedIn.app->appState()->mainViewModel();
        if (QQuickItem *open = shownItem(m_window, QStringLiteral("detailPanelSlot"))) {
            note(QStringLiteral("panel closed"));
            click(visibleItem(open, QStringLiteral("closeButton")));
            QTRY_VERIFY(!shownItem(m_window, QStringLiteral("detailPanelSlot")));
            return;
        }
        QQuickItem *card = someRow(m_window, m_rng, QStringLiteral("card"));
        if (!card) {
            note(QStringLiteral("panel: no card in view"));
            return;
        }
        const QString key = card->property("card").value<BoardCard>().key;
        note(QStringLiteral("panel opened on %1").arg(key));
        QVERIFY(standsStill(card));
        QTest::mouseMove(m_window, DrawnBoard::sceneRect(card).center().toPoint(), 600);
        click(card);
        QTRY_VERIFY_WITH_TIMEOUT(hub->detail()->issueKey() == key && !hub->detail()->isLoadingIssue(), loadTimeoutMs);
        QTRY_VERIFY(shownItem(m_window, QStringLiteral("detailPanelSlot")));
    }

    void resize()
    {
        const QSize size(1000 + int(m_rng.bounded(900)), 640 + int(m_rng.bounded(360)));
        note(QStringLiteral("window %1 × %2").arg(size.width()).arg(size.height()));
        m_window->resize(size);
        QTRY_COMPARE(m_window->size(), size);
    }

    void fold()
    {
        QQuickItem *header = someRow(m_window, m_rng, QStringLiteral("header"));
        if (!header) {
            note(QStringLiteral("fold: no lane header in view"));
            return;
        }
        const QString lane = header->property("laneId").toString();
        note(QStringLiteral("%1 folded or unfolded").arg(DrawnBoard::shownRow(header)));
        const bool before = m_board->collapsedSwimlaneIds().contains(lane);
        QVERIFY(standsStill(header));
        QTest::mouseMove(m_window, DrawnBoard::sceneRect(header).center().toPoint(), 600);
        click(header);
        QTRY_VERIFY(m_board->collapsedSwimlaneIds().contains(lane) != before);
    }

    void scroll()
    {
        const QList<QQuickItem *> lists = columnListsInView(m_window);
        if (lists.isEmpty()) {
            note(QStringLiteral("scroll: no column in view"));
            return;
        }
        if (m_rng.bounded(3) == 0) {
            QQuickItem *columns = shownItem(m_window, QStringLiteral("columnsList"));
            const int notches = m_rng.bounded(2) ? 3 : -3;
            note(QStringLiteral("board scrolled sideways %1").arg(notches));
            const QPointF at = DrawnBoard::sceneRect(columns).center();
            for (int i = 0; i < std::abs(notches); ++i)
                sendWheel(m_window, at, QPoint(0, notches > 0 ? -120 : 120), Qt::ShiftModifier);
            QVERIFY(standsStill(columns->property("contentItem").value<QQuickItem *>()));
            return;
        }
        QQuickItem *list = lists.at(m_rng.bounded(int(lists.size())));
        const int notches = m_rng.bounded(2) ? 4 : -4;
        note(QStringLiteral("column scrolled %1").arg(notches));
        const QRectF place = DrawnBoard::sceneRect(list) & QRectF(0, 0, m_window->width(), m_window->height());
        for (int i = 0; i < std::abs(notches); ++i)
            sendWheel(m_window, place.center(), QPoint(0, notches > 0 ? -120 : 120));
        QTRY_VERIFY(!list->property("moving").toBool());
    }

    SignedInApp &m_signedIn;
    QRandomGenerator m_rng;
    QQuickWindow *m_window = nullptr;
    BoardViewModel *m_board = nullptr;
    QList<Kind> m_bag;
    int m_created = 0;
};

} // namespace boardrows

using namespace boardrows;

class BoardRowsInWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void lanesOfOneProjectThenAnotherProjectsBoard_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("Orbit, then Harbor") << orbit.key << harbor.key;
        QTest::newRow("Harbor, then Orbit") << harbor.key << orbit.key;
    }
    // Group › By Assignee on one project's board, Project › the other
    // project, Group › No Group: each column draws its own board's cards,
    // no lane header and no card of the board before.
    void lanesOfOneProjectThenAnotherProjectsBoard()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.start({{QString::fromLatin1(AppPreferenceSchema::selectedProjectKey.key), from}}));
        QQuickWindow *window = signedIn.app->mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Wide enough for every column of both boards beside the sidebar.
        window->resize(2200, 900);
        BoardViewModel *board = signedIn.app->appState()->mainViewModel()->board();
        QTRY_VERIFY_WITH_TIMEOUT(boardShows(board, projectOf(from).boardId), loadTimeoutMs);
        VERIFY_DRAWN_ROWS(window, board, "the first board");

        chooseGrouping(window, QStringLiteral("By Assignee"));
        QTRY_COMPARE(board->swimlaneStrategy(), SwimlaneStrategy::Assignee);
        VERIFY_DRAWN_ROWS(window, board, "by assignee");

        chooseProject(window, board, projectOf(to));
        VERIFY_DRAWN_ROWS(window, board, "the other project's board by assignee");

        chooseGrouping(window, QStringLiteral("No Group"));
        QTRY_COMPARE(board->swimlaneStrategy(), SwimlaneStrategy::None);
        VERIFY_DRAWN_ROWS(window, board, "the other project's board, no group");
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }

    // Random steps over the board's actions; after each, every column in
    // view draws exactly its model's rows.
    void aRandomWalkDrawsExactlyTheModelsRows()
    {
        const quint32 seed = qEnvironmentVariableIsSet("TAVOLIN_BOARD_WALK_SEED")
            ? quint32(qEnvironmentVariableIntValue("TAVOLIN_BOARD_WALK_SEED"))
            : 20261;
        const int steps = qEnvironmentVariableIsSet("TAVOLIN_BOARD_WALK_STEPS")
            ? qEnvironmentVariableIntValue("TAVOLIN_BOARD_WALK_STEPS")
            : 26;
        QmlWarningRecorder qml;
        SignedInApp signedIn;
        QVERIFY(signedIn.start({{QString::fromLatin1(AppPreferenceSchema::selectedProjectKey.key), orbit.key}}));
        QQuickWindow *window = signedIn.app->mainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->resize(1800, 900);
        BoardViewModel *board = signedIn.app->appState()->mainViewModel()->board();
        QTRY_VERIFY_WITH_TIMEOUT(boardShows(board, orbit.boardId), loadTimeoutMs);

        Walk walk(signedIn, seed);
        // A failure names the seed and the steps that led to it.
        const auto context = [&] {
            return QStringLiteral("seed %1, step %2: %3").arg(seed).arg(walk.history.size())
                .arg(walk.history.isEmpty() ? QStringLiteral("the start") : walk.history.constLast());
        };
        const auto tell = qScopeGuard([&] {
            if (QTest::currentTestFailed()) {
                qWarning("The board's walk, seed %u (TAVOLIN_BOARD_WALK_SEED=%u TAVOLIN_BOARD_WALK_STEPS=%d):", seed,
                         seed, steps);
                for (qsizetype i = 0; i < walk.history.size(); ++i)
                    qWarning("  %lld. %s", qint64(i + 1), qPrintable(walk.history.at(i)));
            }
        });
        VERIFY_DRAWN_ROWS(window, board, context());
        for (int i = 0; i < steps; ++i) {
            walk.step();
            if (QTest::currentTestFailed())
                return;
            VERIFY_DRAWN_ROWS(window, board, context());
        }
        QML_VERIFY_NO_RECORDED_WARNINGS(qml);
    }
};

TAVOLIN_WEBENGINE_TEST_MAIN(BoardRowsInWindowTest)
#include "tst_BoardRowsInWindow.moc"
