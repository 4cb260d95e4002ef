#include "support/QmlWarningRecorder.h"

#include <QMutex>
#include <QtGlobal>

namespace {

// One handler is installed while any recorder lives.
QMutex s_mutex;
QList<QStringList **> s_sinks;
QtMessageHandler s_previous = nullptr;

bool comesFromQml(const QMessageLogContext &context, const QString &message)
{
    const QByteArray category(context.category ? context.category : "");
    return category == "qml" || category == "js" || category.startsWith("qt.qml")
           || message.contains(QLatin1String("qrc:/")) || message.contains(QLatin1String(".qml:"))
           || message.startsWith(QLatin1String("QQmlComponent"))
           // A control that sets context properties on its delegates (MonthGrid's
           // "pressed") met a delegate from a bound component: printed without
           // a category or a file name.
           || message.startsWith(QLatin1String("QQmlContext: Cannot set property on internal context"));
}

void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    QtMessageHandler previous;
    {
        QMutexLocker lock(&s_mutex);
        if (type != QtDebugMsg && type != QtInfoMsg && comesFromQml(context, message)) {
            for (QStringList **sink : std::as_const(s_sinks))
                (*sink)->append(message);
        }
        previous = s_previous;
    }
    if (previous)
        previous(type, context, message);
}

} // namespace

QmlWarningRecorder::QmlWarningRecorder()
{
    QMutexLocker lock(&s_mutex);
    if (s_sinks.isEmpty())
        s_previous = qInstallMessageHandler(handler);
    s_sinks.append(&m_sink);
}

QmlWarningRecorder::~QmlWarningRecorder()
{
    QMutexLocker lock(&s_mutex);
    s_sinks.removeOne(&m_sink);
    if (s_sinks.isEmpty()) {
        qInstallMessageHandler(s_previous);
        s_previous = nullptr;
    }
}

void QmlWarningRecorder::setSink(QStringList *sink)
{
    QMutexLocker lock(&s_mutex);
    m_sink = sink ? sink : &m_own;
}

QStringList QmlWarningRecorder::warnings() const
{
    QMutexLocker lock(&s_mutex);
    return *m_sink;
}

void QmlWarningRecorder::clear()
{
    QMutexLocker lock(&s_mutex);
    m_sink->clear();
}
