// The real app while the detail panel's edge is dragged: a two-second drag
// (one second 200 points wider, one second back), several rounds. Prints,
// per round and over all rounds, the time between the frames drawn during
// the drag (median, 90th percentile, largest), the time from each pointer
// move to the first frame drawn after the app read it (median, 90th
// percentile, largest), and how often the preferences file was written
// (replaced) during the drag and in the 1.5 s after it.
//
// The sandbox and the app run in processes of their own, the app signed in
// through tokens stored in private XDG folders with project HBR chosen, its
// window 1400 × 900, the panel 400 points wide, its frame marker on with
// every frame and every move of the pointer with a button held marked.
// Input goes through xdotool (measured on Xvfb 1600x1000 with openbox): a
// click on the first card of the first column opens the panel; the drag
// presses the panel's edge, found from the window's right edge.
//
//   cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVOLIN_BUILD_BENCH=ON
//   cmake --build build --target bench_panel_drag && DISPLAY=:93 build/bench/bench_panel_drag
// Optional: the number of rounds (default 5). The writes are counted with
// inotify on the preferences' folder (each write replaces the file); count
// the app's fsync and rename calls with strace apart, as strace slows
// every call of the process it watches.
#include "AppBenchSupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>
#include <QThread>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

using namespace AppBench;

namespace {

constexpr Point firstCard{450, 161};
constexpr int panelWidth = 400;
constexpr int dragPoints = 200;
constexpr int stepsEachWay = 60;
constexpr double stepSeconds = 1.0 / stepsEachWay;

struct Spread
{
    size_t count = 0;
    double median = 0;
    double p90 = 0;
    double largest = 0;
};

Spread spreadOf(std::vector<double> values)
{
    Spread spread;
    spread.count = values.size();
    if (values.empty())
        return spread;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    spread.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    spread.p90 = values[std::min(n - 1, size_t(double(n) * 0.9))];
    spread.largest = values.back();
    return spread;
}

QString describe(const Spread &spread)
{
    return QStringLiteral("median %1 ms, p90 %2 ms, largest %3 ms (%4)")
        .arg(spread.median, 0, 'f', 1)
        .arg(spread.p90, 0, 'f', 1)
        .arg(spread.largest, 0, 'f', 1)
        .arg(spread.count);
}

// Counts the times a file of one folder is replaced (a save that renames
// its new copy over the old one) or written in place.
class ReplacementCounter
{
public:
    ReplacementCounter(const QString &folder, const QString &name) : m_name(name.toUtf8())
    {
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd < 0 || inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0)
            throw std::runtime_error("inotify is not available");
    }
    ~ReplacementCounter() { ::close(m_fd); }
    ReplacementCounter(const ReplacementCounter &) = delete;
    ReplacementCounter &operator=(const ReplacementCounter &) = delete;

    // The replacements since the last call.
    int take()
    {
        int count = 0;
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len > 0 && QByteArray(event->name) == m_name)
                    ++count;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return count;
    }

private:
    QByteArray m_name;
    int m_fd = -1;
};

struct WindowPlace
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

