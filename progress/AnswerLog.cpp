#include "progress/AnswerLog.h"

#include "app/Failure.h"
#include "db/AnswersTable.h"
#include "db/Database.h"
#include "db/Transaction.h"
#include "progress/PracticeModes.h"

#include <algorithm>

bool heldByAnotherProgram(const Failure &failure)
{
    // SQLite's texts for SQLITE_BUSY and SQLITE_LOCKED.
    return failure.message().contains(QLatin1String("database is locked"))
           || failure.message().contains(QLatin1String("database table is locked"));
}

namespace AnswerSchema {

QStringList statements()
{
    return AnswersTable::statements();
}

bool exists(Database &db)
{
    bool found = false;
    db.ReadRows(QStringLiteral("SELECT COUNT(*) FROM sqlite_master "
                               "WHERE type = 'trigger' AND name = 'AnswersGoWithTheirWord'"),
                [&](const RowReader &row) { found = row.integer(0) > 0; });
    return found;
}

void ensure(Database &db)
{
    // The trigger is made last: once it is there, all of it is.
    if (exists(db))
        return;
    // One transaction for all statements, so a failure halfway leaves no partial set behind.
    Transaction transaction(db, Transaction::Write);
    for (const QString &statement : statements())
        db.Execute(statement, Db::dbFailOnError);
    transaction.commit();
}

} // namespace AnswerSchema

void AnswerLog::attach(const std::shared_ptr<Database> &db)
{
    if (db == m_db)
        return;
    if (m_db && !m_pending.isEmpty() && m_db->isOpen())
        flush();
    // Row IDs belong to the old file. m_next keeps counting, so an old number cannot match an
    // entry recorded for the new one.
    m_pending.clear();
    m_written.clear();
    m_db = db;
}

qint64 AnswerLog::record(const Entry &entry)
{
    const qint64 number = m_next++;
    m_pending.append(Kept{number, entry});
    return number;
}

namespace {
// The row a verdict was written as, found by what it holds as well as by its
// ID: on a table without AUTOINCREMENT another program's answer may have
// been given the ID of one of ours that it deleted.
const QString sameRow = QStringLiteral("ID = ? AND Word IS ? AND AskedAt IS ? AND Direction IS ? AND Grade IS ? AND Hint IS ?");

QVariantList rowValues(qint64 id, const AnswerLog::Entry &e)
{
    return {id, e.word, AnswerLog::timeText(e.askedAt), e.direction, int(e.grade), e.hint ? 1 : 0};
}
} // namespace

bool AnswerLog::markCorrect(qint64 number)
{
    for (Kept &kept : m_pending) {
        if (kept.number == number) {
            kept.entry.grade = AnswerCheck::Grade::Correct;
            return true;
        }
    }
    const auto written = m_written.find(number);
    if (written == m_written.end() || !m_db)
        return false;
    m_db->Execute(QStringLiteral("UPDATE Answers SET Grade = 0 WHERE %1").arg(sameRow), Db::dbFailOnError,
                  rowValues(written->id, written->entry));
    written->entry.grade = AnswerCheck::Grade::Correct;
    return true;
}

bool AnswerLog::withdraw(qint64 number)
{
    for (qsizetype i = 0; i < m_pending.size(); ++i) {
        if (m_pending.at(i).number == number) {
            m_pending.remove(i);
            return true;
        }
    }
    const auto written = m_written.constFind(number);
    if (written == m_written.constEnd() || !m_db)
        return false;
    // A row another program deleted meanwhile is gone all the same.
    m_db->Execute(QStringLiteral("DELETE FROM Answers WHERE %1").arg(sameRow), Db::dbFailOnError,
                  rowValues(written->id, written->entry));
    m_written.erase(written);
    return true;
}

// Stored values outside 0 to gradeCount - 1, such as -1, count as Wrong.
AnswerCheck::Grade AnswerLog::gradeOf(qint64 stored)
{
    return stored >= 0 && stored < AnswerCheck::gradeCount ? AnswerCheck::Grade(stored) : AnswerCheck::Grade::Wrong;
}

// Always UTC with milliseconds, so that text order is time order: 14:30 at two hours ahead of UTC
// is stored as 12:30:00.000Z.
QString AnswerLog::timeText(const QDateTime &utc)
{
    return utc.toUTC().toString(Qt::ISODateWithMs);
}

bool AnswerLog::flush()
{
    if (m_pending.isEmpty())
        return true;
    // Its transaction is not ours to commit, nor to fail with ours.
    if (m_db && m_db->inTransaction())
        return false;
    QVector<Kept> batch = std::exchange(m_pending, {});
    if (!m_db)
        throw Failure(QStringLiteral("Object variable or With block variable not set"));
    Database &db = *m_db;
    QHash<qint64, Written> written;
    try {
        AnswerSchema::ensure(db);
        // A typed answer is written as ever; only another mode's needs the
        // columns an older file lacks.
        if (std::any_of(batch.cbegin(), batch.cend(), [](const Kept &kept) { return kept.entry.mode != 0; }))
            PracticeModes::ensureColumns(db);
        Transaction transaction(db, Transaction::Write);
        for (const Kept &kept : std::as_const(batch)) {
            const Entry &e = kept.entry;
            // A word another program deleted during the test takes its
            // answers with it: one given since has no word to go with.
            if (e.mode != 0)
                db.Execute(QStringLiteral("INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint, Mode, Rating) "
                                          "SELECT ?, ?, ?, ?, ?, ?, ? WHERE EXISTS (SELECT 1 FROM Words WHERE ID = ?)"),
                           Db::dbFailOnError,
                           {e.word, timeText(e.askedAt), e.direction, int(e.grade), e.hint ? 1 : 0, e.mode,
                            e.rating > 0 ? QVariant(e.rating) : QVariant(), e.word});
            else
                db.Execute(QStringLiteral("INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) SELECT ?, ?, ?, ?, ? "
                                          "WHERE EXISTS (SELECT 1 FROM Words WHERE ID = ?)"),
                           Db::dbFailOnError,
                           {e.word, timeText(e.askedAt), e.direction, int(e.grade), e.hint ? 1 : 0, e.word});
            if (db.changedRows() == 1)
                written.insert(kept.number, Written{db.lastInsertId(), e});
        }
        transaction.commit();
    } catch (const Failure &failure) {
        if (!heldByAnotherProgram(failure))
            throw;
        // Another program holds the file for now: the verdicts wait for the
        // next flush, still open to correction and take-back.
        m_pending = batch + m_pending;
        return false;
    }
    m_written.insert(written);
    return true;
}
static const Database::OwnSchema ownAnswers(&AnswerSchema::statements); // only its own trigger stays on its tables
