#include "db/AnswersTable.h"

namespace AnswersTable {

QStringList statements()
{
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

QString addColumnStatement(const QString &column)
{
    return QStringLiteral("ALTER TABLE Answers ADD COLUMN %1 INTEGER").arg(column);
}

} // namespace AnswersTable
