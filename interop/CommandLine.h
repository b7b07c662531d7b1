#pragma once

#include <QStringList>

class QTextStream;

// Import and export without a window, for scripts and for many files:
//   --import FILE... [--language NAME] [--category NAME] [--split-articles] [--keep-duplicates] [--encoding NAME]
//   --export FILE [--language NAME] [--category NAME]
//   --database PATH, --help
namespace CommandLine {

enum ExitCode { Success = 0, Failed = 1, UsageError = 2 };

// Whether the arguments (program name first) ask for the command line.
bool requested(const QStringList &arguments);

// Runs the command: what it did goes to `out`, a failure or a usage error
// to `err`.  The database is `--database` or the one the settings name.
int run(const QStringList &arguments, QTextStream &out, QTextStream &err);

QString helpText();

} // namespace CommandLine
