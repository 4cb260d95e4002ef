// The board view on a large board, rendered under the offscreen platform:
// 5,000 issues in 8 columns, 2,000 of them in the first column. Prints the
// time from the columns being set to the first frame that shows cards, and
// the frame times (layout, delegates and rendering of one frame) while the
// 2,000-card column scrolls and while a card is dragged across it. Target:
// every frame under 16 ms.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_board_view
//
// With --first-frame it stops after the first frame and prints what that
// frame took: the steps of the frame, the main thread's page faults, the
// items built, and the span on the monotonic clock for a profiler that
// records with that clock:
//
//   perf record -k CLOCK_MONOTONIC --call-graph dwarf bench_board_view --first-frame
//   perf report --time <start>,<end>
#include "BenchBoardFakes.h"
#include "board/BoardViewModel.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTextStream>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <ctime>
#include <sys/resource.h>

Q_IMPORT_QML_PLUGIN(TavolinPlugin)

namespace {

constexpr int issueCount = 5000;
constexpr int columnCount = 8;
constexpr int longColumnCount = 2000;

JiraIssue makeIssue(int n)
{
    JiraIssue issue;
    issue.setId(QString::number(10000 + n));
    issue.setKey(QStringLiteral("PROJ-%1").arg(n));
    JiraIssueFields &fields = issue.mutableFields();
    fields.summary = QStringLiteral("Fix the layout of the report export when the token refresh fails (%1)").arg(n);
    const int column = n < longColumnCount ? 0 : 1 + n % (columnCount - 1);
    JiraStatus status;
    status.id = QString::number(column + 1);
    status.name = QStringLiteral("Status %1").arg(status.id);
    fields.status = status;
    JiraIssueType type;
    type.id = QString::number(n % 4);
    type.name = QStringList{"Story", "Bug", "Task", "Sub-task"}.at(n % 4);
    fields.issuetype = type;
    JiraPriority priority;
    priority.name = QStringList{"High", "Medium", "Low"}.at(n % 3);
    fields.priority = priority;
    if (n % 5 != 0) {
        JiraUser user;
        user.accountId = QStringLiteral("user-%1").arg(n % 20);
        user.displayName = QStringLiteral("User %1").arg(n % 20);
        fields.assignee = user;
    }
    if (n % 2 == 0)
        fields.labels = QStringList{"frontend", "urgent"};
    if (n % 3 != 0) {
        EpicLink epic;
        epic.key = QStringLiteral("EPIC-%1").arg(n % 30);
        epic.name = QStringLiteral("Epic %1").arg(n % 30);
        fields.epic = epic;
    }
    fields.duedate = QStringLiteral("2026-12-%1").arg(n % 28 + 1, 2, 10, QLatin1Char('0'));
    return issue;
}

struct Stats
{
    double median = 0, p95 = 0, p99 = 0, max = 0;
    int over16 = 0, count = 0;
};

Stats stats(QList<double> values)
{
    Stats s;
    if (values.isEmpty())
        return s;
    std::sort(values.begin(), values.end());
    s.count = int(values.size());
    s.median = values.at(values.size() / 2);
    s.p95 = values.at(std::min<qsizetype>(values.size() - 1, qsizetype(values.size() * 0.95)));
    s.p99 = values.at(std::min<qsizetype>(values.size() - 1, qsizetype(values.size() * 0.99)));
    s.max = values.last();
    s.over16 = int(std::count_if(values.cbegin(), values.cend(), [](double v) { return v >= 16.0; }));
    return s;
}

QString describe(const Stats &s)
{
    return QStringLiteral("%1 frames, median %2 ms, p95 %3 ms, max %4 ms, %5 at 16 ms or more")
        .arg(s.count)
        .arg(s.median, 0, 'f', 2)
        .arg(s.p95, 0, 'f', 2)
        .arg(s.max, 0, 'f', 2)
        .arg(s.over16);
}

// Waits for the next frame of the window; returns the time it took.
double renderFrame(QQuickWindow &window, QElapsedTimer &timer)
{
    bool swapped = false;
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { swapped = true; });
    window.update();
    while (!swapped)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QObject::disconnect(connection);
    return timer.nsecsElapsed() / 1e6;
}

// CPU time of this thread: on a shared machine it leaves out the time the
// thread waited for a core (the offscreen platform renders on this thread).
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

timespec monotonicNow()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t;
}

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// Items under `item`, and how many of them are cards.
void countItems(QQuickItem *item, int &items, int &cards)
{
    ++items;
    if (item->objectName().startsWith(QLatin1String("card-")))
        ++cards;
    for (QQuickItem *child : item->childItems())
        countItems(child, items, cards);
}

