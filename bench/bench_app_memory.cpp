// Memory of the real app over a long session: a 2,000-issue board refreshed
// 300 times, with ten issues and the description editor opened and closed
// after every tenth refresh.
//
// The sandbox (its board 1 filled to 2,000 issues) and the app binary run in
// processes of their own, the app signed in through tokens stored in private
// XDG folders with project HBR chosen, its frame marker on. Input goes
// through xdotool (measured on Xvfb 1600x1000 with openbox): Ctrl+R, clicks on
// the first cards of the first two columns (offsets from the window's left
// edge), the pencil of the description, Cancel and the panel's close button
// (offsets from its right edge: the window widens when the panel opens).
//
// It prints the RSS of the app's main process after 30, 60, ... 300
// refreshes (with its parts: anonymous memory, mapped files, shared memory),
// the difference 300 - 30 (goal: within 5 MB), and, once, the RSS
// with the board, the panel and the editor open, next to the RSS of the web
// engine's processes (the app's child processes). Each line says the load.
//
// How to run it (an optimised build without sanitizers, an X server with a
// window manager, xdotool; from the repository root):
//   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVOLIN_BUILD_BENCH=ON -DTAVOLIN_BUILD_TESTS=OFF && cmake --build build-release --target bench_app_memory && DISPLAY=:93 build-release/bench/bench_app_memory
// Optional: the number of refreshes (default 300) and the board's size
// (default 2000). The app gets this program's environment: with
// QT_QUICK_BACKEND=software it draws without OpenGL, which tells the memory
// the OpenGL driver holds from the app's own. BENCH_NO_PANELS=1 leaves out
// the issues and the editor opened every tenth refresh, which tells what the
// refreshes alone hold; BENCH_NO_EDITOR=1 leaves out the editor only;
// BENCH_NO_AUTO_REFRESH=1 keeps the app's own five-minute refresh off,
// BENCH_AUTO_REFRESH_MINUTES=1 runs it every minute;
// BENCH_SETTLE_MS sets how long the app is left alone before each reading
// (default 4000 ms: the app gives the memory a load let go of back to the
// system 3 s after the load, and what the panel held once the window has
// drawn after its release, 300 ms after the panel closes; the reading comes
// after both).
//
// A single reading can move by a few MB from one refresh to the next (how
// the freed blocks of a board lie in the heaps when it is read, and what the
// render thread's last frames took: under a software OpenGL driver its heap
// holds 40 to 55 MB), so the difference of two single readings moves with
// it. The bench also reads the RSS after each of the ten refreshes that end
// at 30 and at the last one, and prints the difference of the two medians
// next to the single readings', and the same for the anonymous memory alone.
// The mapped files stay within 0.5 MB over a run. The bench also prints the
// largest thread heap at each reading (with OpenGL, the render thread's) and
// the difference of the medians without it.
//
// Measured with each piece of the memory tuning left out alone
// (TAVOLIN_TUNING=-<piece>) against all tuning on, 2,000 issues (development
// machine: 8 cores, the bench on 4 of them, Xvfb, OpenGL through llvmpipe;
// the median of the runs, their range in brackets):
//   -atlas       (40 refreshes, idle machine) RSS after the last refresh
//                336.1 MB against 328.2 MB; the render thread's heap
//                47.2-48.1 MB against 42.2-43.4 MB.
//   -memoryback  (60 refreshes, ten issues and the editor opened after every
//                tenth) RSS after the last refresh 361 [353-366] MB against
//                330 [325-332] MB; the render thread's heap 57 [56-58] MB
//                against 48 [42-49] MB.
//   -boardtrim   (40 refreshes, BENCH_NO_PANELS=1, a busy machine: load
//                13-15) the median RSS after refreshes 31-40: 320.1 MB against
//                311.2 MB; the anonymous memory 143.1-144.2 MB against
//                132.8-134.4 MB.

#include "AppBenchSupport.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <vector>

