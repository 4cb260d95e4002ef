#include "app/WindowStateManager.h"

#include "app/AppLogging.h"
#include "app/PreferencesStore.h"

#include <QGuiApplication>
#include <QJsonObject>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

QList<QRect> connectedScreenAreas()
{
    QList<QRect> areas;
    for (QScreen *screen : QGuiApplication::screens())
        areas.append(screen->availableGeometry());
    return areas;
}

// Stored numbers are rounded to whole pixels; absurd values are bounded so
// the conversion stays defined.
int toPixels(double value)
{
    constexpr double limit = 1 << 24;
    return static_cast<int>(std::lround(std::clamp(value, -limit, limit)));
}

QString describe(const QRect &rect)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

} // namespace

WindowStateManager::WindowStateManager(PreferencesStore *store, QObject *parent)
    : QObject(parent),
      m_store(store),
      m_screenAreas(connectedScreenAreas),
      m_positionsSupported(!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
{
}

QRect WindowStateManager::fitFrame(const QRect &frame, const QRect &area, QSize minimumSize)
{
    const QSize floor = minimumSize.expandedTo(QSize(1, 1));
    // A window never larger than its screen, never smaller than it may be.
    int width = std::max(std::min(frame.width(), area.width()), floor.width());
    int height = std::max(std::min(frame.height(), area.height()), floor.height());
    auto place = [](int origin, int size, int areaStart, int areaSize) {
        if (size >= areaSize)
            return areaStart;
        return std::clamp(origin, areaStart, areaStart + areaSize - size);
    };
    return QRect(place(frame.x(), width, area.x(), area.width()), place(frame.y(), height, area.y(), area.height()),
                 width, height);
}

std::optional<QRect> WindowStateManager::loadFrame(QSize minimumSize, QMargins frameMargins) const
{
    const QJsonValue stored = m_store->value(QString::fromLatin1(frameKey));
    if (!stored.isObject())
        return std::nullopt;
    const QJsonObject frame = stored.toObject();
    double values[4] = {};
    const char *const names[4] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i) {
        const QJsonValue value = frame.value(QString::fromLatin1(names[i]));
        if (!value.isDouble())
            return std::nullopt;
        values[i] = value.toDouble();
    }
    const QRect rect(toPixels(values[0]), toPixels(values[1]), toPixels(values[2]), toPixels(values[3]));
    // The stored geometry is the window's inside: with the frame around it,
    // it has the screen's area less the frame.
    QList<QRect> areas = m_screenAreas ? m_screenAreas() : QList<QRect>();
    for (QRect &area : areas)
        area = area.marginsRemoved(frameMargins);
    // Without positions the saved place means nothing; the size still does.
    if (!m_positionsSupported) {
        if (areas.isEmpty())
            return QRect(rect.topLeft(), rect.size().expandedTo(minimumSize.expandedTo(QSize(1, 1))));
        const QRect fitted = fitFrame(QRect(areas.first().topLeft(), rect.size()), areas.first(), minimumSize);
        return QRect(rect.topLeft(), fitted.size());
    }
    // A saved rectangle is normalised before it is compared: a negative size
    // still marks a place on a screen.
    const QRect probe(rect.topLeft(), rect.size().expandedTo(QSize(1, 1)));
    const QRect *best = nullptr;
    qint64 bestOverlap = -1;
    for (const QRect &area : areas) {
        const QRect overlap = area.intersected(probe);
        const qint64 size = overlap.isEmpty() ? -1 : qint64(overlap.width()) * overlap.height();
        if (size > bestOverlap) {
            bestOverlap = size;
            best = &area;
        }
    }
    if (best && bestOverlap >= 0) {
        const QRect fitted = fitFrame(rect, *best, minimumSize);
        if (fitted != rect)
            qCInfo(lcUi, "Saved frame %s adjusted to %s to fit the screen", qPrintable(describe(rect)),
                   qPrintable(describe(fitted)));
        return fitted;
    }
    qCInfo(lcUi, "Saved frame not visible on current screens, ignoring");
    return std::nullopt;
}

