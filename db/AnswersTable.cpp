/*
 * Supplies the SQL that creates and extends the Answers table, and lets a bulk insert trade work
 * done per answer for work done per word. The BulkAnswers constructor reads the file's triggers,
 * keeps those that summaryMark() recognises and drops them; the writer then names words through
 * added(), and finish() marks them and recreates the triggers. The list of lifted triggers steers
 * it all: while it is empty, added() and finish() do nothing. finish() has to run before the
 * writer commits, or the dropping becomes permanent and the words stay unmarked.
 */
#include "db/AnswersTable.h"

#include "db/Engine.h"
#include "db/SchemaCheck.h"

#include <QRegularExpression>

#include <algorithm>

namespace AnswersTable {

// Run in this order: the indexes need Answers to exist, and the trigger needs Words, which is not
// created here.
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

// SQLite has no IF NOT EXISTS for a column, so adding one that is already there fails. The name
// goes in unquoted and must be a plain identifier, such as Mode.
QString addColumnStatement(const QString &column)
{
    return QStringLiteral("ALTER TABLE Answers ADD COLUMN %1 INTEGER").arg(column);
}

std::optional<SummaryMark> summaryMark(const QString &createTrigger)
{
    // Word for word: a body that does anything more, or anything else, is
    // not known to be the same when done once per word.
    static const QRegularExpression mark(QStringLiteral(
        "^CREATE TRIGGER ([A-Za-z_][A-Za-z0-9_]*) AFTER INSERT ON Answers BEGIN "
        "DELETE FROM ([A-Za-z_][A-Za-z0-9_]*) WHERE Word = new\\.Word; "
        "INSERT OR IGNORE INTO ([A-Za-z_][A-Za-z0-9_]*) \\(Word\\) SELECT new\\.Word WHERE typeof\\(new\\.Word\\) = 'integer'; "
        "END$"));
    const QRegularExpressionMatch match = mark.match(SchemaCheck::canonical(createTrigger));
    if (!match.hasMatch())
        return std::nullopt;
    return SummaryMark{match.captured(1), match.captured(2), match.captured(3)};
}

namespace {

void execute(sqlite3 *db, const QString &sql)
{
    char *error = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        // The exception is built from the connection, so the text sqlite3_exec allocated is
        // released here, before the throw.
        sqlite3_free(error);
        throw Engine::engineFailure(db);
    }
}

// A statement over `count` words, "?" standing for each in `each`, joined by `between`.
QString overWords(const QString &head, const QString &each, const QString &between, qsizetype count, const QString &tail)
{
    QStringList items;
    // fill() also sizes the list: "?" with a count of 3 and "," between gives "?,?,?".
    items.fill(each, count);
    return head + items.join(between) + tail;
}

} // namespace

BulkAnswers::BulkAnswers(sqlite3 *db) : m_db(db)
{
    // Dropped outside a transaction, the triggers would be gone for good
    // at once, for every other tool.
    if (sqlite3_get_autocommit(db))
        return;
    {
        // The block ends this read before the first DROP. Rowid order is kept in the list, so
        // finish() recreates the triggers in the order they were read.
        Engine::Statement triggers(db, QStringLiteral("SELECT name, sql FROM main.sqlite_master WHERE type = 'trigger' "
                                                      "AND tbl_name = 'Answers' COLLATE NOCASE ORDER BY rowid"));
        while (triggers.step() == SQLITE_ROW) {
            const QString name = Engine::nameOf(reinterpret_cast<const char *>(sqlite3_column_text(triggers.get(), 0)));
            const QString sql = Engine::nameOf(reinterpret_cast<const char *>(sqlite3_column_text(triggers.get(), 1)));
            const std::optional<SummaryMark> mark = summaryMark(sql);
            if (mark && mark->trigger.compare(name, Qt::CaseInsensitive) == 0)
                m_lifted.append({*mark, sql});
        }
    }
    for (const Lifted &lifted : std::as_const(m_lifted))
        execute(db, QStringLiteral("DROP TRIGGER main.") + Engine::quoteIdentifier(lifted.mark.trigger));
}

BulkAnswers::~BulkAnswers()
{
    if (m_lifted.isEmpty() || sqlite3_get_autocommit(m_db))
        return;
    try {
        // A destructor is noexcept by default, so a Failure leaving it would end the program.
        finish();
    } catch (const Failure &) {
    }
}

void BulkAnswers::finish()
{
    if (m_lifted.isEmpty())
        return;
    // added() skips only a repeat of the word just before: answers for 7, 7, 3, 7 are held as 7,
    // 3, 7 and become 3, 7 here.
    std::sort(m_words.begin(), m_words.end());
    m_words.erase(std::unique(m_words.begin(), m_words.end()), m_words.end());
    // What each trigger did for every answer, once for each word, many
    // words to a statement.
    constexpr qsizetype many = 500;
    for (const Lifted &lifted : std::as_const(m_lifted)) {
        const QString summary = QStringLiteral("main.") + Engine::quoteIdentifier(lifted.mark.summary);
        const QString stale = QStringLiteral("main.") + Engine::quoteIdentifier(lifted.mark.stale);
        for (qsizetype from = 0; from < m_words.size(); from += many) {
            // With 1200 words the batches are 500, 500 and 200.
            const qsizetype count = std::min(many, m_words.size() - from);
            for (const QString &sql :
                 {overWords(QStringLiteral("DELETE FROM %1 WHERE Word IN (").arg(summary), QStringLiteral("?"),
                            QStringLiteral(","), count, QStringLiteral(")")),
                  overWords(QStringLiteral("INSERT OR IGNORE INTO %1 (Word) VALUES ").arg(stale), QStringLiteral("(?)"),
                            QStringLiteral(","), count, QString())}) {
                Engine::Statement statement(m_db, sql);
                for (qsizetype i = 0; i < count; ++i)
                    sqlite3_bind_int64(statement.get(), int(i + 1), m_words.at(from + i));
                statement.step();
            }
        }
    }
    for (const Lifted &lifted : std::as_const(m_lifted))
        execute(m_db, lifted.sql);
    // An exception before this point leaves both lists filled, so the destructor tries again if
    // the transaction is still open.
    m_lifted.clear();
    m_words.clear();
}

QStringList BulkAnswers::lifted() const
{
    QStringList names;
    for (const Lifted &lifted : m_lifted)
        names << lifted.mark.trigger;
    return names;
}

} // namespace AnswersTable
