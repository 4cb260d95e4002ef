#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The start and memory tuning of the app, in one place with one switch.
// None of it changes what the app does; each piece only makes it quicker or
// leaner, and each is easy to break by a change that looks unrelated. The
// switch is TAVOLIN_TUNING in the environment: unset or "on", every piece
// below is on; "off" (in any case) leaves every one out, and the app then
// runs as Qt and glibc run it by default (to tell whether a fault or a figure
// comes from the tuning); a comma list such as "-heap,-prefetch" leaves out
// the pieces named (by the names in Piece; an unknown name is logged and
// ignored).
//
// The pieces (what each costs or saves is measured by the benches named):
// - heap: reply-sized blocks stay in the heap, small blocks merge as they are
//   freed, the heap grows 16 MB at a time (HeapTuning::keepReplySizedBlocks,
//   core). bench_board_load, bench_app_start.
// - atlas: a 512-pixel texture atlas (TextureAtlasSize) instead of one sized
//   after the window, which the software GL driver keeps in the render
//   thread's heap. bench_app_memory.
// - plugins: the first window's QML plugins loaded ahead, before the GL
//   driver starts loading on its thread. bench_app_start.
// - prefetch: the stored board fetched ahead (BoardPrefetch, services; the
//   replies kept for the client in PrefetchedReplies, api). bench_app_start.
// - memoryback: the main view gives memory back once the issue panel has
//   closed and the window has drawn past it (MainView.qml, through
//   givesMemoryBack). bench_app_memory.
// - boardtrim: the board gives the memory a load let go of back to the
//   system, 3 s after the load (BoardViewModel, through BoardTuning, board).
//   bench_app_memory with BENCH_NO_PANELS=1.
// - glthread: the GL context the windows and the web pages share is made on
//   a thread of its own while the window's content is made (WebEngineSetup,
//   richtext) instead of in the application object's constructor, as the web
//   engine makes it. bench_app_start.
// - panelsahead: the detail panel's and the create sheet's files read ahead,
//   off the main thread, at the first quiet moment after the start
//   (MainView.qml, through readsPanelsAhead). No bench times the first
//   panel's opening yet.
// - regroup: the sidebar's release list regroups 100 ms after the board
//   shown changed (at most once per 100 ms) instead of at once, so a board
//   chosen again reads its pages and draws its cards first (MainViewModel,
//   through releaseRegroupDelay, main). bench_app_start, board chosen
//   (quiet machine, 2 cores, two runs each): at 2,000 issues 88-89 ms
//   (1.87-2.15x the raw fetch) without it against 66-69 ms (1.51x) with
//   it; at 5,000 117-139 ms (1.54-1.74x) against 102-106 ms (1.17-1.26x).
class PerformanceTuning : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool givesMemoryBack READ givesMemoryBack CONSTANT)
    Q_PROPERTY(bool readsPanelsAhead READ readsPanelsAhead CONSTANT)

public:
    static constexpr char switchVariable[] = "TAVOLIN_TUNING";

    // The pieces, each with the name the switch knows it by.
    enum class Piece {
        Heap,        // "heap"
        Atlas,       // "atlas"
        Plugins,     // "plugins"
        Prefetch,    // "prefetch"
        MemoryBack,  // "memoryback"
        BoardTrim,   // "boardtrim"
        GlThread,    // "glthread"
        PanelsAhead, // "panelsahead"
        Regroup,     // "regroup"
    };

    explicit PerformanceTuning(QObject *parent = nullptr);

    // Whether the switch leaves `piece` on.
    static bool has(Piece piece);

    // First thing in main(), before the application object: the heap and the
    // texture atlas. Logs the names the switch does not know.
    static void applyBeforeApplication();
    // As the one instance, before the GL driver starts loading on its thread:
    // the first window's QML plugins.
    static void applyAsTheOneInstance();

    // Whether the start fetches the stored board ahead.
    static bool fetchesStoredBoardAhead();
    // Whether the main view gives memory back after the panel closed.
    static bool givesMemoryBack();
    // Whether the board gives memory back after each load.
    static bool boardGivesMemoryBack();
    // Whether the shared GL context is made on a thread of its own.
    static bool makesGlContextOnAThread();
    // Whether the main view reads the panels' files ahead.
    static bool readsPanelsAhead();
    // Whether the release list regroups a moment after the board changed.
    static bool regroupsReleasesLater();
};
