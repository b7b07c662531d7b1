#pragma once

#include "quiz/AnswerCheck.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <QVector>
#include <memory>

class Database;
class Failure;

// True for SQLite's "database is locked": another program holds the file for
// now, which passes; the file is not broken.
bool heldByAnotherProgram(const Failure &failure);

// The Answers table's statements, the same as the template's.  Adding them
// to an older file is the one change the program makes to a file's tables.
namespace AnswerSchema {
QStringList statements();
// True when the file has the Answers table.
bool exists(Database &db);
// Adds the table, its indexes and its trigger when the file lacks them, in
// one transaction.  Throws the engine's message (a read-only file, say).
void ensure(Database &db);
} // namespace AnswerSchema

// The verdicts of the running test, on their way to the Answers table.
//
// A verdict is kept in memory when it is given and written with the others
// of the last moments in one transaction (flush()).  Writing each on its own
// would make every answer wait for the disk to confirm a commit, tens of
// milliseconds on an ordinary disk; kept, an answer costs microseconds.  The
// window flushes shortly after the last answer, when a test stops, before
// the statistics or the progress are read and when the program ends.
class AnswerLog
{
public:
    struct Entry
    {
        qint64 word = 0;
        QDateTime askedAt; // UTC
        int direction = 0;
        AnswerCheck::Grade grade = AnswerCheck::Grade::Correct;
        bool hint = false;
        // PracticeMode::Value, and for Flip the rating chosen (0: none).
        int mode = 0;
        int rating = 0;
    };

    // The database verdicts go to.  Verdicts still kept for another
    // database are written there first.
    void attach(const std::shared_ptr<Database> &db);
    std::shared_ptr<Database> database() const { return m_db; }

    // Keeps one verdict; returns its number in this log, for markCorrect.
    qint64 record(const Entry &entry);
    // The number of the last verdict recorded, 0 before the first.
    qint64 lastRecorded() const { return m_next - 1; }
    // Makes a recorded verdict correct (the learner was right after all),
    // whether it is still kept or already written.  False when the number
    // is unknown or belongs to an earlier test.
    bool markCorrect(qint64 number);
    // Forgets a recorded verdict (the learner took the answer back): a kept
    // one is dropped, a written one deleted.  A written one is found by its
    // row ID and what the row holds, so another program's row that took the
    // ID is never touched; the same goes for markCorrect.  False when the number is
    // unknown or belongs to an earlier test.  Throws the engine's message
    // when the row cannot be deleted.
    bool withdraw(qint64 number);
    // A new test: only its own verdicts can be corrected or withdrawn.
    void newTest() { m_written.clear(); }

    // The grade a number of the Answers table stands for.  A number this
    // program never writes (another tool's, a later version's) counts as
    // wrong: the word comes back sooner rather than being taken as known.
    static AnswerCheck::Grade gradeOf(qint64 stored);

    // Verdicts not yet written.
    int pending() const { return int(m_pending.size()); }
    // Writes the kept verdicts in one transaction, adding the table first
    // when the file lacks it; a verdict on a word that is no longer there
    // (another program deleted it) is dropped.  Returns false, writing
    // nothing and keeping the verdicts, to be called again: while another
    // command's transaction is open on the connection (an import showing its
    // progress), and while another program holds the file locked past the
    // connection's wait (SQLite's "database is locked").  On any other
    // failure nothing is written, the verdicts are dropped (so one broken
    // file does not fail every later answer) and the engine's message is
    // thrown.
    bool flush();

    // The text AskedAt holds: UTC, ISO-8601 with milliseconds and a 'Z'.
    static QString timeText(const QDateTime &utc);

private:
    struct Kept
    {
        qint64 number;
        Entry entry;
    };
    std::shared_ptr<Database> m_db;
    QVector<Kept> m_pending;
    // The verdicts of this test written so far, with their row IDs, by
    // number: any of them may still be taken back.
    struct Written
    {
        qint64 id;
        Entry entry;
    };
    QHash<qint64, Written> m_written;
    qint64 m_next = 1;
};