WindowPlace placeOf(const QString &id)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), id});
    process.waitForFinished(10000);
    const QString text = QString::fromLatin1(process.readAllStandardOutput());
    const QString position = text.section(QStringLiteral("Position: "), 1).section(u' ', 0, 0);
    const QString geometry = text.section(QStringLiteral("Geometry: "), 1).section(u'\n', 0, 0).trimmed();
    WindowPlace place{position.section(u',', 0, 0).toInt(), position.section(u',', 1, 1).toInt(),
                      geometry.section(u'x', 0, 0).toInt(), geometry.section(u'x', 1, 1).toInt()};
    if (place.width <= 0)
        throw std::runtime_error("the app's window has no size: " + text.toStdString());
    return place;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const int rounds = arguments.size() > 0 ? std::max(1, arguments.at(0).toInt()) : 5;
    QTextStream out(stdout);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        QTextStream(stderr) << "bench_panel_drag: needs an X server (DISPLAY), a window manager and xdotool\n";
        return 2;
    }
    try {
        SandboxProcess sandbox(200);
        AppHome home(sandbox, true,
                     {{QStringLiteral("windowFrame"), QJsonObject{{QStringLiteral("x"), 0.0},
                                                                  {QStringLiteral("y"), 0.0},
                                                                  {QStringLiteral("width"), 1400.0},
                                                                  {QStringLiteral("height"), 900.0}}},
                      {QString::fromLatin1(AppPreferenceSchema::detailPanelWidth.key), double(panelWidth)}});
        QProcessEnvironment environment = home.environment();
        environment.insert(QStringLiteral("TAVOLIN_FRAME_MARKER"), QStringLiteral("frames"));
        MarkedProcess app;
        app.start(QStringLiteral(TAVOLIN_APP_BINARY), {}, environment);
        (void)app.waitFor("cards");
        QThread::msleep(2000); // the frame restored, the editor page made ahead
        const Window window(app.pid());
        window.click(firstCard, 1500);
        if (app.waitFor("selected", 5000).value(1) == u"-")
            throw std::runtime_error("the click on the first card did not open it");
        QThread::msleep(1000);
        const QFileInfo preferences(home.preferencesPath());
        ReplacementCounter writes(preferences.absolutePath(), preferences.fileName());
        const QString id = windowOf(app.pid());
        out << "board of 200 issues, " << rounds << " rounds of a 2 s drag of the panel's edge (load " << loadText()
            << ")\n";
        out.flush();

        std::vector<double> allIntervals;
        std::vector<double> allLatencies;
        int allDragWrites = 0;
        int allAfterWrites = 0;
        for (int round = 1; round <= rounds; ++round) {
            const WindowPlace place = placeOf(id);
            const int edgeX = place.x + place.width - panelWidth - 1;
            const int y = place.y + place.height / 2;
            QStringList drag{QStringLiteral("mousemove"), QString::number(edgeX), QString::number(y),
                             QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("mousedown"),
                             QStringLiteral("1")};
            for (int step = 1; step <= 2 * stepsEachWay; ++step) {
                const int moved = step <= stepsEachWay ? step : 2 * stepsEachWay - step;
                drag << QStringLiteral("mousemove") << QString::number(edgeX - moved * dragPoints / stepsEachWay)
                     << QString::number(y) << QStringLiteral("sleep") << QString::number(stepSeconds, 'f', 4);
            }
            drag << QStringLiteral("mouseup") << QStringLiteral("1");
            (void)writes.take();
            app.skipOutput();
            const double started = nowMs();
            xdotool(drag);
            const double ended = nowMs();
            const int dragWrites = writes.take();
            QThread::msleep(1500);
            const int afterWrites = writes.take();

            // The marker lines of the drag: its frames and its moves.
            std::vector<double> swaps;
            std::vector<std::pair<double, double>> moves; // made, read
            for (;;) {
                QStringList words;
                try {
                    words = app.waitForAny({"swap", "move"}, 200);
                } catch (const std::runtime_error &) {
                    break; // nothing more said
                }
                if (words.first() == u"swap")
                    swaps.push_back(words.value(1).toDouble());
                else
                    moves.emplace_back(words.value(1).toDouble(), words.value(2).toDouble());
            }
            std::vector<double> intervals;
            for (size_t i = 1; i < swaps.size(); ++i) {
                if (swaps[i - 1] >= started && swaps[i] <= ended)
                    intervals.push_back(swaps[i] - swaps[i - 1]);
            }
            std::vector<double> latencies;
            for (const auto &[made, read] : moves) {
                const auto next = std::lower_bound(swaps.begin(), swaps.end(), read);
                if (next != swaps.end())
                    latencies.push_back(*next - made);
            }
            out << "round " << round << ": frames " << describe(spreadOf(intervals)) << "; move to frame "
                << describe(spreadOf(latencies)) << "; writes during the drag " << dragWrites << ", after it "
                << afterWrites << " (load " << loadText() << ")\n";
            out.flush();
            allIntervals.insert(allIntervals.end(), intervals.begin(), intervals.end());
            allLatencies.insert(allLatencies.end(), latencies.begin(), latencies.end());
            allDragWrites += dragWrites;
            allAfterWrites += afterWrites;
            QThread::msleep(500);
        }
        out << "all rounds: time between frames " << describe(spreadOf(allIntervals)) << "\n";
        out << "all rounds: move to frame " << describe(spreadOf(allLatencies)) << "\n";
        out << "all rounds: preferences written " << allDragWrites << " times during the drags, " << allAfterWrites
            << " times after them\n";
        app.stop();
    } catch (const std::exception &error) {
        QTextStream(stderr) << "bench_panel_drag: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
