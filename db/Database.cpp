#include "db/Database.h"

#include "app/Failure.h"
#include "db/ConnectionSafety.h"
#include "db/Engine.h"
#include "db/SchemaCheck.h"
#include "db/TextCollation.h"
#include "db/WordOrder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>
#include <QUrl>

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

// The connection is opened through QtSql, so that code written against
// QtSql can share it, and then driven through SQLite's own interface: that gives the
// engine's exact messages, the table behind each result column (to write a
// dynaset's rows back) and cheap bulk reading.  Debian's QSQLITE driver uses
// the system libsqlite3, the same library this file links.
using namespace Engine;

namespace {

constexpr int busyTimeoutMs = Database::lockWaitMs;
const char *const requiredTables[] = {"Languages", "Categories", "Words"};

std::function<void()> &lockWaitNotifier()
{
    static std::function<void()> notifier;
    return notifier;
}

// SQLite's busy handler: waits in short steps for one lock, at most
// lockWaitMs.  SQLite calls it with count 0 at the first refusal of each lock
// it asks for, so a wait that ended with the lock won is over: two programs
// taking turns at full speed wait often, each time briefly, and are never
// told; adding their short waits up made a save fail on a busy machine.
int waitForLock(void *state, int count)
{
    auto *wait = static_cast<LockWait *>(state);
    if (count == 0)
        wait->since.invalidate();
    if (!wait->since.isValid()) {
        wait->since.start();
        // The notice is the window's: a connection of another thread (a
        // sync's) waits without it.
        const QCoreApplication *app = QCoreApplication::instance();
        if (lockWaitNotifier() && app && QThread::currentThread() == app->thread())
            lockWaitNotifier()();
    }
    if (wait->since.elapsed() >= Database::lockWaitMs) {
        // Failing here; a Retry waits its full time again.
        wait->since.invalidate();
        return 0;
    }
    // Short steps: another program that writes back to back leaves the file
    // free only for moments, and a long sleep would miss them all.
    QThread::msleep(2);
    return 1;
}

QString errorText(const QSqlError &error)
{
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

} // namespace

// ---------------------------------------------------------------------------
// RowReader

QStringList RowReader::columnNames() const
{
    return m_names;
}

int RowReader::column(const QString &name) const
{
    for (const auto &[known, place] : m_found) {
        // A name written once in the caller's code comes back as the same
        // text each time: no comparison of its letters.
        if (known.constData() == name.constData() && known.size() == name.size())
            return place;
    }
    for (const auto &[known, place] : m_found) {
        if (known == name)
            return place;
    }
    const int place = columnNamed(m_names, name);
    m_found.emplace_back(name, place);
    return place;
}

bool RowReader::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

QString RowReader::text(int column) const
{
    const auto *utf8 = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return QString::fromUtf8(utf8, sqlite3_column_bytes(m_stmt, column));
}

qint64 RowReader::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

QVariant RowReader::value(int column) const
{
    return variantOf(RowAccess::read(*this, column));
}

// ---------------------------------------------------------------------------
// RowCursor

struct RowCursor::Impl
{
    std::shared_ptr<DatabaseHandle> handle;
    sqlite3_stmt *stmt = nullptr;
    QStringList names;
    bool atEnd = false;

    void end()
    {
        atEnd = true;
        sqlite3_finalize(stmt);
        stmt = nullptr;
        if (handle)
            std::erase(handle->cursors, this);
    }
};

std::unique_ptr<Database> Database::open(const QString &path)
{
    if (path.isEmpty())
        throw Failure(QStringLiteral("No database file named."));
    const QFileInfo info(path);
    const QString absolute = info.absoluteFilePath();
    // SQLite would create a missing file; a stray empty file must never appear.
    if (!info.exists())
        throw Failure(QStringLiteral("Could not find file '%1'.").arg(QDir::toNativeSeparators(absolute)));
    if (info.isDir())
        throw Failure(QStringLiteral("'%1' is a folder, not a database file.").arg(QDir::toNativeSeparators(absolute)));

    static std::atomic<int> counter{0};
    std::unique_ptr<Database> database(new Database);
    database->m_path = absolute;
    database->m_connectionName = QStringLiteral("velko-vocabulary-%1").arg(++counter);
    database->m_handle = std::make_shared<DatabaseHandle>();

    // Undoes the half-made connection when a check below fails.
    struct Undo
    {
        Database *database;
        ~Undo()
        {
            if (database)
                database->Close();
        }
    } undo{database.get()};

    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), database->m_connectionName);
        // A URI, percent-encoded: a '#' or '?' in a plain path would name
        // another file.  mode=rw never creates one.
        db.setDatabaseName(QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=rw"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
        if (!db.open())
            throw Failure(errorText(db.lastError()));
        const QVariant handle = db.driver()->handle();
        if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
            throw Failure(QStringLiteral("The SQLite driver does not give access to its connection."));
        database->m_handle->raw = *static_cast<sqlite3 *const *>(handle.constData());
    }
    sqlite3 *handle = database->m_handle->raw;
    // Before the first read of the file: its schema is read with the
    // settings already made.
    ConnectionSafety::hardenConnection(handle);
    sqlite3_busy_handler(handle, waitForLock, database->m_handle->lockWait.get());
    if (TextCollation::install(handle) != SQLITE_OK)
        throw Failure(engineMessage(handle));

    // Reading the schema is the first read of the file: a file that is not
    // an SQLite database fails here with the engine's message.
    QStringList tables;
    {
        Statement list(handle, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
        RowAccess::visitRows(list, [&](const RowReader &row) { tables << row.text(0); });
    }
    for (const char *required : requiredTables) {
        if (!tables.contains(QLatin1String(required), Qt::CaseInsensitive))
            throw Failure(QStringLiteral("'%1' is not a vocabulary database: it has no table %2.")
                              .arg(QDir::toNativeSeparators(absolute), QLatin1String(required)));
    }
    // SQLite opens a file it may not write read-only without a word; the
    // first save would fail.  Such a file is no database to work in.
    if (sqlite3_db_readonly(handle, "main") == 1)
        throw Failure(QStringLiteral("'%1' is read-only: words cannot be saved in it. "
                                     "Make the file writable, or choose another one.")
                          .arg(QDir::toNativeSeparators(absolute)));
    // Before the program's first write: another program's trigger on our
    // tables must never run inside it.
    database->m_schemaNote = SchemaCheck::removeForeignObjects(*database);
    // The words' sort keys: a file that cannot take them is still opened,
    // and sorted without them.
    WordOrder::prepare(*database);
    undo.database = nullptr;
    return database;
}

