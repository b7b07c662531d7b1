/*
 * Runs prepared SQL through SQLite's C interface on the connection that Qt's driver already holds.
 * A caller fetches the raw handle, prepares a statement, then binds, steps and reads columns,
 * again and again with new values. Errors surface as Failure carrying the connection's current
 * message.
 */
#include "interop/SqliteAccess.h"

#include "app/Failure.h"
#include "db/Database.h"

#include <QSqlDriver>
#include <sqlite3.h>

namespace {

Failure engineFailure(sqlite3 *db)
{
    return Failure(QString::fromUtf8(sqlite3_errmsg(db)));
}

} // namespace

sqlite3 *sqliteHandle(Database &db)
{
    if (!db.isOpen())
        throw Failure(QStringLiteral("Object invalid or no longer set."));
    const QVariant handle = db.connection().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw Failure(QStringLiteral("The SQLite driver does not give access to its connection."));
    // The variant stores the pointer itself, so constData() points to a pointer; the type name
    // checked above makes this cast valid.
    sqlite3 *raw = *static_cast<sqlite3 *const *>(handle.constData());
    if (!raw)
        throw Failure(QStringLiteral("Object invalid or no longer set."));
    return raw;
}

SqlStatement::SqlStatement(sqlite3 *db, const char *sql) : m_db(db)
{
    if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
        throw engineFailure(db);
}

SqlStatement::~SqlStatement()
{
    sqlite3_finalize(m_stmt);
}

SqlStatement &SqlStatement::bind(int index, const QString &text)
{
    // SQLite refuses new values while a statement is part-way through its rows. The reset keeps
    // the values bound earlier.
    if (sqlite3_stmt_busy(m_stmt))
        sqlite3_reset(m_stmt);
    int rc;
    if (text.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else {
        // The length is in bytes, so "Haus" gives 8. SQLITE_TRANSIENT makes SQLite copy the text,
        // which may be gone by the next step.
        rc = sqlite3_bind_text16(m_stmt, index, text.isEmpty() ? static_cast<const void *>(u"") : static_cast<const void *>(text.utf16()),
                                 int(text.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK)
        throw engineFailure(m_db);
    return *this;
}

SqlStatement &SqlStatement::bind(int index, qint64 value)
{
    if (sqlite3_stmt_busy(m_stmt))
        sqlite3_reset(m_stmt);
    if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
        throw engineFailure(m_db);
    return *this;
}

bool SqlStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    sqlite3_reset(m_stmt);
    if (rc != SQLITE_DONE)
        throw engineFailure(m_db);
    return false;
}

void SqlStatement::run()
{
    while (step()) {
    }
}

QString SqlStatement::text(int column) const
{
    // The text call comes first: it converts to UTF-16, and the byte count must be that of the
    // converted text.
    const auto *data = static_cast<const char16_t *>(sqlite3_column_text16(m_stmt, column));
    if (!data)
        return QString();
    return QString::fromUtf16(data, sqlite3_column_bytes16(m_stmt, column) / qsizetype(sizeof(char16_t)));
}

qint64 SqlStatement::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

bool SqlStatement::isNull(int column) const
{
    // Ask this before text() or integer(): SQLite leaves the type undefined after a conversion.
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

qint64 lastInsertId(sqlite3 *db)
{
    return sqlite3_last_insert_rowid(db);
}
