#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The start and memory tuning of the app, in one place with one switch.
// None of it changes what the app does; each piece only makes it quicker or
// leaner, and each is easy to break by a change that looks unrelated. The
// switch is TAVOLIN_TUNING in the environment: unset or "on", every piece
// below is on; "off" (in any case) leaves every one out, and the app then
// runs as Qt and glibc run it by default (to tell whether a fault or a figure
// comes from the tuning); a comma list such as "-heap,-atlas" leaves out the
// pieces named (by the names below; an unknown name is logged and ignored).
//
// What each piece buys, as measured by the benches on the development
// machine (8 cores, Xvfb, OpenGL through llvmpipe; 2,000-issue board unless
// said otherwise; bench_app_start, bench_board_load, bench_app_memory):
// - The heap (HeapTuning::keepReplySizedBlocks, core): reply-sized blocks
//   stay in the heap (loads were 2-4 times slower without the fixed
//   thresholds); small blocks merge as they are freed (the process's
//   processor time per load -14%: 3,813 against 4,420 ms over 40 loads); the
//   heap grows 16 MB at a time (the window's content made at 309 against
//   338 ms, the first frame at 516 against 548 ms).
// - A 512-pixel texture atlas (TextureAtlasSize): the first frame no longer
//   clears an 8 MB texture; its render step 6-36 ms against 45-46 ms, the
//   start's board load 452-481 ms against 516-531 ms.
// - No frame delay (UpdateRequestDelay): a frame asked for starts 0.4-0.9 ms
//   after the change instead of 5.2-5.7 ms: a refresh, a board chosen, a key.
// - The first window's QML plugins loaded ahead (QmlPluginsAhead): the
//   window's types are read at 128-158 ms from launch instead of 232-278 ms
//   (waiting for the GL driver's load); the whole start 0-35 ms sooner.
// - The stored board fetched ahead (BoardPrefetch, services; the replies
//   kept for the client in PrefetchedReplies, api): the cards drawn 232 ms
//   after the first frame instead of 320-470 ms.
// - The first frame waits for the stored board (at most 100 ms,
//   AppState::letStartingBoardArrive): the first frame shows the cards
//   instead of an empty board one frame (about 100 ms) before them; at
//   5,000 issues the first frame with cards at 754.9 against 784.2 ms.
// - The main view gives memory back once the issue panel has closed and the
//   window has drawn past it (MainView.qml, through givesMemoryBack): 319-334
//   MB held after 300 refreshes against 353-372 MB, and the growth from 30 to
//   300 refreshes mostly within 5 MB instead of +9 to +18 MB; waiting for the
//   frames kept the render thread's heap at 42 MB instead of 44-48 MB.
class PerformanceTuning : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool givesMemoryBack READ givesMemoryBack CONSTANT)

public:
    static constexpr char switchVariable[] = "TAVOLIN_TUNING";

    // The pieces, each with the name the switch knows it by.
    enum class Piece {
        Heap,       // "heap"
        Atlas,      // "atlas"
        FrameDelay, // "framedelay"
        Plugins,    // "plugins"
        Prefetch,   // "prefetch"
        FirstFrame, // "firstframe"
        MemoryBack, // "memoryback"
    };

    explicit PerformanceTuning(QObject *parent = nullptr);

    // Whether the switch leaves `piece` on.
    static bool has(Piece piece);

    // First thing in main(), before the application object: the heap, the
    // texture atlas and the frame delay. Logs the names the switch does not
    // know.
    static void applyBeforeApplication();
    // As the one instance, before the GL driver starts loading on its thread:
    // the first window's QML plugins.
    static void applyAsTheOneInstance();

    // Whether the start fetches the stored board ahead.
    static bool fetchesStoredBoardAhead();
    // Whether the window's first frame waits for the stored board.
    static bool waitsForStartingBoard();
    // Whether the main view gives memory back after the panel closed.
    static bool givesMemoryBack();
};
