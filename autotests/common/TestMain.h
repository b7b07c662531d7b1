#pragma once

// The tests of one folder share one program: each tst_<name>.cpp registers
// its test class under its file's name, and the program runs the class its
// first argument names, with the rest of the arguments going to QtTest:
//
//   words_tests tst_wordlist -v2 sortOrder
//
// One compile and one link per folder instead of per file, while ctest still
// runs each class as a test of its own, in a process of its own.
//
// VELKO_TEST_MAIN, VELKO_TEST_GUILESS_MAIN and VELKO_TEST_APPLESS_MAIN make
// the same application object (and attributes) as QtTest's QTEST_MAIN,
// QTEST_GUILESS_MAIN and QTEST_APPLESS_MAIN.  A file with a main of its own
// writes it as `static int run(int argc, char **argv)` and registers it with
// VELKO_TEST_RUN(run).

#include <QApplication>
#include <QCoreApplication>
#include <QString>
#include <QtTest/qtest.h>

namespace TestMain {

using Run = int (*)(int argc, char **argv);

// Registers `run` under the base name of `sourceFile` (its __FILE__).
bool add(const char *sourceFile, Run run);

// The name this process was started with ("tst_wordlist"): a test that
// starts its own program again as a helper passes it first.
QString current();

} // namespace TestMain

#define VELKO_TEST_RUN(run) \
    [[maybe_unused]] static const bool velkoTestRegistered_##run = TestMain::add(__FILE__, run);

// The function names carry the class name, so that files batched into one
// compile do not clash.
#define VELKO_TEST_MAIN_WRAPPER(TestObject, ...) \
    static int velkoTestRun_##TestObject(int argc, char **argv) \
    { \
        QTest::Internal::callInitMain<TestObject>(); \
        __VA_ARGS__ \
        TestObject tc; \
        QTEST_SET_MAIN_SOURCE_PATH \
        return QTest::qExec(&tc, argc, argv); \
    } \
    VELKO_TEST_RUN(velkoTestRun_##TestObject)

#define VELKO_TEST_APP_SETUP(Application) \
    Application app(argc, argv); \
    app.setAttribute(Qt::AA_Use96Dpi, true);

#define VELKO_TEST_MAIN(TestObject) VELKO_TEST_MAIN_WRAPPER(TestObject, VELKO_TEST_APP_SETUP(QApplication))
#define VELKO_TEST_GUILESS_MAIN(TestObject) \
    VELKO_TEST_MAIN_WRAPPER(TestObject, VELKO_TEST_APP_SETUP(QCoreApplication))
#define VELKO_TEST_APPLESS_MAIN(TestObject) VELKO_TEST_MAIN_WRAPPER(TestObject)
