#pragma once

#include "richtext/WebEngineSetup.h"

#include <QGuiApplication>
#include <QTest>

// The main() of a test that loads web pages: Qt WebEngine must be prepared
// before the application object exists.
#define TAVOLIN_WEBENGINE_TEST_MAIN(TestClass)          \
    int main(int argc, char *argv[])                    \
    {                                                   \
        WebEngineSetup::prepare();                      \
        QGuiApplication app(argc, argv);                \
        app.setAttribute(Qt::AA_Use96Dpi, true);        \
        TestClass test;                                 \
        QTEST_SET_MAIN_SOURCE_PATH                      \
        return QTest::qExec(&test, argc, argv);         \
    }
