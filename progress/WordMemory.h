#pragma once

#include "progress/Fsrs.h"
#include "progress/LocalDays.h"

#include <QDate>
#include <QHash>
#include <QStringList>
#include <QVector>
#include <optional>

class Database;

// How well each word is remembered, kept in the table WordMemory beside the
// Answers it is computed from: the FSRS memory state after the word's last
// answer, the first and last day it was answered, and the few figures the
// statistics show of its answers.
//
// The table is a summary, never the record: the Answers table is.  Triggers
// keep it honest against any SQLite tool: a word's row goes when one of its
// answers is added, changed or deleted, or the word itself is deleted, and
// the word is then listed in WordMemoryStale.  An answer whose Word is not a
// number (another tool's) is no word's: it goes in, and counts nowhere.  Every read first recomputes
// the rows of the words listed there (refresh()); a file that lacks the
// tables or any of their triggers gains them and is recomputed whole.
//
// The due day is the scheduler's, for the desired retention the rows were
// computed for (kept in WordMemoryRetention); reading with another one
// recomputes every row first.
namespace WordMemory {

// Days are the learner's local days as Julian day numbers (QDate::toJulianDay).
qint64 dayOf(const QDate &date);

QStringList statements();

// One recorded answer, as the summary needs it.
struct Answer
{
    qint64 day = 0;
    int grade = 0; // AnswerCheck::Grade; anything else counts as wrong
    bool hint = false;
    QString askedAt; // as stored: UTC ISO-8601
    // PracticeMode::Value and the rating stored with it (0: a typed answer).
    int mode = 0;
    int rating = 0;
};

// A word's row, replayed from its answers in the order given.
struct Summary
{
    Fsrs::State state;
    qint64 firstDay = 0;
    int answers = 0;
    int wrong = 0;      // answers not correct
    int lastGrade = 0;
    QString lastAsked;
    int rightLast3 = 0; // correct answers among the last three
};
Summary summarize(const QVector<Answer> &answers, const Fsrs::Parameters &parameters);

// Where the summary was read from by the last refresh.
enum class Source {
    File,      // the file's own table, current
    Memory,    // the file could not be written (read-only, locked, a broken table): computed for this connection
    NoAnswers, // the file has no Answers table: every word is new
};

// Makes the summary current before a read.  Never throws for a file that
// cannot take the table: the summary is then computed in memory (a
// temporary table of this connection), and the file is left as it was.
// Engine failures of plain reads propagate.
//
// A summary already current is only read, never written, so that it serves
// while another program writes to the file; a stale one waits briefly for
// another program's lock before it is worked out for this read alone.  A
// summary of an earlier version, or with a part missing, is made again once.
// When another program took one of its names, the summary is kept beside it
// under names of ours (and read through the name WordMemory all the same);
// `notice`, when given, then says so, once, in a line for the learner.
// Answers count day by day, on their local day, and those of one day in the
// order they were recorded; one dated after `today` (a clock that was set
// ahead) counts on today.
Source refresh(Database &db, const Fsrs::Parameters &parameters, qint64 today, QString *notice = nullptr);
// The same with today as the system clock gives it.
Source refresh(Database &db, const Fsrs::Parameters &parameters);

// refresh()'s work after a change of the desired retention, in parts a
// caller can run between turns of the window's event loop (DueRecompute).
// Each call is one write transaction of the file's own table, and the
// summary is whole and current for the retention it names after each: the
// rows go on serving the old retention, marked stale in parts, until the
// last part names the new one.  Where refresh() would not write the file
// (no Answers, a table not ours, a lock, a transaction of another command)
// they do nothing and return false: the next refresh() does the work.
//
// Marks at most `words` rows after the word `after` stale for a retention
// other than the file's, and moves `after` on; the last part names the new
// retention.  Returns whether rows are left to mark.
bool markForRetention(Database &db, const Fsrs::Parameters &parameters, qint64 &after, int words);
// Recomputes stale words of at most `answers` answers together (a word of
// more is recomputed alone).  Returns whether stale words are left.
bool recomputeSomeStale(Database &db, const Fsrs::Parameters &parameters, int answers);

// The condition that picks the words of some categories (every word when
// `categoryIds` is empty), for a statement over Words: the program's own
// numbers, spliced in, as SQLite takes a list of any length.
QString wordsOfCategories(const QVector<qint64> &categoryIds);

// Words a learner can be asked today, and how many of each kind.
struct CategoryCounts
{
    int words = 0;
    int due = 0;   // answered before and due today or earlier
    int fresh = 0; // never answered
    int shaky = 0; // last answer not correct
    int rightThree = 0; // last three answers correct
    int known() const { return words - due - fresh; }
};
// The functions below read the summary as the last refresh() left it, due
// days for the retention that refresh was given.
// Every category's counts.
QHash<qint64, CategoryCounts> countsByCategory(Database &db, qint64 today);

// The words a "Due words" test asks: the due ones of the categories (all
// when none is given), most overdue first, then at most `newPerDay` new
// words a day, less those already answered for the first time today (words
// still there: an answer to a word deleted meanwhile counts for nothing).
struct DueChoice
{
    QVector<qint64> words;
    int due = 0;
    int fresh = 0;
    int newToday = 0;              // words first answered today, anywhere
    std::optional<qint64> nextDue; // the first due day after today in the categories, when nothing is due
    bool freshLeft = false;        // new words wait in the categories beyond today's allowance
};
DueChoice chooseDue(Database &db, const QVector<qint64> &categoryIds, qint64 today, int newPerDay);

// How many words, still there, were first answered on `today`: they count
// against the day's new words.
int newWordsOn(Database &db, qint64 today);

// How many words of the categories fall due on each of `days` days from
// today; the words due today or earlier count on today.
QVector<int> forecast(Database &db, const QVector<qint64> &categoryIds, qint64 today, int days);

// The learner's settings as FSRS parameters: retention in percent, kept
// within 70 .. 99 (outside that the scheduler's intervals stop making sense).
Fsrs::Parameters parametersFor(int retentionPercent);
constexpr int defaultRetentionPercent = 90;
constexpr int defaultNewPerDay = 20;

} // namespace WordMemory
