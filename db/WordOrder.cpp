#include "db/WordOrder.h"

#include "db/Database.h"
#include "db/TextCollation.h"
#include "db/Transaction.h"

#include "app/Failure.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <limits>
#include <vector>

namespace {

// The pieces of the structure, by name, and how each is made.  Keep in step
// with resources/schema.sql, which gives new files the same.
struct Piece
{
    const char *name;
    const char *sql;
};

const Piece pieces[] = {
    {"WordKeys", "CREATE TABLE WordKeys (ID INTEGER PRIMARY KEY, Category INTEGER, EnglishKey BLOB, ForeignKey BLOB)"},
    {"WordKeysByEnglish", "CREATE INDEX WordKeysByEnglish ON WordKeys (Category, EnglishKey)"},
    {"WordKeysByForeign", "CREATE INDEX WordKeysByForeign ON WordKeys (Category, ForeignKey)"},
    {"WordKeysToFill", "CREATE INDEX WordKeysToFill ON WordKeys (ID) WHERE EnglishKey IS NULL"},
    {"WordKeysOnInsert", "CREATE TRIGGER WordKeysOnInsert AFTER INSERT ON Words BEGIN "
                         "INSERT OR REPLACE INTO WordKeys (ID, Category) VALUES (new.ID, new.Category); END"},
    {"WordKeysOnUpdate", "CREATE TRIGGER WordKeysOnUpdate AFTER UPDATE OF ID, Category, WordEnglish, WordForeign "
                         "ON Words BEGIN DELETE FROM WordKeys WHERE ID = old.ID; "
                         "INSERT OR REPLACE INTO WordKeys (ID, Category) VALUES (new.ID, new.Category); END"},
    {"WordKeysOnDelete", "CREATE TRIGGER WordKeysOnDelete AFTER DELETE ON Words BEGIN "
                         "DELETE FROM WordKeys WHERE ID = old.ID; END"},
};

QStringList pieceStatements()
{
    QStringList statements;
    for (const Piece &piece : pieces)
        statements << QString::fromUtf8(piece.sql);
    return statements;
}
const Database::OwnSchema ownKeys(&pieceStatements);

sqlite3 *handleOf(Database &db)
{
    if (!db.isOpen())
        return nullptr;
    const QVariant handle = db.connection().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

class Stmt
{
public:
    Stmt(sqlite3 *handle, const char *sql)
    {
        if (sqlite3_prepare_v2(handle, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            m_stmt = nullptr;
    }
    ~Stmt() { sqlite3_finalize(m_stmt); }
    Stmt(const Stmt &) = delete;
    Stmt &operator=(const Stmt &) = delete;
    sqlite3_stmt *get() const { return m_stmt; }
    explicit operator bool() const { return m_stmt != nullptr; }

private:
    sqlite3_stmt *m_stmt = nullptr;
};

bool run(sqlite3 *handle, const char *sql)
{
    return sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Changes made together or not at all (a write Transaction), for steps
// that tell failure by returning false: `steps` runs inside the
// transaction, which is committed when it returns true and rolled back
// otherwise.  False when the transaction could not begin or commit.
template <typename Steps>
bool together(Database &db, Steps &&steps)
{
    try {
        Transaction transaction(db, Transaction::Write);
        if (!steps())
            return false;
        transaction.commit();
        return true;
    } catch (const Failure &) {
        return false;
    }
}

// The key of one field, ordered as SQLite orders the field's values:
// NULL, then numbers, then texts (by their sort keys), then BLOBs.  Values
// of one class but the text's tie on the first byte; the statement's second
// sort term orders them.
QByteArray keyOf(sqlite3_stmt *row, int column)
{
    QByteArray key;
    switch (sqlite3_column_type(row, column)) {
    case SQLITE_NULL:
        key = QByteArray(1, '\0');
        break;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        key = QByteArray(1, '\1');
        break;
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(row, column));
        key = QByteArray(1, '\2') + TextCollation::sortKey(QByteArrayView(text, sqlite3_column_bytes(row, column)));
        break;
    }
    default:
        key = QByteArray(1, '\3');
    }
    return key;
}

bool fillNow(Database &db, sqlite3 *handle);
bool fillKeys(sqlite3 *handle);

// More keys than this to fill are written with the indexes made afresh.
constexpr size_t bulkRows = 2000;
// Keys made and written at a time.
constexpr size_t batchRows = 4096;

// How many pieces of the structure the file holds.
int piecesPresent(sqlite3 *handle)
{
    Stmt names(handle, "SELECT count(*) FROM sqlite_master WHERE name IN ('WordKeys', 'WordKeysByEnglish', "
                       "'WordKeysByForeign', 'WordKeysToFill', 'WordKeysOnInsert', 'WordKeysOnUpdate', "
                       "'WordKeysOnDelete')");
    if (!names || sqlite3_step(names.get()) != SQLITE_ROW)
        return -1;
    return sqlite3_column_int(names.get(), 0);
}

// The page cache's size as SQLite states it (pages, or KiB when negative).
int cachePages(sqlite3 *handle)
{
    Stmt size(handle, "PRAGMA cache_size");
    return size && sqlite3_step(size.get()) == SQLITE_ROW ? sqlite3_column_int(size.get(), 0) : -2000;
}

// Makes the structure again from the words.
bool rebuild(Database &db, sqlite3 *handle)
{
    return together(db, [handle] {
        // The table takes its indexes with it; the triggers belong to Words.
        if (!run(handle, "DROP TRIGGER IF EXISTS WordKeysOnInsert") ||
            !run(handle, "DROP TRIGGER IF EXISTS WordKeysOnUpdate") ||
            !run(handle, "DROP TRIGGER IF EXISTS WordKeysOnDelete") || !run(handle, "DROP TABLE IF EXISTS WordKeys"))
            return false;
        for (const Piece &piece : pieces) {
            if (!run(handle, piece.sql))
                return false;
        }
        return run(handle, "INSERT INTO WordKeys (ID, Category) SELECT ID, Category FROM Words");
    });
}

// Sets up what is missing and fills the empty keys.  `checkRows` also
// compares the words with their rows, which costs a count of both tables.
bool ensure(Database &db, sqlite3 *handle, bool checkRows)
{
    const int present = piecesPresent(handle);
    if (present < 0)
        return false;
    bool whole = present == int(std::size(pieces));
    if (whole && checkRows) {
        // Every word has its row while the triggers run.  A tool may have
        // written while they were gone, or a file been put together by hand.
        // The counts walk every page of an index of each table once, and
        // each page read fills the page cache: megabytes allocated and
        // touched at every start for pages no later read wants.  Through a
        // cache of a few pages the walk is several times faster.
        const int cacheSize = cachePages(handle);
        run(handle, "PRAGMA cache_size = 16");
        {
            Stmt counts(handle, "SELECT (SELECT count(*) FROM Words) = (SELECT count(*) FROM WordKeys)");
            whole = counts && sqlite3_step(counts.get()) == SQLITE_ROW && sqlite3_column_int(counts.get(), 0) == 1;
        }
        run(handle, QByteArray("PRAGMA cache_size = ").append(QByteArray::number(cacheSize)).constData());
    }
    if (!whole && !rebuild(db, handle))
        return false;
    return fillNow(db, handle);
}

// The keys' own writes never wait for another instance: while they held the
// write lock waiting to commit, that instance could not save.  A file busy
// now is read without the keys this time, and they are brought up to date
// at the next read.
bool ensureWithoutWaiting(Database &db, bool checkRows)
{
    sqlite3 *handle = handleOf(db);
    if (!handle)
        return false;
    db.waitForLocks(false);
    const bool ready = ensure(db, handle, checkRows);
    db.waitForLocks(true);
    return ready;
}

bool fillNow(Database &db, sqlite3 *handle)
{
    {
        // Cheap when every key is there: the partial index holds only the
        // rows still to fill.
        Stmt any(handle, "SELECT 1 FROM WordKeys WHERE EnglishKey IS NULL LIMIT 1");
        if (!any)
            return false;
        const int rc = sqlite3_step(any.get());
        if (rc == SQLITE_DONE)
            return true;
        if (rc != SQLITE_ROW)
            return false;
    }
    return together(db, [handle] { return fillKeys(handle); });
}

// fillNow's work, inside its transaction.
bool fillKeys(sqlite3 *handle)
{
    // A row without its word (left by a tool that ran without triggers) is
    // dropped; the grid's statement joins the two tables, so it never shows.
    if (!run(handle, "DELETE FROM WordKeys WHERE EnglishKey IS NULL AND ID NOT IN (SELECT ID FROM Words)"))
        return false;
    {
        // Many keys at once (a file another tool filled): each update would
        // move through three indexes at random and page the file in and out.
        // The indexes are dropped and made again, in one sorted pass each.
        bool bulk = false;
        {
            Stmt count(handle, "SELECT count(*) FROM WordKeys WHERE EnglishKey IS NULL");
            if (!count || sqlite3_step(count.get()) != SQLITE_ROW)
                return false;
            bulk = size_t(sqlite3_column_int64(count.get(), 0)) > bulkRows;
        }
        if (bulk) {
            for (const char *index : {"WordKeysByEnglish", "WordKeysByForeign", "WordKeysToFill"}) {
                if (!run(handle, (QByteArray("DROP INDEX ") + index).constData()))
                    return false;
            }
        }
        // In batches along the IDs: the keys of a whole file at once took
        // 20 MB for 100,000 words.  Updating the rows a query walks would
        // move them under it, so each batch is gathered first; the next one
        // starts after its last ID.
        Stmt rows(handle, "SELECT WordKeys.ID, Words.WordEnglish, Words.WordForeign FROM WordKeys "
                          "INNER JOIN Words ON Words.ID = WordKeys.ID "
                          "WHERE WordKeys.EnglishKey IS NULL AND WordKeys.ID > ? ORDER BY WordKeys.ID LIMIT ?");
        Stmt update(handle, "UPDATE WordKeys SET EnglishKey = ?, ForeignKey = ? WHERE ID = ?");
        if (!rows || !update)
            return false;
        struct Keys
        {
            sqlite3_int64 id;
            QByteArray english;
            QByteArray foreign;
        };
        std::vector<Keys> keys;
        keys.reserve(batchRows);
        sqlite3_int64 after = std::numeric_limits<sqlite3_int64>::min();
        for (;;) {
            keys.clear();
            sqlite3_bind_int64(rows.get(), 1, after);
            sqlite3_bind_int64(rows.get(), 2, sqlite3_int64(batchRows));
            int rc;
            while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW)
                keys.push_back({sqlite3_column_int64(rows.get(), 0), keyOf(rows.get(), 1), keyOf(rows.get(), 2)});
            sqlite3_reset(rows.get());
            if (rc != SQLITE_DONE)
                return false;
            if (keys.empty())
                break;
            for (const Keys &k : keys) {
                sqlite3_bind_blob(update.get(), 1, k.english.constData(), int(k.english.size()), SQLITE_STATIC);
                sqlite3_bind_blob(update.get(), 2, k.foreign.constData(), int(k.foreign.size()), SQLITE_STATIC);
                sqlite3_bind_int64(update.get(), 3, k.id);
                if (sqlite3_step(update.get()) != SQLITE_DONE)
                    return false;
                sqlite3_reset(update.get());
            }
            after = keys.back().id;
        }
        if (bulk) {
            for (const Piece &piece : pieces) {
                if (QByteArray(piece.sql).startsWith("CREATE INDEX") && !run(handle, piece.sql))
                    return false;
            }
        }
    }
    return true;
}

} // namespace

namespace WordOrder {

bool prepare(Database &db)
{
    return ensureWithoutWaiting(db, true);
}

bool update(Database &db)
{
    // The pieces are looked for each time: another tool may have dropped a
    // trigger, and keys it no longer empties could be stale.
    return ensureWithoutWaiting(db, false);
}

} // namespace WordOrder
