#pragma once

#include <QtQml/qqmlregistration.h>

#include <QDateTime>
#include <QObject>
#include <QTimer>

// The one clock that relative times ("5 min. ago") follow: `now` moves on
// every second, but only while some binding reads it; with nothing shown
// that uses it, the timer stops.
class RelativeTimeClock : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QDateTime now READ now NOTIFY nowChanged)

public:
    explicit RelativeTimeClock(QObject *parent = nullptr);

    QDateTime now() const;

    static constexpr int tickMs = 1000;

signals:
    void nowChanged();

private:
    void tick();

    mutable QTimer m_timer;
};
