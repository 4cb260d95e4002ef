#pragma once

#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <optional>

class PreferencesStore;
class QWindow;

// Keeps the main window's place and size across launches under the
// preference "windowFrame" ({"x", "y", "width", "height"}, numbers). The
// stored rectangle is the window's client geometry (without the window
// manager's frame), in screen coordinates with the origin at the top left.
// A saved frame is given back only while it still intersects the available
// area of a connected screen, and then made to fit: its size clamped to that
// screen's available area and to the window's minimum size, and moved onto
// the screen. Where the platform ignores window positions (Wayland), only the
// size is restored (clamped to the first screen). Without a saved frame the
// window keeps the size it opened with, made to fit its screen as well. The
// window manager's frame is counted in wherever it is known.
class WindowStateManager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")

public:
    static constexpr char frameKey[] = "windowFrame";

    // The available areas of the connected screens, in the order the
    // platform lists them. Injectable for tests.
    using ScreenAreas = std::function<QList<QRect>()>;

    explicit WindowStateManager(PreferencesStore *store, QObject *parent = nullptr);

    void setScreenAreas(ScreenAreas screenAreas) { m_screenAreas = std::move(screenAreas); }
    // False on Wayland, where clients cannot place their windows.
    void setPositionsSupported(bool supported) { m_positionsSupported = supported; }
    bool positionsSupported() const { return m_positionsSupported; }

    // The saved frame, fitted to the screen it overlaps most and to
    // `minimumSize`, or nothing when none is stored, it is incomplete or of
    // another kind (silently), or it lies outside every screen (logged).
    // `frameMargins`: the window manager's frame around the stored geometry,
    // which must fit on the screen as well.
    std::optional<QRect> loadFrame(QSize minimumSize = QSize(), QMargins frameMargins = QMargins()) const;
    // `frame` made to fit `area`: size clamped to the area and to
    // `minimumSize` (at least 1 × 1), then moved inside it.
    static QRect fitFrame(const QRect &frame, const QRect &area, QSize minimumSize);
    void saveFrame(const QRect &frame);
    // Places a window of the app before it shows: centred over `over` (the
    // window it belongs to), sized and moved to show whole on the screen
    // `over` lies on most. Its window manager's frame is taken to be as
    // thick as that of `over`. Nothing happens where windows can't be placed.
    Q_INVOKABLE void placeOver(QWindow *window, QWindow *over) const;
    bool isFrameVisible(const QRect &frame) const;

    // From now on saves the window's frame after each move and resize
    // (observing a window twice changes nothing).
    // The save runs from the event loop and reads the frame at that moment.
    void observeWindow(QWindow *window);

    // The delayed restore of the main window: applies the saved frame (or,
    // with none, fits the window as it is to its screen), then observes the
    // window (once, however often it is restored). The window is the app's
    // main window whatever its title (it follows the board). Returns whether
    // a saved frame was applied.
    bool restoreFrame(QWindow *window);
    // Makes the window, its frame included, fit the available area of the
    // screen it lies on most: its size clamped to that area (not below its
    // minimum size), then moved inside. Where windows can't be placed, only
    // the size is fitted, to the first screen. Returns whether it changed.
    bool fitToScreen(QWindow *window) const;

private:
    PreferencesStore *m_store;
    ScreenAreas m_screenAreas;
    bool m_positionsSupported = true;
    QList<QPointer<QWindow>> m_observed;
};
