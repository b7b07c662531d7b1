#pragma once

// The program's command line run in the test's process, its two streams
// caught.

#include "interop/CommandLine.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

struct CommandLineRun
{
    int code;
    QString out;
    QString err;
};

inline CommandLineRun runCommandLine(const QStringList &arguments)
{
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    const int code = CommandLine::run(QStringList{QStringLiteral("velko-vocabulary")} + arguments, outStream, errStream);
    outStream.flush();
    errStream.flush();
    return {code, out, err};
}