QQuickItem *findNamed(QQuickItem *item, const QString &name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findNamed(child, name))
            return found;
    }
    return nullptr;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);

    FakeBoardService boardService;
    FakeIssueService issueService;
    holdBenchChanges(issueService);
    BenchPreferences preferences;
    for (CardField field : {CardField::Labels, CardField::Epic, CardField::DueDate})
        preferences.cardShown[qsizetype(field)] = true;
    QList<JiraIssue> issues;
    for (int n = 0; n < issueCount; ++n)
        issues.append(makeIssue(n));
    scriptBenchBoard(boardService, columnCount, issues);

    BoardViewModel viewModel(&boardService, &issueService, &preferences);

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Tavolin/board/qml/KanbanBoardView.qml")));
    std::unique_ptr<QObject> object(
        component.createWithInitialProperties({{QStringLiteral("board"), QVariant::fromValue(&viewModel)}}));
    auto *board = qobject_cast<QQuickItem *>(object.get());
    if (!board) {
        out << component.errorString() << "\n";
        return 1;
    }
    QQuickWindow window;
    window.resize(1600, 1000);
    board->setParentItem(window.contentItem());
    board->setSize(QSizeF(1600, 1000));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        out << "the window was not shown\n";
        return 1;
    }

    // Columns set → first frame with cards.
    const bool firstFrameOnly = app.arguments().contains(QStringLiteral("--first-frame"));
    QElapsedTimer timer;
    QStringList steps;
    if (firstFrameOnly) {
        const auto step = [&](const char *what) {
            return [&steps, &timer, what] {
                steps.append(QStringLiteral("%1 ms, %2 page faults: %3")
                                 .arg(timer.nsecsElapsed() / 1e6, 6, 'f', 1)
                                 .arg(minorFaults(), 7)
                                 .arg(QLatin1String(what)));
            };
        };
        QObject::connect(&window, &QQuickWindow::afterAnimating, step("polished (delegates built)"));
        QObject::connect(&window, &QQuickWindow::afterSynchronizing, step("scene graph synchronised"));
        QObject::connect(&window, &QQuickWindow::afterRendering, step("rendered"));
    }
    const timespec monotonicStart = monotonicNow();
    const long faultsBefore = minorFaults();
    steps.append(QStringLiteral("%1 ms, %2 page faults: start").arg(0.0, 6, 'f', 1).arg(faultsBefore, 7));
    const double cpuBefore = threadCpuMs();
    timer.start();
    auto load = viewModel.loadBoard(1); // the fake answers at once
    const double columnsMs = timer.nsecsElapsed() / 1e6;
    steps.append(QStringLiteral("%1 ms, %2 page faults: columns set").arg(columnsMs, 6, 'f', 1).arg(minorFaults(), 7));
    double firstFrameMs = 0; // from before the load, like columnsMs
    for (;;) {
        firstFrameMs = renderFrame(window, timer);
        if (findNamed(board, QStringLiteral("card-PROJ-0")))
            break;
    }
    const double firstFrameCpuMs = threadCpuMs() - cpuBefore;
    if (firstFrameOnly) {
        const long faults = minorFaults() - faultsBefore;
        const auto seconds = [](const timespec &t) { return QString::number(t.tv_sec + t.tv_nsec / 1e9, 'f', 6); };
        int items = 0;
        int cards = 0;
        countItems(window.contentItem(), items, cards);
        out << "first frame: " << QString::number(firstFrameMs, 'f', 1) << " ms, CPU "
            << QString::number(firstFrameCpuMs, 'f', 1) << " ms, " << faults << " page faults, " << items
            << " items, " << cards << " cards; monotonic " << seconds(monotonicStart) << ","
            << seconds(monotonicNow()) << "\n";
        for (const QString &line : std::as_const(steps))
            out << "  " << line << "\n";
        return 0;
    }

    QQuickItem *rows = findNamed(board, QStringLiteral("columnRows"));
    QList<double> scrollFrames;
    for (int i = 0; i < 600 && rows; ++i) {
        rows->setProperty("contentY", rows->property("contentY").toDouble() + 37);
        timer.restart();
        scrollFrames.append(renderFrame(window, timer));
    }
    rows->setProperty("contentY", 0);
    QElapsedTimer unused;
    unused.start();
    renderFrame(window, unused);

    // A card of column 2 dragged down over the long column and back up to
    // its top edge, where the column scrolls by itself.
    QList<double> dragFrames;
    QQuickItem *card = findNamed(board, QStringLiteral("card-PROJ-2002"));
    QQuickItem *longColumn = rows;
    if (card && longColumn) {
        const QPoint start = card->mapToScene(QPointF(card->width() / 2, card->height() / 2)).toPoint();
        const QPointF columnTop = longColumn->mapToScene(QPointF(longColumn->width() / 2, 0));
        QTest::mousePress(&window, Qt::LeftButton, {}, start);
        QList<QPoint> path;
        for (int i = 1; i <= 40; ++i)
            path.append(start + (QPoint(int(columnTop.x()), start.y()) - start) * i / 40);
        for (int i = 0; i < 300; ++i)
            path.append(QPoint(int(columnTop.x()), int(columnTop.y()) + 40 + (i * 3) % (int(longColumn->height()) - 80)));
        for (int i = 0; i < 200; ++i)
            path.append(QPoint(int(columnTop.x()), int(columnTop.y()) + 10)); // autoscroll at the edge
        for (const QPoint &p : path) {
            timer.restart();
            QTest::mouseMove(&window, p);
            dragFrames.append(renderFrame(window, timer));
        }
        QTest::mouseRelease(&window, Qt::LeftButton, {}, path.last());
    }

    out << "board view: " << issueCount << " issues in " << columnCount << " columns (" << longColumnCount
        << " in the first), 1600x1000, " << window.rendererInterface()->graphicsApi() << " graphics API\n";
    out << "columns set: " << QString::number(columnsMs, 'f', 1) << " ms; to first frame with cards: "
        << QString::number(firstFrameMs, 'f', 1) << " ms\n";
    out << "  (of which CPU time of the main thread: " << QString::number(firstFrameCpuMs, 'f', 1) << " ms)\n";
    out << "scrolling the 2,000-card column: " << describe(stats(scrollFrames)) << "\n";
    out << "dragging a card across it: " << describe(stats(dragFrames)) << "\n";
    out << "  (p99 of the drag frames: " << QString::number(stats(dragFrames).p99, 'f', 2) << " ms)\n";
    return 0;
}
