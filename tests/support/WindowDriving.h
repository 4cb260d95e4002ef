#pragma once

#include "QuickItems.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

// Finding and pressing what a user sees in a real window (see SignedInApp).

// The first shown item called `objectName` below root.
inline QQuickItem *visibleItem(QObject *root, const QString &objectName)
{
    for (QObject *object : allObjects(root)) {
        auto *item = qobject_cast<QQuickItem *>(object);
        if (item && item->objectName() == objectName && item->isVisible() && item->width() > 0)
            return item;
    }
    return nullptr;
}

// The shown item of a popup, a menu or a list whose text is `text`, of the
// class `className` when one is given.
inline QQuickItem *visibleItemWithText(QObject *root, const QString &text, const char *className = nullptr)
{
    for (QObject *object : allObjects(root)) {
        auto *item = qobject_cast<QQuickItem *>(object);
        if (!item || !item->isVisible() || item->width() <= 0 || (className && !item->inherits(className)))
            continue;
        if (item->property("text").toString() == text)
            return item;
    }
    return nullptr;
}

// The item a left press at `scenePoint` goes to first: the topmost shown
// item there that takes presses, as the window hands them out.
inline QQuickItem *pressTakerAt(QQuickItem *item, QPointF scenePoint)
{
    if (!item->isVisible() || !item->isEnabled())
        return nullptr;
    const QPointF local = item->mapFromScene(scenePoint);
    const bool inside = item->contains(local);
    if (item->clip() && !inside)
        return nullptr;
    QList<QQuickItem *> children = item->childItems();
    std::stable_sort(children.begin(), children.end(),
                     [](const QQuickItem *a, const QQuickItem *b) { return a->z() < b->z(); });
    for (auto child = children.crbegin(); child != children.crend(); ++child) {
        if (QQuickItem *taker = pressTakerAt(*child, scenePoint))
            return taker;
    }
    return inside && (item->acceptedMouseButtons() & Qt::LeftButton) ? item : nullptr;
}

// Whether a press at `scenePoint` of the item's window reaches the item (or
// an item inside it) first: an item just shown in a layout sits at its old
// place, over others, until the window's next layout pass.
inline bool reaches(QQuickItem *item, QPointF scenePoint)
{
    if (!item || !item->window())
        return false;
    for (QQuickItem *at = pressTakerAt(item->window()->contentItem(), scenePoint); at; at = at->parentItem()) {
        if (at == item)
            return true;
    }
    return false;
}

// A click in the middle of the item, through its window.
inline void click(QQuickItem *item, Qt::MouseButton button = Qt::LeftButton)
{
    QVERIFY(item);
    QQuickWindow *window = item->window();
    QVERIFY(window);
    const QPointF center = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    // A click outside the window reaches nothing: say so rather than miss.
    QVERIFY2(QRectF(0, 0, window->width(), window->height()).contains(center),
             qPrintable(QStringLiteral("%1 lies at %2,%3, outside its %4x%5 window")
                            .arg(item->objectName()).arg(center.x()).arg(center.y())
                            .arg(window->width()).arg(window->height())));
    QTest::mouseClick(window, button, Qt::NoModifier, center.toPoint());
}

// A click in the middle of the item once a press there reaches it: the
// entries of a menu just opened are made at the top of its list and take
// their places a frame later, as does an item just shown in a layout. The
// last entry made lies on top of that pile, so a press there reaches it
// before its place is final: a frame is drawn first, which lays out what
// waited for it.
inline void clickOnceReached(QQuickItem *item)
{
    QVERIFY(item);
    QQuickWindow *window = item->window();
    QVERIFY(window);
    const auto middle = [item] { return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)); };
    QSignalSpy frames(window, &QQuickWindow::frameSwapped);
    window->update();
    QTRY_VERIFY(frames.count() > 0);
    QTRY_VERIFY2(reaches(item, middle()), qPrintable(item->objectName()));
    click(item);
}

// Scrolls the flickables that hold `item`, down and across, until the whole
// item shows in its window, as the user's scroll wheel would.
inline void scrollIntoView(QQuickItem *item)
{
    QVERIFY(item);
    // The offset that brings [start, end] of the content into [0, size),
    // within [origin, origin + extent - size].
    const auto wantedOffset = [](qreal offset, qreal start, qreal end, qreal size, qreal origin, qreal extent) {
        qreal wanted = offset;
        if (end > size)
            wanted = offset + end - size + 8;
        if (start < 0)
            wanted = offset + start - 8;
        return qBound<qreal>(origin, wanted, origin + qMax<qreal>(0, extent - size));
    };
    for (QQuickItem *flickable = item->parentItem(); flickable; flickable = flickable->parentItem()) {
        if (!flickable->inherits("QQuickFlickable"))
            continue;
        const QRectF shown = item->mapRectToItem(flickable, QRectF(0, 0, item->width(), item->height()));
        flickable->setProperty("contentY",
                               wantedOffset(flickable->property("contentY").toReal(), shown.top(), shown.bottom(),
                                            flickable->height(), flickable->property("originY").toReal(),
                                            flickable->property("contentHeight").toReal()));
        flickable->setProperty("contentX",
                               wantedOffset(flickable->property("contentX").toReal(), shown.left(), shown.right(),
                                            flickable->width(), flickable->property("originX").toReal(),
                                            flickable->property("contentWidth").toReal()));
    }
}

// Scrolls `item` into view until it stays put there: a panel just filled
// still moves its rows for a moment.
inline void settleIntoView(QQuickItem *item)
{
    QVERIFY(item);
    QPointF last(-1, -1);
    QTRY_VERIFY([&] {
        scrollIntoView(item);
        const QPointF now = item->mapToScene(QPointF(0, 0));
        const bool settled = now == last;
        last = now;
        return settled;
    }());
}

// Qt 6.4 has no keyClicks for a QWindow.
inline void typeText(QWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

// The shown top-level window with that title.
inline QQuickWindow *visibleWindowTitled(const QString &title)
{
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && window->title() == title)
            return qobject_cast<QQuickWindow *>(window);
    }
    return nullptr;
}

// Runs the event loop as the app's own does until `done` holds, or `timeoutMs`
// passed. For waits on a stream of small steps, such as an upload's body
// going out 16 KB a round of events: QTRY's waits sleep 10 ms between rounds
// and would slow those to a crawl.
inline bool runUntil(const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, [&] { loop.exit(1); });
    check.start(20);
    return loop.exec() == 0;
}
