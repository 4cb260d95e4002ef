#pragma once

#include <QStringList>

// Records every QML warning or error printed while it lives: binding loops,
// type and reference errors at run time, "Component is not ready", modules
// that are not installed, console.warn, a context property refused on a
// delegate's internal context. These go through Qt's message handler, not
// only the engine's warnings() signal. Recorders may nest; each collects
// what arrives while it lives. Messages still reach the console.
class QmlWarningRecorder
{
public:
    QmlWarningRecorder();
    ~QmlWarningRecorder();
    QmlWarningRecorder(const QmlWarningRecorder &) = delete;
    QmlWarningRecorder &operator=(const QmlWarningRecorder &) = delete;

    // Where the messages go (by default a list of the recorder's own).
    void setSink(QStringList *sink);
    QStringList warnings() const;
    void clear();

private:
    QStringList m_own;
    QStringList *m_sink = &m_own;
};

#define QML_VERIFY_NO_RECORDED_WARNINGS(recorder) \
    QVERIFY2((recorder).warnings().isEmpty(), qPrintable((recorder).warnings().join(QLatin1Char('\n'))))
