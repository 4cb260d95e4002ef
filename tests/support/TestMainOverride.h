#pragma once

// Given to every test source ahead of its own includes: QTEST_MAIN and its
// kin register the test object with the folder's executable instead of
// defining main().

#include "support/TestRegistry.h"

#include <QTest>

#undef QTEST_MAIN_WRAPPER
#define QTEST_MAIN_WRAPPER(TestObject, ...)                                        \
    static int tavolinRun_##TestObject(int argc, char *argv[])                     \
    {                                                                              \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();         \
        __VA_ARGS__                                                                \
        TestObject tc;                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                 \
        return QTest::qExec(&tc, argc, argv);                                      \
    }                                                                              \
    [[maybe_unused]] static const bool tavolinRegistered_##TestObject =           \
        TestRegistry::add(__FILE__, &tavolinRun_##TestObject);
