// Opening the rich-text editor: the time from the request to open (the
// editor view being made, as the description's pencil makes it) to the page
// reporting that it has drawn the document, for a description of a few
// dozen blocks (headings, lists, a table, marks, code).
//
//   warm                 the editor opens on the page the pool keeps loaded
//                        (opened and closed N times in one process);
//   first after start    the first editor of a fresh process, once the page
//                        made ahead is loaded (one open per process, N
//                        processes);
//   without the pool     each editor loads a page of its own (as before the
//                        pool), first of its process and later ones.
//
// Then the description's read view as the detail panel shows it (400 wide),
// for a long design document (200 paragraphs and 5 tables of 41 rows × 10
// columns) against the same text without tables, each in a fresh process:
// the time from the view being asked for (as a click on the card makes the
// panel ask for it) to its first frame, to the frame after it has made every
// block, the longest the event loop went unanswered meanwhile, the peak RSS,
// and the RSS once the view has gone and the process gave its free memory
// back (as the app does after the panel closes). The ratios of tables to
// plain follow on a line of their own that begins "tables ÷ plain:".
//
// How to run it (an optimised build without sanitizers, from the repository root):
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVOLIN_BUILD_TESTS=OFF -DTAVOLIN_BUILD_BENCH=ON && cmake --build build-bench --target bench_editor_open && QT_QPA_PLATFORM=offscreen build-bench/bench/bench_editor_open
// An optional argument sets N (default 9; the read view takes at most 5);
// "--read-only" measures only the read view.

#include "JiraSite.h"
#include "core/HeapTuning.h"
#include "model/ADFDocument.h"
#include "model/JsonCodec.h"
#include "richtext/ADFDocumentBinding.h"
#include "richtext/ADFRenderDocument.h"
#include "richtext/EditorPagePool.h"
#include "richtext/TipTapCoordinator.h"
#include "richtext/WebEngineSetup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <memory>

Q_IMPORT_QML_PLUGIN(TavolinPlugin)

namespace {

QJsonObject text(const QString &value, const QJsonArray &marks = {})
{
    QJsonObject node{{"type", "text"}, {"text", value}};
    if (!marks.isEmpty())
        node.insert("marks", marks);
    return node;
}

QJsonObject block(const QString &type, const QJsonArray &content, const QJsonObject &attrs = {})
{
    QJsonObject node{{"type", type}, {"content", content}};
    if (!attrs.isEmpty())
        node.insert("attrs", attrs);
    return node;
}

// A long description: 8 sections of a heading, two paragraphs with marks, a
// bullet list and a code block, then a 4 x 6 table.
ADFDocument description()
{
    QJsonArray content;
    const QJsonArray strong{QJsonObject{{"type", "strong"}}};
    const QJsonArray code{QJsonObject{{"type", "code"}}};
    for (int section = 1; section <= 8; ++section) {
        content.append(block("heading", {text(QStringLiteral("Section %1").arg(section))}, {{"level", 2}}));
        for (int p = 0; p < 2; ++p)
            content.append(block("paragraph", {text(QStringLiteral("When the sync queue drains after a reconnect, ")),
                                               text(QStringLiteral("pending edits"), strong),
                                               text(QStringLiteral(" are replayed in order; see ")),
                                               text(QStringLiteral("SyncQueue::drain()"), code),
                                               text(QStringLiteral(" for the retry rules and the backoff."))}));
        QJsonArray items;
        for (int i = 1; i <= 3; ++i)
            items.append(block("listItem", {block("paragraph", {text(QStringLiteral("Step %1 of the check").arg(i))})}));
        content.append(block("bulletList", items));
        content.append(block("codeBlock", {text(QStringLiteral("queue.drain(retries: 3)\nqueue.flush()"))}, {{"language", "swift"}}));
    }
    QJsonArray rows;
    for (int r = 0; r < 4; ++r) {
        QJsonArray cells;
        for (int c = 0; c < 6; ++c)
            cells.append(block(r == 0 ? "tableHeader" : "tableCell",
                               {block("paragraph", {text(QStringLiteral("r%1c%2").arg(r).arg(c))})}));
        rows.append(block("tableRow", cells));
    }
    content.append(block("table", rows));
    const QJsonObject doc{{"type", "doc"}, {"version", 1}, {"content", content}};
    return decodeJson<ADFDocument>(QJsonDocument(doc).toJson(QJsonDocument::Compact));
}

struct Bench
{
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> host;
    EditorPagePool pool;
    ADFDocumentBinding binding;