void WindowStateManager::saveFrame(const QRect &frame)
{
    QJsonObject stored;
    stored.insert(QStringLiteral("x"), double(frame.x()));
    stored.insert(QStringLiteral("y"), double(frame.y()));
    stored.insert(QStringLiteral("width"), double(frame.width()));
    stored.insert(QStringLiteral("height"), double(frame.height()));
    // A live resize or move saves at every step: the file is written once
    // the window rests.
    m_store->setValue(QString::fromLatin1(frameKey), stored, PreferencesStore::Write::WhenSettled);
    qCDebug(lcUi, "Saved window frame: %s", qPrintable(describe(frame)));
}

void WindowStateManager::placeOver(QWindow *window, QWindow *over) const
{
    if (!window || !over || !m_positionsSupported)
        return;
    const QMargins margins = over->frameMargins();
    const QSize frameSize(margins.left() + margins.right(), margins.top() + margins.bottom());
    const QRect overFrame = over->frameGeometry();
    const QList<QRect> areas = m_screenAreas ? m_screenAreas() : QList<QRect>();
    const QRect *best = nullptr;
    qint64 bestOverlap = -1;
    for (const QRect &area : areas) {
        const QRect overlap = area.intersected(overFrame);
        const qint64 size = overlap.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height();
        if (size > bestOverlap) {
            bestOverlap = size;
            best = &area;
        }
    }
    QRect outer(QPoint(0, 0), window->size() + frameSize);
    outer.moveCenter(overFrame.center());
    if (best)
        outer = fitFrame(outer, *best, QSize(1, 1) + frameSize);
    const QSize inner = outer.size() - frameSize;
    if (inner != window->size())
        window->resize(inner);
    window->setPosition(outer.topLeft() + QPoint(margins.left(), margins.top()));
}

bool WindowStateManager::isFrameVisible(const QRect &frame) const
{
    const QList<QRect> areas = m_screenAreas ? m_screenAreas() : QList<QRect>();
    for (const QRect &area : areas) {
        if (area.intersects(frame))
            return true;
    }
    return false;
}

void WindowStateManager::observeWindow(QWindow *window)
{
    if (!window || m_observed.contains(window))
        return;
    m_observed.append(window);
    const QPointer<WindowStateManager> self(this);
    const QPointer<QWindow> observed(window);
    auto save = [self, observed] {
        QMetaObject::invokeMethod(
            qApp,
            [self, observed] {
                if (self && observed)
                    self->saveFrame(observed->geometry());
            },
            Qt::QueuedConnection);
    };
    connect(window, &QWindow::xChanged, this, save);
    connect(window, &QWindow::yChanged, this, save);
    connect(window, &QWindow::widthChanged, this, save);
    connect(window, &QWindow::heightChanged, this, save);
}

bool WindowStateManager::restoreFrame(QWindow *window)
{
    if (!window)
        return false;
    bool applied = false;
    // A window the user has maximised or made full-screen (before the
    // restore, or before signing in again) stays so.
    if (window->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        observeWindow(window);
        return false;
    }
    if (const std::optional<QRect> frame = loadFrame(window->minimumSize(), window->frameMargins())) {
        if (m_positionsSupported)
            window->setGeometry(*frame);
        else
            window->resize(frame->size());
        applied = true;
    } else {
        fitToScreen(window);
    }
    observeWindow(window);
    return applied;
}

bool WindowStateManager::fitToScreen(QWindow *window) const
{
    // A window the user has maximised or made full-screen is the screen's
    // own size already.
    if (!window || (window->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return false;
    const QList<QRect> areas = m_screenAreas ? m_screenAreas() : QList<QRect>();
    if (areas.isEmpty())
        return false;
    const QMargins margins = window->frameMargins();
    const QRect inside = window->geometry();
    const QRect *best = &areas.first();
    if (m_positionsSupported) {
        qint64 bestOverlap = -1;
        for (const QRect &area : areas) {
            const QRect overlap = area.intersected(inside.marginsAdded(margins));
            const qint64 size = overlap.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height();
            if (size > bestOverlap) {
                bestOverlap = size;
                best = &area;
            }
        }
    }
    const QRect fitted = fitFrame(inside, best->marginsRemoved(margins), window->minimumSize());
    if (fitted == inside || (!m_positionsSupported && fitted.size() == inside.size()))
        return false;
    qCInfo(lcUi, "Window %s fitted to the screen as %s", qPrintable(describe(inside)), qPrintable(describe(fitted)));
    if (m_positionsSupported)
        window->setGeometry(fitted);
    else
        window->resize(fitted.size());
    return true;
}
