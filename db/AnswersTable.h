#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

struct sqlite3;

// The Answers table's shape, for every part that writes it: the recorder of
// a test's verdicts (progress/AnswerLog) and the importers that bring
// answers from elsewhere (interop/).  Plain statements any SQLite tool can
// read; IF NOT EXISTS and ADD COLUMN give an older file only what it lacks.
namespace AnswersTable {

// The table, its indexes and the trigger that takes a word's answers with
// it, as the template has them.
QStringList statements();

// The columns the practice modes record beside a verdict: the mode, and a
// self-rating (Flip, a review from elsewhere), both nullable.
inline const QStringList practiceColumns{QStringLiteral("Mode"), QStringLiteral("Rating")};
QString addColumnStatement(const QString &column);

// A trigger that keeps a per-word summary beside the answers, when its whole
// work is the summary's mark on an added answer: "AFTER INSERT ON Answers
// BEGIN DELETE FROM <summary> WHERE Word = new.Word; INSERT OR IGNORE INTO
// <stale> (Word) SELECT new.Word WHERE typeof(new.Word) = 'integer'; END".
// Given the statement as SQLite stores it (or as it is given to SQLite),
// the names of the two tables; nothing for any other trigger.
struct SummaryMark
{
    QString trigger, summary, stale;
};
std::optional<SummaryMark> summaryMark(const QString &createTrigger);

// Answers added many at once by one writer, in its own write transaction
// (an import of a review history).  A summary's mark costs little itself,
// but a trigger that writes makes SQLite keep a statement journal of every
// page a statement touches, and a statement of thousands of answers touches
// thousands of index pages: with the summary's triggers in the file, that
// was a third of a large import.
//
// So while a BulkAnswers lives, the file's triggers that only mark the
// summary (summaryMark()) are dropped, and finish() does their work once
// per word the writer named, then makes them again from their own stored
// statements.  All inside the writer's transaction: no other connection
// ever sees the file without them (one writer at a time), and a failure
// rolls their dropping back with the rest.  Outside a transaction nothing
// is dropped.  Every other trigger on Answers (another part's, another
// tool's) runs for each answer as before.
class BulkAnswers
{
public:
    explicit BulkAnswers(sqlite3 *db);
    // Without finish() (a failure on the way): the triggers are made again,
    // and the words named so far marked, while the transaction is open;
    // failures there are not reported, as the transaction is then rolled back.
    ~BulkAnswers();
    BulkAnswers(const BulkAnswers &) = delete;
    BulkAnswers &operator=(const BulkAnswers &) = delete;

    // The word of an answer just added.
    void added(qint64 word)
    {
        if (!m_lifted.isEmpty() && (m_words.isEmpty() || m_words.constLast() != word))
            m_words.append(word);
    }
    // Marks the words named and puts the triggers back; throws the engine's message.
    void finish();
    // The triggers dropped for now, by name.
    QStringList lifted() const;

private:
    struct Lifted
    {
        SummaryMark mark;
        QString sql; // as SQLite stored it
    };
    sqlite3 *m_db;
    QVector<Lifted> m_lifted;
    QVector<qint64> m_words;
};

} // namespace AnswersTable