    Bench()
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        window.resize(900, 700);
        window.show();
        QQmlComponent hostComponent(&engine);
        hostComponent.setData("import QtQuick\nItem { opacity: 0; enabled: false; z: -1; width: 480; height: 300 }", QUrl());
        host.reset(qobject_cast<QQuickItem *>(hostComponent.create()));
        host->setParentItem(window.contentItem());
        pool.setHost(host.get());
        pool.setActive(true);
        binding.setDocument(description());
    }

    // Makes the page ahead and waits until it is loaded and the app idle.
    bool warmUp()
    {
        pool.warmUp();
        if (!QTest::qWaitFor([&] { return pool.readyCount() > 0; }, 30000))
            return false;
        // Loaded is not idle: the web engine's processes go on with their
        // start-up work for a while and report no end of it. The pause keeps
        // that work out of the open that is timed next.
        QTest::qWait(500);
        return true;
    }

    // Opens an editor (with the pool or without) and returns the
    // milliseconds until the page reports the document drawn, or -1.
    double open(bool pooled, std::unique_ptr<QQuickItem> &view)
    {
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Tavolin/richtext/qml/TipTapEditorView.qml")));
        QVariantMap properties{{QStringLiteral("adfContent"), QVariant::fromValue(&binding)},
                               {QStringLiteral("isEditable"), true}};
        if (pooled)
            properties.insert(QStringLiteral("pagePool"), QVariant::fromValue(&pool));
        QElapsedTimer timer;
        timer.start();
        // As a Loader makes it: in its place in the window before it completes.
        view.reset(qobject_cast<QQuickItem *>(component.beginCreate(engine.rootContext())));
        if (!view)
            return -1;
        component.setInitialProperties(view.get(), properties);
        view->setParentItem(window.contentItem());
        view->setSize(QSizeF(480, 300));
        component.completeCreate();
        if (!QTest::qWaitFor([&] { return view->property("documentShown").toBool(); }, 30000))
            return -1;
        return double(timer.nsecsElapsed()) / 1e6;
    }

    // Closes the editor; its page, if pooled, is back and loaded again.
    void close(std::unique_ptr<QQuickItem> &view)
    {
        view.reset();
        (void)QTest::qWaitFor([&] { return pool.readyCount() > 0; }, 10000);
        // The closed view is deleted later and its page's renderer drops the
        // document in its own process; nothing reports either done. The pause
        // keeps them out of the next open's time.
        QTest::qWait(300);
    }
};

QString line(const QString &label, QList<double> values)
{
    if (values.isEmpty())
        return label + QStringLiteral(": no measurement");
    std::sort(values.begin(), values.end());
    const double median = values.size() % 2 ? values.at(values.size() / 2)
                                            : (values.at(values.size() / 2 - 1) + values.at(values.size() / 2)) / 2;
    return QStringLiteral("%1: median %2 ms (min %3 ms) over %4")
        .arg(label, QString::number(median, 'f', 0), QString::number(values.first(), 'f', 0))
        .arg(values.size());
}

// One open in a fresh process: `mode` "first" (the page made ahead) or
// "first-own" (a page of its own). Prints the milliseconds.
int runChild(const QString &mode)
{
    Bench bench;
    if (mode == QLatin1String("first") && !bench.warmUp())
        return 1;
    // No page made ahead to wait for: the same pause as warmUp's, so both
    // first opens start from a process whose start-up work has settled.
    if (mode == QLatin1String("first-own"))
        QTest::qWait(500);
    std::unique_ptr<QQuickItem> view;
    const double ms = bench.open(mode == QLatin1String("first"), view);
    QTextStream(stdout) << ms << Qt::endl;
    return ms < 0 ? 1 : 0;
}

QList<double> inFreshProcesses(const QString &mode, int runs)
{
    QList<double> values;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), mode});
        if (!child.waitForFinished(120000) || child.exitCode() != 0)
            continue;
        bool ok = false;
        const double ms = QString::fromUtf8(child.readAllStandardOutput()).trimmed().toDouble(&ok);
        if (ok)
            values.append(ms);
    }
    return values;
}

