#pragma once

// A test program that is also its own helper: started with "<test> --helper
// <mode> ..." it runs the mode instead of the tests, so the crash and two-instance
// tests need no second program.  The helper reports on stdout, one line per
// event, flushed at once so a kill loses no finished line; a message box is
// a failure: it is printed on stderr and ends the helper with code 3.

#include "common/Fakes.h"
#include "common/TestMain.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

inline void helperSays(const QByteArray &line)
{
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

inline void failOnAnyBox(FakeDialogs &dialogs)
{
    dialogs.onBox = [](const ShownBox &box) -> int {
        std::fprintf(stderr, "box \"%s\": %s\n", qPrintable(box.title), qPrintable(box.prompt));
        std::fflush(stderr);
        std::_Exit(3);
    };
}

// Starts this program as a helper, in the test that runs now: the program
// holds the other tests of its folder too.
inline void startHelper(QProcess &process, const QString &mode, const QStringList &arguments)
{
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setArguments(QStringList{TestMain::current(), QStringLiteral("--helper"), mode} + arguments);
    process.start();
}

// The last "<word> N" line the helper printed, 0 when none.
inline int lastCount(const QByteArray &output, const QByteArray &word)
{
    int last = 0;
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith(word + ' '))
            last = line.mid(word.size() + 1).toInt();
    }
    return last;
}
