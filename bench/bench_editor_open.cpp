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
// How to run it (an optimised build without sanitizers, from the repository root):
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVOLIN_BUILD_TESTS=OFF -DTAVOLIN_BUILD_BENCH=ON && cmake --build build-bench --target bench_editor_open && QT_QPA_PLATFORM=offscreen build-bench/bench/bench_editor_open
// An optional argument sets N (default 9).

#include "model/ADFDocument.h"
#include "model/JsonCodec.h"
#include "richtext/ADFDocumentBinding.h"
#include "richtext/EditorPagePool.h"
#include "richtext/TipTapCoordinator.h"
#include "richtext/WebEngineSetup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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

} // namespace

int main(int argc, char *argv[])
{
    WebEngineSetup::prepare();
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() >= 3 && arguments.at(1) == QLatin1String("--child"))
        return runChild(arguments.at(2));
    const int runs = arguments.size() >= 2 ? std::max(1, arguments.at(1).toInt()) : 9;

    QTextStream out(stdout);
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
    return 0;
}
