#include "app/UserInputWatch.h"

#include <QCoreApplication>
#include <QEvent>

#include <limits>

UserInputWatch::UserInputWatch(QObject *parent) : QObject(parent)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

UserInputWatch::~UserInputWatch()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

qint64 UserInputWatch::msSinceInput() const
{
    return m_lastInput.isValid() ? m_lastInput.elapsed() : std::numeric_limits<qint64>::max();
}

bool UserInputWatch::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        m_lastInput.start();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