using namespace AppBench;

namespace {

// Offsets from the window's top left corner, and from its top right corner
// for the panel's controls. The first column's cards are clicked left of
// their middle: while the panel is open the board scrolls a chosen card clear
// of it, and the column moves left by up to a third of its width.
constexpr Point cards[] = {{450, 161}, {450, 253}, {450, 334}, {450, 426}, {450, 530},
                           {744, 161}, {744, 253}, {744, 334}, {744, 426}, {450, 622}};
constexpr Point firstCard{450, 161};
constexpr Point descriptionPencil{32, 341, true};
constexpr Point editorCancel{143, 338, true};
constexpr Point panelClose{32, 32, true};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const int refreshes = arguments.size() > 0 ? std::max(40, arguments.at(0).toInt()) : 300;
    const int size = arguments.size() > 1 ? std::max(40, arguments.at(1).toInt()) : 2000;
    QTextStream out(stdout);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        QTextStream(stderr) << "bench_app_memory: needs an X server (DISPLAY), a window manager and xdotool\n";
        return 2;
    }
    try {
        SandboxProcess sandbox(size);
        AppHome home(sandbox, true);
        MarkedProcess app;
        app.start(QStringLiteral(TAVOLIN_APP_BINARY), {}, home.environment());
        const int issues = app.waitFor("cards").value(1).toInt();
        QThread::msleep(2000); // the editor page made ahead
        const Window window(app.pid());
        out << "board of " << issues << " issues, " << refreshes << " refreshes (load " << loadText() << ")\n";
        out.flush();

        // What each click did, from the app's markers: a click that misses
        // (the window laid out otherwise) stops the bench instead of leaving
        // the panel or the editor open for the rest of the run.
        const auto expectState = [&](const QByteArray &kind, const QString &wanted, const char *click) {
            const QString shown = app.waitFor(kind, 5000).value(1);
            if (wanted.isEmpty() ? shown == u"-" : shown != wanted)
                throw std::runtime_error(std::string("the click on ") + click + " did not take: " + kind.toStdString()
                                         + " is " + shown.toStdString());
        };
        const bool withEditor = !qEnvironmentVariableIsSet("BENCH_NO_EDITOR");
        const auto openAndClose = [&](bool report) {
            for (const Point &card : cards) {
                window.click(card, 500);
                expectState("selected", QString(), "a card");
            }
            window.click(firstCard, 800);
            expectState("selected", QString(), "the first card");
            if (withEditor) {
                window.click(descriptionPencil, 2500);
                expectState("editing", QStringLiteral("description"), "the description's pencil");
            }
            if (report) {
                out << "with board, panel and editor open: app " << QString::number(rssMegabytes(app.pid()), 'f', 1)
                    << " MB, web engine processes " << QString::number(childrenRssMegabytes(app.pid()), 'f', 1)
                    << " MB (load " << loadText() << ")\n";
                out.flush();
            }
            if (withEditor) {
                window.click(editorCancel, 500);
                expectState("editing", QStringLiteral("-"), "the editor's Cancel");
            }
            window.click(panelClose, 500);
            expectState("selected", QStringLiteral("-"), "the panel's close button");
        };

        // How long the app is left alone before each reading.
        const int settleMs = qEnvironmentVariableIsSet("BENCH_SETTLE_MS")
                                 ? qEnvironmentVariableIntValue("BENCH_SETTLE_MS")
                                 : 4000;
        std::vector<MemoryReading> early; // ends with the reading after 30
        std::vector<MemoryReading> late;  // ends with the reading after the last
        const auto inWindow = [](int i, int end) { return i > end - 10 && i <= end; };
        for (int i = 1; i <= refreshes; ++i) {
            app.skipOutput();
            xdotool({QStringLiteral("key"), QStringLiteral("ctrl+r")});
            (void)app.waitFor("cards");
            if (i % 10 == 0 && !qEnvironmentVariableIsSet("BENCH_NO_PANELS"))
                openAndClose(i == 10);
            const bool windowed = inWindow(i, 30) || inWindow(i, refreshes);
            if (i % 30 != 0 && !windowed)
                continue;
            QThread::msleep(settleMs);
            MemoryReading reading = memoryReading(app.pid());
            reading.largestThreadHeap = largestThreadHeapMegabytes(app.pid());
            if (inWindow(i, 30))
                early.push_back(reading);
            if (inWindow(i, refreshes))
                late.push_back(reading);
            if (i % 30 == 0 || i == refreshes) {
                out << "after " << i << " refreshes: RSS " << QString::number(reading.rss, 'f', 1) << " MB (anonymous "
                    << QString::number(reading.anonymous, 'f', 1) << ", files "
                    << QString::number(reading.files, 'f', 1) << ", shared " << QString::number(reading.shared, 'f', 1)
                    << "; largest thread heap " << QString::number(reading.largestThreadHeap, 'f', 1) << "), web engine "
                    << QString::number(childrenRssMegabytes(app.pid()), 'f', 1) << " MB (load " << loadText() << ")\n";
                out.flush();
            }
        }
        const auto part = [](const std::vector<MemoryReading> &readings, double MemoryReading::*member) {
            std::vector<double> values;
            for (const MemoryReading &reading : readings)
                values.push_back(reading.*member);
            return values;
        };
        const auto median = [](std::vector<double> values) {
            std::sort(values.begin(), values.end());
            const size_t n = values.size();
            return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
        };
        const auto range = [](const std::vector<double> &values) {
            const auto [low, high] = std::minmax_element(values.begin(), values.end());
            return QString::number(*low, 'f', 1) + QLatin1Char('-') + QString::number(*high, 'f', 1);
        };
        const std::vector<double> earlyRss = part(early, &MemoryReading::rss);
        const std::vector<double> lateRss = part(late, &MemoryReading::rss);
        const std::vector<double> earlyAnonymous = part(early, &MemoryReading::anonymous);
        const std::vector<double> lateAnonymous = part(late, &MemoryReading::anonymous);
        out << "RSS after " << refreshes << " - after 30: " << QString::number(late.back().rss - early.back().rss, 'f', 1)
            << " MB (goal: within 5 MB)\n";
        out << "median RSS after refreshes " << refreshes - 9 << "-" << refreshes << " - after 21-30: "
            << QString::number(median(lateRss) - median(earlyRss), 'f', 1) << " MB ("
            << QString::number(median(lateRss), 'f', 1) << " MB, readings " << range(lateRss) << ", against "
            << QString::number(median(earlyRss), 'f', 1) << " MB, readings " << range(earlyRss) << ")\n";
        out << "median anonymous memory after refreshes " << refreshes - 9 << "-" << refreshes << " - after 21-30: "
            << QString::number(median(lateAnonymous) - median(earlyAnonymous), 'f', 1) << " MB (readings "
            << range(lateAnonymous) << ", against " << range(earlyAnonymous) << ")\n";
        // Apart from the largest thread heap (the render thread's, sized by the
        // last frames): what the app keeps of its own.
        const auto rest = [](const std::vector<MemoryReading> &readings) {
            std::vector<double> values;
            for (const MemoryReading &reading : readings)
                values.push_back(reading.rss - reading.largestThreadHeap);
            return values;
        };
        out << "median RSS apart from the largest thread heap after refreshes " << refreshes - 9 << "-" << refreshes
            << " - after 21-30: " << QString::number(median(rest(late)) - median(rest(early)), 'f', 1)
            << " MB (largest thread heap: readings " << range(part(late, &MemoryReading::largestThreadHeap))
            << " MB, against " << range(part(early, &MemoryReading::largestThreadHeap)) << " MB)\n";
        app.stop();
    } catch (const std::exception &error) {
        QTextStream(stderr) << "bench_app_memory: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
