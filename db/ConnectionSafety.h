#pragma once

#include <QString>

struct sqlite3;

// What every connection the program opens is set to, the learner's own
// vocabulary file and a file from elsewhere (db/UntrustedFile.h) alike:
// - trusted_schema off: a trigger, view, index or column default in the file
//   may call no function that could have a side effect;
// - defensive mode: no statement can write the schema by hand or corrupt
//   the file through SQLite's back doors (writable_schema, journal_mode=OFF, ...);
// - the two-argument fts3_tokenizer off (Debian's SQLite enables it, and it
//   takes a pointer from SQL text);
// - no statement runs without a bound: one that takes more than
//   stepBudget() of SQLite's virtual-machine steps from its start is
//   stopped and fails with overrunMessage().  The bound is counted in steps,
//   not seconds: the program's own work never fails on a slow or busy
//   machine, and a file whose trigger or view never ends stops just the same.
namespace ConnectionSafety {

// Throws Failure with the engine's message when a setting cannot be made.
void hardenConnection(sqlite3 *handle);

// About a billion steps, seconds of work on today's machines.  The
// benchmarks over a file of 100,000 words and a million answers (the
// summary built, the statistics, the due words) all run within a tenth of it.
constexpr qint64 defaultStepBudget = 1'000'000'000;
qint64 stepBudget();
// For tests: the bound every connection keeps from now on; returns the
// former one.  Never below a thousand steps.
qint64 setStepBudget(qint64 steps);

// The message for the connection's last failure when the bound stopped it;
// empty when it failed for another reason (or the connection is not one
// hardenConnection set up).
QString overrunMessage(sqlite3 *handle);

} // namespace ConnectionSafety
