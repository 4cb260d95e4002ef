#pragma once

#include "support/QmlWarningRecorder.h"

#include <QQmlEngine>
#include <QStringList>
#include <QVariantMap>
#include <memory>

// Loads one QML file of the Tavolin module (path relative to src/, e.g.
// "board/views/BoardColumnView.qml") with the given initial properties, and
// records every QML warning or error the engine reports while it lives.
// Tests check warnings() is empty, or use QML_LOAD_CLEAN, which fails the
// test on the first warning.
class QmlViewLoader
{
public:
    QmlViewLoader();
    ~QmlViewLoader();

    QQmlEngine &engine() { return *m_engine; }

    // Returns the created root object (owned by the caller) or null on error.
    std::unique_ptr<QObject> load(const QString &pathInModule,
                                  const QVariantMap &initialProperties = {});

    QStringList warnings() const { return m_warnings; }

private:
    std::unique_ptr<QQmlEngine> m_engine;
    QStringList m_warnings;
    QmlWarningRecorder m_recorder;
};

#define QML_LOAD_CLEAN(loader, object, path, properties)                              \
    auto object = (loader).load(path, properties);                                    \
    QVERIFY2(object, qPrintable((loader).warnings().join(QLatin1Char('\n'))));        \
    QVERIFY2((loader).warnings().isEmpty(), qPrintable((loader).warnings().join(QLatin1Char('\n'))))

#define QML_VERIFY_NO_WARNINGS(loader) \
    QVERIFY2((loader).warnings().isEmpty(), qPrintable((loader).warnings().join(QLatin1Char('\n'))))
