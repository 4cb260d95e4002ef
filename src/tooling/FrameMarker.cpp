#include "tooling/FrameMarker.h"

#include "app/AppState.h"
#include "app/TavolinApp.h"
#include "board/BoardViewModel.h"
#include "detail/IssueDetailViewModel.h"
#include "main/MainViewModel.h"

#include <QGuiApplication>
#include <QInputEvent>
#include <QQuickWindow>

#include <cstdio>
#include <ctime>

FrameMarker::FrameMarker(AppState *appState, QObject *parent) : QObject(parent), m_appState(appState)
{
    connect(appState, &AppState::mainViewModelChanged, this, &FrameMarker::watchBoard);
    watchBoard();
}

void FrameMarker::attachIfRequested(TavolinApp &app)
{
    if (!requested())
        return;
    auto *marker = new FrameMarker(app.appState(), &app);
    QObject::connect(&app, &TavolinApp::startStageReached, marker, [](const char *stage) { markPhase(stage); });
    QObject::connect(&app, &TavolinApp::mainWindowMade, marker, &FrameMarker::setWindow);
}

void FrameMarker::setWindow(QQuickWindow *window)
{
    m_window = window;
    // On the application: a shortcut's key press reaches the window only
    // as a shortcut override, sent to the item with the focus.
    qApp->installEventFilter(this);
    // Both run on the render thread (or the main thread with the basic
    // render loop); the main thread is blocked while the frame synchronises.
    connect(window, &QQuickWindow::beforeSynchronizing, this,
            [this] { m_cardsInFrame.store(m_cardsDue.exchange(-1)); }, Qt::DirectConnection);
    const bool everyFrame = everyFrameRequested();
    connect(window, &QQuickWindow::frameSwapped, this, [this, everyFrame] {
        const double now = monotonicMilliseconds();
        if (everyFrame)
            std::fprintf(stderr, "tavolin-frame swap %.3f\n", now);
        if (!m_firstShown.exchange(true))
            std::fprintf(stderr, "tavolin-frame first %.3f\n", now);
        if (const int issues = m_cardsInFrame.exchange(-1); issues >= 0)
            std::fprintf(stderr, "tavolin-frame cards %.3f %d\n", now, issues);
        std::fflush(stderr);
    }, Qt::DirectConnection);
    // A load that ended before the window was there shows in its first frame.
    if (m_board && !m_board->isLoading() && m_board->totalIssueCount() > 0)
        m_cardsDue.store(m_board->totalIssueCount());
}

void FrameMarker::markPhase(const char *name)
{
    if (!requested())
        return;
    std::fprintf(stderr, "tavolin-frame phase %s %.3f\n", name, monotonicMilliseconds());
    std::fflush(stderr);
}

bool FrameMarker::requested()
{
    return qEnvironmentVariableIsSet("TAVOLIN_FRAME_MARKER");
}

bool FrameMarker::everyFrameRequested()
{
    return qEnvironmentVariable("TAVOLIN_FRAME_MARKER") == QLatin1String("frames");
}

double FrameMarker::monotonicMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

bool FrameMarker::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove && static_cast<QMouseEvent *>(event)->buttons() != Qt::NoButton
        && everyFrameRequested()) {
        markMove(static_cast<QInputEvent *>(event)->timestamp());
        return QObject::eventFilter(watched, event);
    }
    const bool keyPressed = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
    if (!keyPressed && event->type() != QEvent::MouseButtonPress)
        return QObject::eventFilter(watched, event);
    if (keyPressed) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta)
            return QObject::eventFilter(watched, event);
    }
    // The event's time is the window system's milliseconds, 32 bits wide.
    const double now = monotonicMilliseconds();
    const auto made = static_cast<quint32>(static_cast<QInputEvent *>(event)->timestamp());
    const quint32 age = static_cast<quint32>(static_cast<quint64>(now)) - made;
    if (made != 0 && age < 10000 && made != m_lastInput) {
        m_lastInput = made;
        std::fprintf(stderr, "tavolin-frame input %.3f\n", double(static_cast<quint64>(now) - age));
        std::fflush(stderr);
    }
    return QObject::eventFilter(watched, event);
}

void FrameMarker::markMove(quint64 timestamp)
{
    // The same move reaches the filter once for the window, then for items.
    if (timestamp == 0 || timestamp == m_lastMove)
        return;
    m_lastMove = timestamp;
    const double now = monotonicMilliseconds();
    const quint32 age = static_cast<quint32>(static_cast<quint64>(now)) - static_cast<quint32>(timestamp);
    if (age >= 10000)
        return;
    std::fprintf(stderr, "tavolin-frame move %.3f %.3f\n", double(static_cast<quint64>(now) - age), now);
    std::fflush(stderr);
}

void FrameMarker::watchBoard()
{
    MainViewModel *hub = m_appState ? m_appState->mainViewModel() : nullptr;
    IssueDetailViewModel *detail = hub ? hub->detail() : nullptr;
    if (detail != m_detail) {
        if (m_detail)
            disconnect(m_detail->fieldEdits(), nullptr, this, nullptr);
        m_detail = detail;
        if (detail)
            connect(detail->fieldEdits(), &IssueFieldEdits::editingFieldChanged, this,
                    [this] { markState("editing", m_detail->fieldEdits()->editingFieldName()); });
    }
    BoardViewModel *board = hub ? hub->board() : nullptr;
    if (board == m_board)
        return;
    if (m_board)
        disconnect(m_board, nullptr, this, nullptr);
    m_board = board;
    if (!board)
        return;
    connect(board, &BoardViewModel::isLoadingChanged, this, &FrameMarker::boardLoadingChanged);
    connect(board, &BoardViewModel::selectedIssueKeyChanged, this,
            [this] { markState("selected", m_board->selectedIssueKey()); });
    if (board->isLoading())
        boardLoadingChanged();
}

void FrameMarker::markState(const char *kind, const QString &value)
{
    std::fprintf(stderr, "tavolin-frame %s %.3f %s\n", kind, monotonicMilliseconds(),
                 value.isEmpty() ? "-" : qUtf8Printable(value));
    std::fflush(stderr);
}

void FrameMarker::boardLoadingChanged()
{
    if (m_board && m_board->isLoading()) {
        std::fprintf(stderr, "tavolin-frame loading %.3f\n", monotonicMilliseconds());
        std::fflush(stderr);
        return;
    }
    if (m_board && !m_boardPhaseMarked) {
        m_boardPhaseMarked = true;
        markPhase("board");
    }
    if (!m_board || m_board->isLoading() || m_board->totalIssueCount() <= 0 || !m_window)
        return;
    m_cardsDue.store(m_board->totalIssueCount());
    m_window->update();
}
