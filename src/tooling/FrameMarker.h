#pragma once

#include <QObject>
#include <QPointer>

#include <atomic>

class AppState;
class BoardViewModel;
class IssueDetailViewModel;
class QQuickWindow;
class TavolinApp;

// For benchmarks that time the app from outside: says on standard error when
// the main window shows its first frame, and when it shows the first frame
// after each board load that ended with cards:
//     tavolin-frame first <ms>
//     tavolin-frame loading <ms>          (a board load starts)
//     tavolin-frame cards <ms> <issues>
//     tavolin-frame input <ms>            (a key or a mouse button pressed)
//     tavolin-frame selected <ms> <key>   (the issue the panel shows; "-": none)
//     tavolin-frame editing <ms> <field>  (the field being edited; "-": none)
// The last two say what a click did, so that a bench that clicks at fixed
// places finds out when one misses. With TAVOLIN_FRAME_MARKER=frames, also
//     tavolin-frame swap <ms>             (every frame shown)
//     tavolin-frame move <ms> <read ms>   (the pointer moved with a button held)
// for benches that time a drag.
// An input's <ms> is when the window system made the event (its timestamp,
// which the X server takes from the same clock), not when the app read it:
// the time the app took to read it counts too.
// <ms> is the monotonic clock (CLOCK_MONOTONIC) in milliseconds, the clock
// another process reads too. Exists only when TAVOLIN_FRAME_MARKER is set;
// the app never builds it otherwise (attachIfRequested).
class FrameMarker : public QObject
{
    Q_OBJECT
public:
    // When TAVOLIN_FRAME_MARKER is set, makes a marker for `app`, which marks
    // the stages of its start and its main window's frames. Call before
    // app.start().
    static void attachIfRequested(TavolinApp &app);

    // Made before the window is loaded, so that it sees the first board
    // load start; the window is given once it is there.
    explicit FrameMarker(AppState *appState, QObject *parent = nullptr);
    void setWindow(QQuickWindow *window);

    static bool requested();
    // Every frame and every drag move marked (TAVOLIN_FRAME_MARKER=frames).
    static bool everyFrameRequested();
    static double monotonicMilliseconds();
    // Says that the start reached a stage ("app": the application's objects
    // made; "content": the window's content made; "window": the window
    // made; "board": the first board load ended), when the marker is asked
    // for:
    //     tavolin-frame phase <name> <ms>
    static void markPhase(const char *name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchBoard();
    void boardLoadingChanged();
    static void markState(const char *kind, const QString &value);
    void markMove(quint64 timestamp);

    QPointer<QQuickWindow> m_window;
    QPointer<AppState> m_appState;
    QPointer<BoardViewModel> m_board;
    QPointer<IssueDetailViewModel> m_detail;
    // Set on the main thread when a load ended with cards; taken by the
    // render thread while the main thread waits (synchronising the frame).
    std::atomic<int> m_cardsDue{-1};
    // The issues of the frame being rendered, -1 when it is not one to mark.
    std::atomic<int> m_cardsInFrame{-1};
    std::atomic<bool> m_firstShown{false};
    bool m_boardPhaseMarked = false;
    // An event goes through the filter more than once (to the window,
    // then to items); it is marked once.
    quint32 m_lastInput = 0;
    quint64 m_lastMove = 0;
};
