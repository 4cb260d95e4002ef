// The real app as a user waits for it: start to a board, a board chosen, a
// refresh, and the sign-in window, each next to its reference in the same run.
//
// Every side runs in a process of its own: the sandbox (tools/sandbox, its
// board 1 filled to N issues with --board-issues), the app binary (signed in
// through tokens stored in private XDG folders, project HBR chosen, its frame
// marker on: TAVOLIN_FRAME_MARKER), and a minimal Qt Quick Controls
// application (bench/reference). For boards of 40, 2,000 and 5,000 issues
// it times, per round (the first start of each size is a warm-up):
//   start    launch of the app -> its first frame with cards;
//   loaded   the start's board load starting -> its first frame with
//            cards (the board view model waits from its start when a board
//            is stored, so this counts from the first frame with the
//            "Loading board..." state);
//   refresh  Ctrl+R (sent with xdotool) -> the first frame with the
//            refreshed cards, three times per start;
//   chosen   the board chosen in the sidebar (a click on "Select a
//            board..." in the board picker, then on "HBR board": the time
//            counts from the second click) -> the first frame with its
//            cards, twice per start. The clicks are at positions of the
//            default window (1200x800, placed by the window manager;
//            measured on Xvfb 1600x1000 with openbox).
//            Both count from the key or button press as the X server made
//            it (the event's time, which the app prints), not from
//            xdotool's start: the tool takes 15-30 ms to start and connect,
//            which is printed apart.
//   minimal  launch of the minimal application -> its first frame;
//   phases   where each start's time goes, from the launch: the
//            application's objects made, its window's content made (the
//            screen it opens on), the board's load ended (from the pages
//            fetched ahead), its window made, its first frame; for the
//            minimal application its objects, its window and its first
//            frame. The app sets the GL driver up on a thread of its own
//            while it makes the content (for the web engine's shared
//            context), the minimal application while it makes its window;
//   raw      the board's requests as the app makes them (configuration,
//            page 0, then the other pages of 50 with as many in flight as
//            the app allows), with a QNetworkAccessManager reading bytes
//            only, in a process whose heap is set as the app's. A fetch
//            that follows a pause takes longer than one that follows
//            another at once (on this machine, at 2,000 issues: 26-54 ms
//            after 400 ms of rest, 21-42 ms back to back; at 5,000: 62-87
//            and 47-56 ms). So each figure of the app is set against raw
//            fetches made in its own conditions: for the start (a burst of
//            work from the launch on), three a round back to back after an
//            untimed one, with no app running, the round's median taken;
//            for board chosen and Ctrl+R (each after a pause, right after
//            the xdotool run that sends it), one made the same way before
//            each of them, with the app running and idle.
// Every process is started once the processes of the run before (an app's
// web engine processes among them) have had settleMs to end.
// It prints medians (with the min), the ratios start / (minimal + raw) and
// chosen, refresh / raw beside the running app. Then launch -> sign-in
// window (nothing stored) against the minimal application. Each block says
// the machine's load.
//
// How to run it (an optimised build without sanitizers, an X server, xdotool;
// from the repository root):
//   cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVOLIN_BUILD_BENCH=ON -DTAVOLIN_BUILD_TESTS=OFF && cmake --build build-release --target bench_app_start && DISPLAY=:93 build-release/bench/bench_app_start
// Optional: the number of rounds (default 5), and --sizes 40,2000 to choose
// the boards.
//
// Measured with each piece of the start tuning left out alone
// (TAVOLIN_TUNING=-<piece>) against all tuning on, at 2,000 issues
// (development machine: 8 cores, the bench on 4 of them, Xvfb, OpenGL through
// llvmpipe; the median of the runs' medians, their range in brackets):
//   -heap       Ctrl+R to the refreshed cards 89 [85-124] ms against
//               64 [58-81] ms; launch to the first frame with cards
//               794 [684-935] ms against 666 [606-940] ms.
//   -prefetch   launch to the first frame with cards 884 [846-996] ms against
//               666 [606-940] ms; the board in at 788 [752-873] ms from launch
//               against 480 [451-654] ms.
//   -plugins    (3 rounds, two passes on an idle machine, interleaved) launch
//               to the first frame with cards 583 and 674 ms against 505 and
//               541 ms.
//   -atlas      the start is the same either way: launch to cards 519 and
//               531 ms against 505 and 541 ms.
//   -glthread   (3 rounds, a busy machine: load 12-14) launch to the first
//               frame with cards 1863 (min 1680) ms against 1655 (min 1539)
//               ms; the application's objects made at 560 ms against 264 ms.

#include "AppBenchSupport.h"

#include "core/HeapTuning.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QThread>

#include <memory>

using namespace AppBench;

namespace {

QString ratio(double a, double b)
{
    return QString::number(b > 0 ? a / b : 0, 'f', 2) + QStringLiteral(" x");
}

// Launch -> the stages of a start: the application's objects made, the
// window's content made, the first board load ended, the window made, the
// first frame. The minimal application marks no content and no board.
struct Phases
{
    double objects = 0;
    double content = 0;
    double board = 0;
    double window = 0;
    double first = 0;

