/*
 * Refiles words under a lesson, after checking inside the same write transaction that the lesson
 * still exists.
 */
#include "edit/WordMove.h"

#include "app/Failure.h"
#include "db/Database.h"
#include "db/Transaction.h"

void requireLesson(Database &db, qint64 categoryId)
{
    bool lesson = false;
    db.ReadRows(QStringLiteral("SELECT 1 FROM Categories WHERE ID = ?"), {qlonglong(categoryId)},
                [&](const RowReader &) { lesson = true; });
    if (!lesson)
        throw Failure(QStringLiteral("The lesson is gone: another program deleted it meanwhile."));
}

qsizetype moveWords(Database &db, const QVector<qint64> &wordIds, qint64 categoryId)
{
    Transaction together(db, Transaction::Write);
    requireLesson(db, categoryId);
    qsizetype moved = 0;
    for (const qint64 id : wordIds) {
        // IS NOT passes over a word already filed there, so it is not counted as moved, yet takes
        // one whose Category is NULL, which <> would miss.
        db.Execute(QStringLiteral("UPDATE Words SET Category = ? WHERE ID = ? AND Category IS NOT ?"), 0,
                   {qlonglong(categoryId), qlonglong(id), qlonglong(categoryId)});
        moved += db.changedRows();
    }
    together.commit();
    return moved;
}