// The RSS figure of /proc/self/status named `key` ("VmRSS", "VmHWM"), in MB.
double statusMb(const QByteArray &key)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &row : file.readAll().split('\n')) {
        if (row.startsWith(key + ':'))
            return row.mid(key.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

struct ReadFigures
{
    double shownMs = -1;
    double filledMs = -1;
    double longestStallMs = -1;
    double peakMb = -1;
    double afterCloseMb = -1;
};

// One description opened in the read view in this process ("tables" or
// "plain"); prints the figures on one line.
int runReadChild(const QString &which)
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQuickWindow window;
    window.resize(1400, 900);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    const ADFDocument document = decodeJson<ADFDocument>(
        QJsonDocument(JiraSite::bigTablesDescription(which == QLatin1String("tables"))).toJson(QJsonDocument::Compact));
    // BENCH_READ_VIEW_DIR: the document view's QML read from that folder
    // instead (to compare a change without building again).
    const QString folder = qEnvironmentVariable("BENCH_READ_VIEW_DIR");
    QQmlComponent component(&engine, folder.isEmpty()
                                         ? QUrl(QStringLiteral("qrc:/qt/qml/Tavolin/richtext/qml/ADFRendererView.qml"))
                                         : QUrl::fromLocalFile(folder + QStringLiteral("/ADFRendererView.qml")));
    if (component.isError()) {
        QTextStream(stderr) << component.errorString() << Qt::endl;
        return 1;
    }
    // The window's first frames (exposed is not yet drawn) go by before the
    // clock starts, so the time is the view's alone.
    QTest::qWait(300);

    ReadFigures figures;
    int frames = 0;
    QElapsedTimer timer;
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { ++frames; });
    // The event loop's pulse: the longest wait between two ticks.
    QTimer pulse;
    pulse.setInterval(5);
    double lastTick = 0;
    double longest = 0;
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        const double now = double(timer.nsecsElapsed()) / 1e6;
        longest = std::max(longest, now - lastTick);
        lastTick = now;
    });

    std::unique_ptr<QQuickItem> view;
    {
        auto renderDocument = std::make_unique<ADFRenderDocument>(document);
        timer.start();
        pulse.start();
        QTimer::singleShot(0, [&] {
            frames = 0;
            view.reset(qobject_cast<QQuickItem *>(component.createWithInitialProperties(
                {{QStringLiteral("document"), QVariant::fromValue<QObject *>(renderDocument.get())},
                 {QStringLiteral("mediaContext"), QVariant::fromValue<QObject *>(nullptr)},
                 {QStringLiteral("width"), 400}})));
            if (view)
                view->setParentItem(window.contentItem());
        });
        const auto filling = [&] { return view && view->property("filling").toBool(); };
        if (!QTest::qWaitFor([&] { return view && frames > 0; }, 300000))
            return 1;
        figures.shownMs = double(timer.nsecsElapsed()) / 1e6;
        if (!QTest::qWaitFor([&] { return !filling(); }, 300000))
            return 1;
        const int framesFilled = frames;
        window.update();
        if (!QTest::qWaitFor([&] { return frames > framesFilled; }, 300000))
            return 1;
        figures.filledMs = double(timer.nsecsElapsed()) / 1e6;
        pulse.stop();
        figures.longestStallMs = longest;
        QObject::disconnect(connection);
        // What the render thread still allocates for the frames asked for
        // counts in the peak; it reports no end of that work.
        QTest::qWait(500);
        figures.peakMb = statusMb("VmHWM");
        view.reset();
        renderDocument.reset();
    }
    // As the app does after the panel closes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    engine.collectGarbage();
    // Deletions the garbage collection posts run on later turns of the event
    // loop, with no signal once the last has run.
    QTest::qWait(300);
    window.releaseResources();
    HeapTuning::giveBackFreeMemory();
    // The render thread lets go of its resources at its next sync and the
    // kernel's count of resident pages follows; the app, too, reads nothing
    // back, so the reading waits as long as the app gives it.
    QTest::qWait(300);
    figures.afterCloseMb = statusMb("VmRSS");
    QTextStream(stdout) << figures.shownMs << ' ' << figures.filledMs << ' ' << figures.longestStallMs << ' '
                        << figures.peakMb << ' ' << figures.afterCloseMb << Qt::endl;
    return 0;
}