    static Phases of(const MarkedProcess &process, double launched)
    {
        const auto since = [&](const QByteArray &name) {
            const std::optional<double> at = process.phase(name);
            return at ? *at - launched : 0.0;
        };
        return {since("app"), since("content"), since("board"), since("window"), since("first")};
    }
};

struct AppRun
{
    Phases phases;
    double start = 0;
    double loaded = 0;
    int issues = 0;
    std::vector<double> refreshes;
    std::vector<double> choices;
    // Raw fetches made beside the running app, one before each refresh and
    // each choice.
    std::vector<double> rawBeside;
    // xdotool started -> its key or button press made.
    std::vector<double> toolDelays;
};

// The board picker and the two entries of its list, which opens below it,
// in the default window.
constexpr Point boardPicker{209, 95};
constexpr Point noBoardEntry{209, 121};
constexpr Point boardEntry{209, 147};

constexpr int rawFetchesPerRound = 3;
// How long the processes of one run are given to end before the next starts.
constexpr int settleMs = 500;
// The rest before each refresh and each choice, and before the raw fetch
// each is set against.
constexpr int pauseMs = 400;

double timedFetch(RawFetch &raw)
{
    const double t = nowMs();
    (void)raw.fetch();
    return nowMs() - t;
}

// A raw fetch made as the app's refresh or choice is: after the pause, and
// right after an xdotool run (which sends the app its key or click).
double fetchAfterPause(RawFetch &raw)
{
    QThread::msleep(pauseMs);
    xdotool({QStringLiteral("getmouselocation")});
    return timedFetch(raw);
}

AppRun runApp(AppHome &home, RawFetch &raw, int refreshes, int choices = 0)
{
    QThread::msleep(settleMs);
    MarkedProcess app;
    const double launched = nowMs();
    app.start(QStringLiteral(TAVOLIN_APP_BINARY), {}, home.environment());
    const double loading = app.waitFor("loading").value(0).toDouble();
    const QStringList cards = app.waitFor("cards");
    AppRun run;
    run.start = cards.value(0).toDouble() - launched;
    run.loaded = cards.value(0).toDouble() - loading;
    run.issues = cards.value(1).toInt();
    run.phases = Phases::of(app, launched);
    if (refreshes > 0) {
        const QString window = windowOf(app.pid());
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        for (int i = 0; i < refreshes; ++i) {
            run.rawBeside.push_back(fetchAfterPause(raw));
            QThread::msleep(pauseMs);
            app.skipOutput();
            const double sent = nowMs();
            xdotool({QStringLiteral("key"), QStringLiteral("ctrl+r")});
            const double pressed = app.inputAfter(sent);
            run.refreshes.push_back(app.waitFor("cards").value(0).toDouble() - pressed);
            run.toolDelays.push_back(pressed - sent);
        }
    }
    if (choices > 0) {
        const Window window(app.pid());
        for (int i = 0; i < choices; ++i) {
            run.rawBeside.push_back(fetchAfterPause(raw));
            window.click(boardPicker, pauseMs);
            window.click(noBoardEntry, pauseMs);
            window.click(boardPicker, pauseMs);
            app.skipOutput();
            const double sent = nowMs();
            window.click(boardEntry);
            const double chosen = app.inputAfter(sent);
            run.choices.push_back(app.waitFor("cards").value(0).toDouble() - chosen);
            run.toolDelays.push_back(chosen - sent);
        }
    }
    app.stop();
    return run;
}

Phases runMinimal()
{
    QThread::msleep(settleMs);
    MarkedProcess app;
    const double launched = nowMs();
    app.start(QStringLiteral(TAVOLIN_MINIMAL_APP_BINARY), {}, QProcessEnvironment::systemEnvironment());
    (void)app.waitFor("first");
    const Phases phases = Phases::of(app, launched);
    app.stop();
    return phases;
}

double runSignIn(AppHome &home)
{
    QThread::msleep(settleMs);
    MarkedProcess app;
    const double launched = nowMs();
    app.start(QStringLiteral(TAVOLIN_APP_BINARY), {}, home.environment());
    const double first = app.waitFor("first").value(0).toDouble() - launched;
    app.stop();
    return first;
}

void board(QTextStream &out, int size, int rounds)
{
    SandboxProcess sandbox(size);
    RawFetch raw(sandbox);
    AppHome home(sandbox, true);
    (void)runApp(home, raw, 1); // warm-up: caches, the sandbox's first pages
    (void)runMinimal();
    (void)raw.fetch();

    Figures start, loaded, chosen, refresh, minimal, rawMs, rawBeside, reference, toolDelay;
    Figures objects, content, boardIn, window, first, minimalObjects, minimalWindow;
    int issues = 0;
    const QString loadBefore = loadText();
    for (int round = 0; round < rounds; ++round) {
        const bool appFirst = round % 2 == 0;
        Phases minimalRun;
        Figures rawRound;
        // The start's raw fetch three times a round, back to back after an
        // untimed one (the start is a burst of work, not a wake from rest).
        const auto references = [&] {
            minimalRun = runMinimal();
            QThread::msleep(settleMs);
            (void)timedFetch(raw);
            for (int i = 0; i < rawFetchesPerRound; ++i)
                rawRound.values.push_back(timedFetch(raw));
        };
        if (!appFirst)
            references();
        const AppRun run = runApp(home, raw, 3, 2);
        if (appFirst)
            references();
        start.values.push_back(run.start);
        loaded.values.push_back(run.loaded);
        chosen.values.insert(chosen.values.end(), run.choices.begin(), run.choices.end());
        refresh.values.insert(refresh.values.end(), run.refreshes.begin(), run.refreshes.end());
        toolDelay.values.insert(toolDelay.values.end(), run.toolDelays.begin(), run.toolDelays.end());
        minimal.values.push_back(minimalRun.first);
        objects.values.push_back(run.phases.objects);
        content.values.push_back(run.phases.content);
        boardIn.values.push_back(run.phases.board);
        window.values.push_back(run.phases.window);
        first.values.push_back(run.phases.first);
        minimalObjects.values.push_back(minimalRun.objects);
        minimalWindow.values.push_back(minimalRun.window);
        rawMs.values.insert(rawMs.values.end(), rawRound.values.begin(), rawRound.values.end());
        rawBeside.values.insert(rawBeside.values.end(), run.rawBeside.begin(), run.rawBeside.end());
        reference.values.push_back(minimalRun.first + rawRound.median());
        issues = run.issues;
    }
    out << "board of " << issues << " issues (load " << loadBefore << " -> " << loadText() << "), " << rounds
        << " rounds:\n";
    out << "  start to a board    app " << start.text() << ", minimal app + raw fetch " << reference.text()
        << " (minimal " << minimal.text() << ", raw " << rawMs.text() << "), ratio "
        << ratio(start.median(), reference.median()) << "\n";
    out << "  where the start goes (from the launch): objects made " << objects.text() << ", content made "
        << content.text() << ", board loaded " << boardIn.text() << ", window made " << window.text()
        << ", first frame " << first.text() << "; minimal app: objects made " << minimalObjects.text()
        << ", window made " << minimalWindow.text() << ", first frame " << minimal.text() << "\n";
    out << "  start's board load  app " << loaded.text() << ", raw fetch " << rawMs.text() << ", ratio "
        << ratio(loaded.median(), rawMs.median()) << "\n";
    out << "  board chosen        app " << chosen.text() << ", raw fetch beside the app " << rawBeside.text()
        << ", ratio " << ratio(chosen.median(), rawBeside.median()) << "\n";
    out << "  Ctrl+R refreshed    app " << refresh.text() << ", raw fetch beside the app " << rawBeside.text()
        << ", ratio " << ratio(refresh.median(), rawBeside.median()) << "\n";
    out << "  (not counted above: xdotool started -> its key or click made " << toolDelay.text() << ")\n";
    out.flush();
}

void signIn(QTextStream &out, int rounds)
{
    SandboxProcess sandbox(40);
    AppHome home(sandbox, false);
    (void)runSignIn(home);
    (void)runMinimal();
    Figures app, minimal;
    const QString loadBefore = loadText();
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            app.values.push_back(runSignIn(home));
            minimal.values.push_back(runMinimal().first);
        } else {
            minimal.values.push_back(runMinimal().first);
            app.values.push_back(runSignIn(home));
        }
    }
    out << "sign-in window (load " << loadBefore << " -> " << loadText() << "), " << rounds << " rounds: app "
        << app.text() << ", minimal app " << minimal.text() << ", ratio " << ratio(app.median(), minimal.median())
        << "\n";
    out.flush();
}

} // namespace

int main(int argc, char **argv)
{
    // The raw fetch keeps its heap as the app does. With glibc's own
    // settings each fetch gave its pages back and faulted them in again:
    // at 2,000 issues a fetch after a pause took 39-84 ms, against 26-54 ms
    // with the app's settings.
    HeapTuning::keepReplySizedBlocks();
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    QList<int> sizes{40, 2000, 5000};
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--sizes")); at >= 0 && at + 1 < arguments.size()) {
        sizes.clear();
        for (const QString &size : arguments.at(at + 1).split(u','))
            sizes.append(size.toInt());
        arguments.remove(at, 2);
    }
    const int rounds = arguments.isEmpty() ? 5 : std::max(1, arguments.first().toInt());
    QTextStream out(stdout);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        QTextStream(stderr) << "bench_app_start: needs an X server (DISPLAY) and xdotool\n";
        return 2;
    }
    try {
        for (int size : sizes)
            board(out, size, rounds);
        signIn(out, rounds);
    } catch (const std::exception &error) {
        QTextStream(stderr) << "bench_app_start: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
