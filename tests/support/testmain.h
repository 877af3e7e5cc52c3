#pragma once

#include <QTest>

#include "app/CQuorvelApp.h"

// Like QTEST_MAIN, but the application object is the program's own, so the windows find
// the settings store where the program keeps it.
#define QUORVEL_TEST_MAIN(TestObject)            \
    int main(int argc, char** argv) {            \
        CQuorvelApp app(argc, argv);             \
        app.setAttribute(Qt::AA_Use96Dpi, true); \
        TestObject tc;                           \
        return QTest::qExec(&tc, argc, argv);    \
    }
