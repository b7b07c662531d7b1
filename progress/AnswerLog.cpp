#include "progress/AnswerLog.h"

#include "app/Failure.h"
#include "db/Database.h"
#include "db/Transaction.h"
#include "progress/PracticeModes.h"

#include <algorithm>

namespace AnswerSchema {

QStringList statements()
{
    // IF NOT EXISTS: a file that has some of them (another tool added the
    // table, say) gains only the rest.
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS Answers (\n"
                       "  ID        INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                       "  Word      INTEGER,\n"
                       "  AskedAt   TEXT,\n"
                       "  Direction INTEGER,\n"
                       "  Grade     INTEGER,\n"
                       "  Hint      INTEGER\n"
                       ")"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS AnswersByWord ON Answers (Word, AskedAt, Grade, Hint)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS AnswersByTime ON Answers (AskedAt, Grade)"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS AnswersGoWithTheirWord AFTER DELETE ON Words "
                       "BEGIN DELETE FROM Answers WHERE Word = old.ID; END"),
    };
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

bool AnswerLog::markCorrect(qint64 number)
{
    for (Kept &kept : m_pending) {
        if (kept.number == number) {
            kept.entry.grade = AnswerCheck::Grade::Correct;
            return true;
        }
    }
    const auto written = m_written.constFind(number);
    if (written == m_written.constEnd() || !m_db)
        return false;
    m_db->Execute(QStringLiteral("UPDATE Answers SET Grade = 0 WHERE ID = ?"), Db::dbFailOnError, {*written});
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
    m_db->Execute(QStringLiteral("DELETE FROM Answers WHERE ID = ?"), Db::dbFailOnError, {*written});
    m_written.erase(written);
    return true;
}

AnswerCheck::Grade AnswerLog::gradeOf(qint64 stored)
{
    return stored >= 0 && stored < AnswerCheck::gradeCount ? AnswerCheck::Grade(stored) : AnswerCheck::Grade::Wrong;
}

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
    const QVector<Kept> batch = std::exchange(m_pending, {});
    if (!m_db)
        throw Failure(QStringLiteral("Object variable or With block variable not set"));
    Database &db = *m_db;
    AnswerSchema::ensure(db);
    // A typed answer is written as ever; only another mode's needs the
    // columns an older file lacks.
    if (std::any_of(batch.cbegin(), batch.cend(), [](const Kept &kept) { return kept.entry.mode != 0; }))
        PracticeModes::ensureColumns(db);

    QHash<qint64, qint64> written;
    Transaction transaction(db, Transaction::Write);
    for (const Kept &kept : batch) {
        const Entry &e = kept.entry;
        if (e.mode != 0) {
            db.Execute(QStringLiteral("INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint, Mode, Rating) "
                                      "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                       Db::dbFailOnError,
                       {e.word, timeText(e.askedAt), e.direction, int(e.grade), e.hint ? 1 : 0, e.mode,
                        e.rating > 0 ? QVariant(e.rating) : QVariant()});
            written.insert(kept.number, db.lastInsertId());
            continue;
        }
        db.Execute(QStringLiteral("INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) VALUES (?, ?, ?, ?, ?)"),
                   Db::dbFailOnError, {e.word, timeText(e.askedAt), e.direction, int(e.grade), e.hint ? 1 : 0});
        written.insert(kept.number, db.lastInsertId());
    }
    transaction.commit();
    m_written.insert(written);
    return true;
}
