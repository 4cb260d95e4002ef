#pragma once

#include "WindowDriving.h"

#include <QCoreApplication>
#include <QPointF>
#include <QQuickWindow>
#include <QQuickItem>
#include <QTest>
#include <QWheelEvent>

// A wheel turn (or a touchpad swipe, with pixel deltas) at a point of the
// window, delivered as the windowing system delivers it.
inline void sendWheel(QQuickWindow *window, QPointF at, QPoint angleDelta,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier, QPoint pixelDelta = QPoint())
{
    QWheelEvent event(at, window->mapToGlobal(at), pixelDelta, angleDelta, Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    // Half a second apart: separate turns, as a hand makes them (a list
    // works out its wheel speed from the time between events).
    static quint64 timestamp = 0;
    timestamp += 500;
    event.setTimestamp(timestamp);
    QCoreApplication::sendEvent(window, &event);
}

// Opens a combo box with a click and clicks its entry at `index` in the popup.
// Returns false when the popup did not open or has no such entry.
inline bool chooseComboEntry(QQuickItem *comboBox, int index)
{
    click(comboBox);
    if (QTest::currentTestFailed())
        return false;
    auto *popup = comboBox->property("popup").value<QObject *>();
    if (!popup || !QTest::qWaitFor([popup] { return popup->property("opened").toBool(); }))
        return false;
    // The pop-up's list makes its entries once it is laid out, which may
    // come a frame after the pop-up says it is open.
    QQuickItem *entry = nullptr;
    const auto entryMade = [&] {
        auto *list = popup->property("contentItem").value<QQuickItem *>();
        if (list)
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, entry), Q_ARG(int, index));
        return entry != nullptr;
    };
    if (!QTest::qWaitFor(entryMade))
        return false;
    click(entry);
    if (QTest::currentTestFailed())
        return false;
    return QTest::qWaitFor([popup] { return !popup->property("visible").toBool(); });
}
