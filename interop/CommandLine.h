#pragma once

#include <QByteArray>
#include <QChar>
#include <QStringList>
#include <functional>

class Database;
class QTextStream;

// Import and export without a window, for scripts and for many files:
//   --import FILE... [--language NAME] [--category NAME] [--split-articles] [--keep-duplicates] [--encoding NAME]
//   --export FILE [--language NAME] [--category NAME]
//   --print-pdf FILE [--language NAME] [--category NAME] [--layout list|test|cards]
//               [--direction english|foreign|mixed]
//   --database PATH, --help
namespace CommandLine {

enum ExitCode { Success = 0, Failed = 1, UsageError = 2 };

// Whether the arguments (program name first) ask for the command line.
bool requested(const QStringList &arguments);

// Whether the arguments ask for a printout: the program then needs fonts,
// which the core library has none of.
bool printRequested(const QStringList &arguments);

// Lays out the words of a lesson ('T'), a language ('S') or the whole file
// ('R') as a PDF file's bytes; `layout` and `direction` as --layout and
// --direction name them.  The program gives one; without it --print-pdf fails.
using PdfMaker = std::function<QByteArray(Database &db, QChar kind, qint64 id, const QString &layout,
                                          const QString &direction)>;

// Runs the command: what it did goes to `out`, a failure or a usage error
// to `err`.  The database is `--database` or the one the settings name.
int run(const QStringList &arguments, QTextStream &out, QTextStream &err, const PdfMaker &makePdf = {});

QString helpText();

} // namespace CommandLine