// Medians over `runs` fresh processes of the figures of one description.
ReadFigures readInFreshProcesses(const QString &which, int runs)
{
    QList<QList<double>> columns(5);
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--read"), which});
        if (!child.waitForFinished(600000) || child.exitCode() != 0)
            continue;
        const QStringList words = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(u' ');
        if (words.size() != 5)
            continue;
        for (int c = 0; c < 5; ++c)
            columns[c].append(words.at(c).toDouble());
    }
    const auto median = [](QList<double> values) {
        if (values.isEmpty())
            return -1.0;
        std::sort(values.begin(), values.end());
        return values.size() % 2 ? values.at(values.size() / 2)
                                 : (values.at(values.size() / 2 - 1) + values.at(values.size() / 2)) / 2;
    };
    return {median(columns[0]), median(columns[1]), median(columns[2]), median(columns[3]), median(columns[4])};
}

QString readLine(const QString &label, const ReadFigures &f)
{
    return QStringLiteral("%1: shown %2 ms, filled %3 ms, longest unanswered %4 ms, peak RSS %5 MB, "
                          "RSS after close %6 MB")
        .arg(label, QString::number(f.shownMs, 'f', 0), QString::number(f.filledMs, 'f', 0),
             QString::number(f.longestStallMs, 'f', 0), QString::number(f.peakMb, 'f', 0),
             QString::number(f.afterCloseMb, 'f', 0));
}

} // namespace

int main(int argc, char *argv[])
{
    WebEngineSetup::prepare();
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() >= 3 && arguments.at(1) == QLatin1String("--child"))
        return runChild(arguments.at(2));
    if (arguments.size() >= 3 && arguments.at(1) == QLatin1String("--read"))
        return runReadChild(arguments.at(2));
    const bool onlyRead = arguments.contains(QLatin1String("--read-only"));
    const int runs = arguments.size() >= 2 && !onlyRead ? std::max(1, arguments.at(1).toInt()) : onlyRead ? 5 : 9;

    QTextStream out(stdout);
    const auto readCase = [&] {
        const int readRuns = std::max(1, std::min(runs, 5));
        const ReadFigures tables = readInFreshProcesses(QStringLiteral("tables"), readRuns);
        const ReadFigures plain = readInFreshProcesses(QStringLiteral("plain"), readRuns);
        out << readLine(QStringLiteral("Read view, 200 paragraphs and 5 tables of 41 x 10"), tables) << Qt::endl;
        out << readLine(QStringLiteral("Read view, the same 200 paragraphs"), plain) << Qt::endl;
        const auto ratio = [](double a, double b) { return b > 0 && a >= 0 ? QString::number(a / b, 'f', 2) : QStringLiteral("?"); };
        out << "tables ÷ plain: shown " << ratio(tables.shownMs, plain.shownMs) << "x, filled "
            << ratio(tables.filledMs, plain.filledMs) << "x, peak RSS " << ratio(tables.peakMb, plain.peakMb)
            << "x, RSS after close " << ratio(tables.afterCloseMb, plain.afterCloseMb) << "x (medians of "
            << readRuns << " processes)" << Qt::endl;
    };
    if (onlyRead) {
        readCase();
        return 0;
    }
    QList<double> warm;
    QList<double> ownLater;
    {
        Bench bench;
        if (!bench.warmUp()) {
            out << "The editor page did not load." << Qt::endl;
            return 1;
        }
        std::unique_ptr<QQuickItem> view;
        // One open first, so that each measured one finds the page as every
        // later editor does.
        bench.open(true, view);
        bench.close(view);
        for (int i = 0; i < runs; ++i) {
            const double ms = bench.open(true, view);
            bench.close(view);
            if (ms >= 0)
                warm.append(ms);
        }
        for (int i = 0; i < runs; ++i) {
            const double ms = bench.open(false, view);
            bench.close(view);
            if (ms >= 0)
                ownLater.append(ms);
        }
    }
    out << line(QStringLiteral("Editor open, warm"), warm) << Qt::endl;
    out << line(QStringLiteral("Editor open, first after start"), inFreshProcesses(QStringLiteral("first"), runs))
        << Qt::endl;
    out << line(QStringLiteral("Editor open without the pool, first after start"),
                inFreshProcesses(QStringLiteral("first-own"), runs))
        << Qt::endl;
    out << line(QStringLiteral("Editor open without the pool, later"), ownLater) << Qt::endl;
    readCase();
    return 0;
}
