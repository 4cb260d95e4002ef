#pragma once

#include "richtext/WebEngineSetup.h"

#include <QGuiApplication>
#include <QTest>

// The entry of a test that loads web pages: Qt WebEngine must be prepared
// before the application object exists.
#define TAVOLIN_WEBENGINE_TEST_MAIN(TestClass) \
    QTEST_MAIN_WRAPPER(TestClass, WebEngineSetup::prepare(); QTEST_QAPP_SETUP(QGuiApplication))