Database::~Database()
{
    Close();
    if (!m_connectionName.isEmpty())
        QSqlDatabase::removeDatabase(m_connectionName);
}

void Database::Close()
{
    if (m_handle) {
        for (RowCursor::Impl *cursor : std::exchange(m_handle->cursors, {})) {
            cursor->handle.reset();
            cursor->end();
        }
        m_handle->raw = nullptr;
    }
    if (m_connectionName.isEmpty())
        return;
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (db.isOpen())
        db.close();
}

void Database::setLockWaitNotifier(std::function<void()> notifier)
{
    lockWaitNotifier() = std::move(notifier);
}

void Database::waitForLocks(bool wait)
{
    if (m_handle && m_handle->raw)
        sqlite3_busy_handler(m_handle->raw, wait ? waitForLock : nullptr, wait ? m_handle->lockWait.get() : nullptr);
}

bool Database::isOpen() const
{
    return m_handle && m_handle->raw;
}

QSqlDatabase Database::connection() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

void Database::Execute(const QString &sql, int options, const QVariantList &parameters)
{
    // Every failure throws, whatever the options: the caller's handler
    // decides whether the program goes on.
    Q_UNUSED(options);
    sqlite3 *handle = m_handle ? m_handle->get() : nullptr;
    if (!handle)
        throw Failure(QStringLiteral("Object invalid or no longer set."));
    Statement stmt(handle, sql);
    if (sqlite3_column_count(stmt.get()) > 0)
        throw Failure(QStringLiteral("Cannot execute a select query."));
    stmt.bind(parameters);
    stmt.step();
}

qint64 Database::lastInsertId() const
{
    sqlite3 *handle = m_handle ? m_handle->get() : nullptr;
    if (!handle)
        throw Failure(QStringLiteral("Object invalid or no longer set."));
    return sqlite3_last_insert_rowid(handle);
}

bool Database::inTransaction() const
{
    return m_handle && m_handle->raw && sqlite3_get_autocommit(m_handle->raw) == 0;
}

qint64 Database::changedRows() const
{
    sqlite3 *handle = m_handle ? m_handle->get() : nullptr;
    if (!handle)
        throw Failure(QStringLiteral("Object invalid or no longer set."));
    return sqlite3_changes64(handle);
}

std::unique_ptr<RowCursor> Database::OpenCursor(const QString &sql, const QVariantList &parameters)
{
    sqlite3 *handle = m_handle ? m_handle->get() : nullptr;
    if (!handle)
        throw Failure(QStringLiteral("Object invalid or no longer set."));
    auto stmt = std::make_unique<Statement>(handle, sql);
    if (sqlite3_column_count(stmt->get()) == 0)
        throw Failure(QStringLiteral("Invalid operation."));
    stmt->bind(parameters);
    std::unique_ptr<RowCursor> cursor(new RowCursor);
    cursor->d = std::make_unique<RowCursor::Impl>();
    RowCursor::Impl *d = cursor->d.get();
    d->handle = m_handle;
    d->names = columnNames(stmt->get());
    d->stmt = stmt->release();
    m_handle->cursors.push_back(d);
    return cursor;
}

RowCursor::~RowCursor()
{
    close();
}

QStringList RowCursor::columnNames() const
{
    return d->names;
}

bool RowCursor::next()
{
    if (d->atEnd)
        return false;
    if (!d->handle || !d->handle->raw) {
        d->end();
        throw Failure(QStringLiteral("Object invalid or no longer set."));
    }
    const int rc = sqlite3_step(d->stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE) {
        d->end();
        return false;
    }
    const Failure failure = engineFailure(d->handle->raw);
    d->end();
    throw failure;
}

sqlite3_stmt *RowCursor::statement() const
{
    return d->atEnd ? nullptr : d->stmt;
}

void RowCursor::close()
{
    if (d && !d->atEnd)
        d->end();
}

void Database::ReadRows(const QString &sql, const QVariantList &parameters,
                        const std::function<void(const RowReader &)> &visit)
{
    sqlite3 *handle = m_handle ? m_handle->get() : nullptr;
    if (!handle)
        throw Failure(QStringLiteral("Object invalid or no longer set."));
    Statement stmt(handle, sql);
    if (sqlite3_column_count(stmt.get()) == 0)
        throw Failure(QStringLiteral("Invalid operation."));
    stmt.bind(parameters);
    RowAccess::visitRows(stmt, visit);
}

