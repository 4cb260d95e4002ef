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
// What each piece buys, each left out alone against all on, as measured by
// the benches on the development machine (8 cores, the benches on 4 of them,
// Xvfb, OpenGL through llvmpipe; 2,000-issue board; the median of the runs'
// medians, their range in brackets):
// - The heap (HeapTuning::keepReplySizedBlocks, core): reply-sized blocks
//   stay in the heap, small blocks merge as they are freed, the heap grows
//   16 MB at a time. bench_board_load, the board's load through the service:
//   50 [48-56] ms against 207 [176-232] ms; bench_app_start, Ctrl+R to the
//   refreshed cards: 64 [58-81] ms against 89 [85-124] ms, launch to the
//   first frame with cards: 666 [606-940] ms against 794 [684-935] ms.
// - A 512-pixel texture atlas (TextureAtlasSize) instead of one sized after
//   the window (8 MB, which the software GL driver keeps in the render
//   thread's heap): bench_app_memory (40 refreshes, idle machine), RSS after
//   the last refresh 328.2 MB against 336.1 MB left out, the render thread's
//   heap 42.2-43.4 MB against 47.2-48.1 MB; the start is the same either
//   way (launch to cards 519 and 531 ms left out, against 505 and 541 ms).
// - The first window's QML plugins loaded ahead (QmlPluginsAhead), before
//   the GL driver starts loading on its thread: bench_app_start (3 rounds,
//   two passes on an idle machine, interleaved), launch to the first frame
//   with cards: 505 and 541 ms against 583 and 674 ms left out.
// - The stored board fetched ahead (BoardPrefetch, services; the replies
//   kept for the client in PrefetchedReplies, api): bench_app_start, launch
//   to the first frame with cards: 666 [606-940] ms against 884 [846-996] ms;
//   the board in at 480 [451-654] ms from launch against 788 [752-873] ms.
// - The main view gives memory back once the issue panel has closed and the
//   window has drawn past it (MainView.qml, through givesMemoryBack):
//   bench_app_memory (60 refreshes, ten issues and the editor opened after
//   every tenth), RSS after the last refresh: 330 [325-332] MB against
//   361 [353-366] MB; the render thread's heap 48 [42-49] MB against
//   57 [56-58] MB.
// - The board gives the memory a load let go of back to the system, 3 s
//   after the load (BoardViewModel, through BoardTuning, board):
//   bench_app_memory (40 refreshes, BENCH_NO_PANELS=1, a busy machine: load
//   13-15), the median RSS after refreshes 31-40: 311.2 MB against 320.1 MB
//   left out; the anonymous memory 132.8-134.4 MB against 143.1-144.2 MB.
// - The GL context the windows and the web pages share is made on a thread
//   of its own while the window's content is made (WebEngineSetup, richtext)
//   instead of in the application object's constructor, as the web engine
//   makes it: bench_app_start (3 rounds, 2,000 issues, a busy machine: load
//   12-14), launch to the first frame with cards: 1655 (min 1539) ms against
//   1863 (min 1680) ms left out; the application's objects made at 264 ms
//   against 560 ms.
// - The detail panel's and the create sheet's files read ahead, off the main
//   thread, at the first quiet moment after the start (MainView.qml, through
//   readsPanelsAhead). No bench times the first panel's opening yet.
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
};
