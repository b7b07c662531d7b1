#include "db/Database.h"

#include "app/Failure.h"
#include "db/TextCollation.h"
#include "db/WordOrder.h"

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
// How long the current statement has waited for a lock.
struct LockWait
{
    QElapsedTimer since; // invalid while no statement waits
};

struct DatabaseHandle
{
    sqlite3 *raw = nullptr;
    std::shared_ptr<LockWait> lockWait = std::make_shared<LockWait>();
    // Cursors still open: the connection cannot close with a statement
    // unfinished, so closing it ends them first.
    std::vector<RowCursor::Impl *> cursors;

    sqlite3 *get() const
    {
        if (!raw)
            throw Failure(QStringLiteral("Object invalid or no longer set."));
        return raw;
    }
};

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
        if (lockWaitNotifier())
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

QString engineMessage(sqlite3 *handle)
{
    return QString::fromUtf8(sqlite3_errmsg(handle));
}

// A statement that fails may have met a file changed under the connection,
// such as one emptied and written back.  SQLite keeps its cached pages while
// the file's change counter looks the same, so without this a Retry would
// fail for good once the file is back; dropped, they are read afresh.
Failure engineFailure(sqlite3 *handle)
{
    Failure failure(engineMessage(handle));
    sqlite3_db_release_memory(handle);
    return failure;
}

QString errorText(const QSqlError &error)
{
    return error.databaseText().isEmpty() ? error.text() : error.databaseText();
}

// One prepared statement, finalized however the caller leaves.
class Statement
{
public:
    Statement(sqlite3 *handle, const QString &sql) : m_handle(handle)
    {
        const QByteArray utf8 = sql.toUtf8();
        const char *tail = nullptr;
        if (sqlite3_prepare_v2(handle, utf8.constData(), int(utf8.size()), &m_stmt, &tail) != SQLITE_OK)
            throw engineFailure(handle);
        if (!m_stmt)
            throw Failure(QStringLiteral("Invalid SQL statement."));
        // Only one statement per call: a second would run unseen.
        sqlite3_stmt *next = nullptr;
        const char *end = utf8.constData() + utf8.size();
        if (tail && tail < end) {
            const int rc = sqlite3_prepare_v2(handle, tail, int(end - tail), &next, nullptr);
            const bool more = next != nullptr || rc != SQLITE_OK;
            sqlite3_finalize(next);
            if (more) {
                finalize();
                throw Failure(QStringLiteral("Characters found after end of SQL statement."));
            }
        }
    }
    ~Statement() { finalize(); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    sqlite3_stmt *get() const { return m_stmt; }
    // The statement, now the caller's to finalize.
    sqlite3_stmt *release() { return std::exchange(m_stmt, nullptr); }

    void bind(const QVariantList &parameters)
    {
        const int expected = sqlite3_bind_parameter_count(m_stmt);
        if (parameters.size() < expected)
            throw Failure(QStringLiteral("Too few parameters. Expected %1.").arg(expected - parameters.size()));
        if (parameters.size() > expected)
            throw Failure(QStringLiteral("Too many parameters: the statement takes %1.").arg(expected));
        for (int i = 0; i < expected; ++i)
            bindValue(i + 1, parameters.at(i));
    }

    // SQLITE_ROW or SQLITE_DONE; anything else throws the engine's message.
    int step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            throw engineFailure(m_handle);
        return rc;
    }

private:
    void bindValue(int index, const QVariant &value)
    {
        int rc = SQLITE_OK;
        if (value.isNull()) {
            rc = sqlite3_bind_null(m_stmt, index);
        } else {
            switch (value.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Char:
            case QMetaType::SChar:
            case QMetaType::UChar:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
                rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
                break;
            case QMetaType::Float:
            case QMetaType::Double:
                rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = value.toByteArray();
                rc = sqlite3_bind_blob64(m_stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                         SQLITE_TRANSIENT);
                break;
            }
            default: {
                // An empty text stays an empty text: a null pointer would bind NULL.
                const QByteArray text = value.toString().toUtf8();
                rc = sqlite3_bind_text64(m_stmt, index, text.isNull() ? "" : text.constData(),
                                         sqlite3_uint64(text.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
            }
            }
        }
        if (rc != SQLITE_OK)
            throw Failure(engineMessage(m_handle));
    }

    void finalize()
    {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }

    sqlite3 *m_handle;
    sqlite3_stmt *m_stmt = nullptr;
};

QString quoteIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool isTableName(const QString &source)
{
    static const QRegularExpression identifier(QStringLiteral("^\\s*[A-Za-z_][A-Za-z0-9_]*\\s*$"));
    return identifier.match(source).hasMatch();
}

// Whether a SELECT gives one row per table row; otherwise rows cannot be
// written back even when every column comes from one table.
bool rowsAreTableRows(const QString &sql)
{
    static const QRegularExpression folding(QStringLiteral("\\b(DISTINCT|GROUP|UNION|INTERSECT|EXCEPT)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    return !folding.match(sql).hasMatch();
}

QString nameOf(const char *utf8)
{
    return utf8 ? QString::fromUtf8(utf8) : QString();
}

// The column of a result by name, without regard to case; a column a join
// named "Words1.WordEnglish" is also found as "WordEnglish".
int columnNamed(const QStringList &names, const QString &name)
{
    // Texts equal but for case have equal lengths.
    for (int c = 0; c < names.size(); ++c) {
        if (names.at(c).size() == name.size() && names.at(c).compare(name, Qt::CaseInsensitive) == 0)
            return c;
    }
    if (!name.contains(QLatin1Char('.'))) {
        const QString suffix = QLatin1Char('.') + name;
        for (int c = 0; c < names.size(); ++c) {
            if (names.at(c).endsWith(suffix, Qt::CaseInsensitive))
                return c;
        }
    }
    throw Failure(QStringLiteral("Item not found in this collection."));
}

QStringList columnNames(sqlite3_stmt *stmt)
{
    QStringList names;
    for (int c = 0; c < sqlite3_column_count(stmt); ++c)
        names << nameOf(sqlite3_column_name(stmt, c));
    return names;
}

} // namespace

// One column's value as the engine gives it.  A text or blob points into
// the statement's row and lasts until the next step.
struct ColumnValue
{
    int kind; // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB, SQLITE_NULL
    qint64 integer = 0;
    double real = 0;
    const char *data = nullptr;
    int size = 0;
};

// Every row the program reads goes through here: ReadRows hands it to its
// caller, a record set copies it.
struct RowAccess
{
    static RowReader make(sqlite3_stmt *stmt) { return RowReader(stmt, columnNames(stmt)); }

    static ColumnValue read(const RowReader &row, int column)
    {
        sqlite3_stmt *stmt = row.m_stmt;
        ColumnValue value{sqlite3_column_type(stmt, column)};
        switch (value.kind) {
        case SQLITE_INTEGER:
            value.integer = sqlite3_column_int64(stmt, column);
            break;
        case SQLITE_FLOAT:
            value.real = sqlite3_column_double(stmt, column);
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB:
            // The pointer first: asking for the size first could convert the text.
            value.data = value.kind == SQLITE_TEXT ? reinterpret_cast<const char *>(sqlite3_column_text(stmt, column))
                                                   : static_cast<const char *>(sqlite3_column_blob(stmt, column));
            value.size = sqlite3_column_bytes(stmt, column);
            break;
        default:
            value.kind = SQLITE_NULL;
        }
        return value;
    }

    // Steps `stmt`, its parameters bound, to its end.
    static void visitRows(Statement &stmt, const std::function<void(const RowReader &)> &visit)
    {
        const RowReader row = make(stmt.get());
        while (stmt.step() == SQLITE_ROW)
            visit(row);
    }
};

namespace {

QVariant variantOf(const ColumnValue &value)
{
    switch (value.kind) {
    case SQLITE_INTEGER:
        if (value.integer >= std::numeric_limits<int>::min() && value.integer <= std::numeric_limits<int>::max())
            return QVariant(int(value.integer));
        return QVariant(qlonglong(value.integer));
    case SQLITE_FLOAT:
        return QVariant(value.real);
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(value.data, value.size));
    case SQLITE_BLOB:
        return QVariant(QByteArray(value.data, value.size));
    default:
        return QVariant();
    }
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

// ---------------------------------------------------------------------------
// Recordset

struct Recordset::Impl
{
    // One value, 16 bytes; texts and blobs live in `bytes`.  A 100,000-word
    // result is read with no allocation per row beyond the arena growing.
    struct Cell
    {
        qint64 value; // integer, the bits of a real, or the offset in `bytes`
        quint32 size;
        quint8 kind; // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB, SQLITE_NULL
    };

    std::shared_ptr<DatabaseHandle> handle;
    QStringList names;
    int columns = 0;
    std::vector<Cell> cells; // row after row
    QByteArray bytes;
    qsizetype rows = 0;
    qsizetype position = 0; // == rows at EOF
    bool closed = false;

    // Set when the rows can be written back: the table, each column's name
    // in it, and each row's rowid.
    QString table;
    QStringList origins;
    std::vector<qint64> rowids;

    int editMode = Db::dbEditNone;
    std::vector<std::optional<QVariant>> pending; // one per column
    mutable QHash<QString, int> found;            // names asked for, and their columns

    void checkOpen() const
    {
        if (closed)
            throw Failure(QStringLiteral("Object invalid or no longer set."));
    }

    bool hasCurrent() const { return position >= 0 && position < rows; }

    void requireCurrent() const
    {
        if (!hasCurrent())
            throw Failure(QStringLiteral("No current record."));
    }

    // Appends (or, with `row` given, replaces) the current row of `source`,
    // whose columns from `first` on are this record set's.
    void store(const RowReader &source, int first, qsizetype row = -1)
    {
        Cell *target = nullptr;
        if (row < 0) {
            cells.resize(cells.size() + size_t(columns));
            target = &cells[cells.size() - size_t(columns)];
            ++rows;
        } else {
            target = &cells[size_t(row * columns)];
        }
        for (int c = 0; c < columns; ++c) {
            const ColumnValue value = RowAccess::read(source, first + c);
            Cell &cell = target[c];
            cell.kind = quint8(value.kind);
            cell.size = 0;
            cell.value = value.integer;
            switch (value.kind) {
            case SQLITE_FLOAT:
                std::memcpy(&cell.value, &value.real, sizeof value.real);
                break;
            case SQLITE_TEXT:
            case SQLITE_BLOB:
                cell.value = bytes.size();
                cell.size = quint32(value.size);
                bytes.append(value.data, value.size);
                break;
            }
        }
    }

    QVariant value(qsizetype row, int column) const
    {
        const Cell &cell = cells[size_t(row * columns + column)];
        ColumnValue value{cell.kind, cell.value};
        switch (cell.kind) {
        case SQLITE_FLOAT:
            std::memcpy(&value.real, &cell.value, sizeof value.real);
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB:
            value.data = bytes.constData() + cell.value;
            value.size = int(cell.size);
            break;
        }
        return variantOf(value);
    }

    int column(const QString &name) const
    {
        // A loop over many rows asks for the same names at every row: each
        // name is looked up once per record set.
        const auto known = found.constFind(name);
        if (known != found.cend())
            return *known;
        const int c = columnNamed(names, name);
        found.insert(name, c);
        return c;
    }

    void startChange(int mode)
    {
        checkOpen();
        if (table.isEmpty())
            throw Failure(QStringLiteral("Cannot update. Database or object is read-only."));
        if (mode == Db::dbEditInProgress)
            requireCurrent();
        editMode = mode;
        pending.assign(size_t(columns), std::nullopt);
    }

    void dropChange()
    {
        editMode = Db::dbEditNone;
        pending.clear();
    }

    // Reads a written row back from the table, as the table holds it now.
    void reread(sqlite3 *handle, qint64 rowid, qsizetype row)
    {
        QStringList list;
        for (const QString &origin : std::as_const(origins))
            list << quoteIdentifier(origin);
        Statement stmt(handle, QStringLiteral("SELECT %1 FROM %2 WHERE _rowid_ = ?")
                                   .arg(list.join(QLatin1String(", ")), quoteIdentifier(table)));
        stmt.bind({QVariant(qlonglong(rowid))});
        bool found = false;
        RowAccess::visitRows(stmt, [&](const RowReader &current) {
            if (!found)
                store(current, 0, row);
            found = true;
        });
        if (!found)
            throw Failure(QStringLiteral("No current record."));
    }
};

Recordset::~Recordset() = default;

bool Recordset::EOF_() const
{
    d->checkOpen();
    return d->position >= d->rows;
}

bool Recordset::BOF() const
{
    d->checkOpen();
    return d->rows == 0 || d->position < 0;
}

void Recordset::MoveFirst()
{
    d->checkOpen();
    d->dropChange();
    d->position = 0;
}

void Recordset::MoveNext()
{
    d->checkOpen();
    d->requireCurrent();
    d->dropChange();
    ++d->position;
}

void Recordset::MoveLast()
{
    d->checkOpen();
    if (d->rows == 0)
        throw Failure(QStringLiteral("No current record."));
    d->dropChange();
    d->position = d->rows - 1;
}

int Recordset::RecordCount() const
{
    d->checkOpen();
    return int(d->rows);
}

QVariant Recordset::Field(const QString &name) const
{
    d->checkOpen();
    const int column = d->column(name);
    if (d->editMode != Db::dbEditNone && d->pending[size_t(column)])
        return *d->pending[size_t(column)];
    if (d->editMode == Db::dbEditAdd)
        return QVariant();
    d->requireCurrent();
    return d->value(d->position, column);
}

void Recordset::SetField(const QString &name, const QVariant &value)
{
    d->checkOpen();
    const int column = d->column(name);
    if (d->editMode == Db::dbEditNone)
        throw Failure(QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    d->pending[size_t(column)] = value;
}

void Recordset::AddNew()
{
    d->startChange(Db::dbEditAdd);
}

void Recordset::Edit()
{
    d->startChange(Db::dbEditInProgress);
}

void Recordset::Update()
{
    d->checkOpen();
    if (d->editMode == Db::dbEditNone)
        throw Failure(QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    sqlite3 *handle = d->handle->get();

    QStringList columns;
    QVariantList values;
    for (int c = 0; c < d->columns; ++c) {
        if (!d->pending[size_t(c)])
            continue;
        const QString column = quoteIdentifier(d->origins.at(c));
        const int earlier = columns.indexOf(column);
        if (earlier >= 0) {
            values[earlier] = *d->pending[size_t(c)];
            continue;
        }
        columns << column;
        values << *d->pending[size_t(c)];
    }

    const QString table = quoteIdentifier(d->table);
    if (d->editMode == Db::dbEditAdd) {
        QString sql;
        if (columns.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table);
        } else {
            QStringList marks;
            for (qsizetype i = 0; i < columns.size(); ++i)
                marks << QStringLiteral("?");
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(table, columns.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
        }
        Statement insert(handle, sql);
        insert.bind(values);
        insert.step();
        const qint64 rowid = sqlite3_last_insert_rowid(handle);
        // A new row goes after the others; EOF stays as it was.
        const bool atEnd = d->position >= d->rows;
        d->reread(handle, rowid, -1);
        d->rowids.push_back(rowid);
        if (atEnd)
            d->position = d->rows;
    } else if (!columns.isEmpty()) {
        const qint64 rowid = d->rowids[size_t(d->position)];
        QStringList assignments;
        for (const QString &column : std::as_const(columns))
            assignments << column + QLatin1String(" = ?");
        Statement update(
            handle,
            QStringLiteral("UPDATE %1 SET %2 WHERE _rowid_ = ?").arg(table, assignments.join(QLatin1String(", "))));
        values << QVariant(qlonglong(rowid));
        update.bind(values);
        update.step();
        d->reread(handle, rowid, d->position);
    }
    d->dropChange();
}

int Recordset::EditMode() const
{
    d->checkOpen();
    return d->editMode;
}

void Recordset::Close()
{
    d->closed = true;
    d->cells = {};
    d->rowids = {};
    d->bytes = QByteArray();
    d->pending.clear();
    d->handle.reset();
}

// ---------------------------------------------------------------------------
// Database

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

std::unique_ptr<Recordset> Database::OpenRecordset(const QString &source, int type, const QVariantList &parameters)
{
    if (type != Db::dbOpenDynaset && type != Db::dbOpenSnapshot)
        throw Failure(QStringLiteral("Invalid argument."));
    sqlite3 *handle = m_handle ? m_handle->get() : nullptr;
    if (!handle)
        throw Failure(QStringLiteral("Object invalid or no longer set."));

    const bool tableName = isTableName(source);
    const QString sql = tableName ? QStringLiteral("SELECT * FROM %1").arg(quoteIdentifier(source.trimmed())) : source;
    auto stmt = std::make_unique<Statement>(handle, sql);
    const int columns = sqlite3_column_count(stmt->get());
    if (columns == 0)
        throw Failure(QStringLiteral("Invalid operation."));

    std::unique_ptr<Recordset> recordset(new Recordset);
    Recordset::Impl &d = *(recordset->d = std::make_unique<Recordset::Impl>());
    d.handle = m_handle;
    d.columns = columns;
    d.names = columnNames(stmt->get());

    // A dynaset over one table, every column a plain column of it, can write
    // its rows back; it reads each row's rowid along with it to find it again.
    int first = 0;
    if (type == Db::dbOpenDynaset && (tableName || rowsAreTableRows(sql))) {
        QString table;
        QStringList origins;
        bool single = true;
        for (int c = 0; c < columns && single; ++c) {
            const QString owner = nameOf(sqlite3_column_table_name(stmt->get(), c));
            const QString schema = nameOf(sqlite3_column_database_name(stmt->get(), c));
            const QString origin = nameOf(sqlite3_column_origin_name(stmt->get(), c));
            if (owner.isEmpty() || origin.isEmpty() || schema != QLatin1String("main") ||
                (c > 0 && owner.compare(table, Qt::CaseInsensitive) != 0)) {
                single = false;
            }
            table = owner;
            origins << origin;
        }
        static const QRegularExpression leadingSelect(QStringLiteral("^\\s*SELECT\\s"),
                                                      QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch select = leadingSelect.match(sql);
        if (single && select.hasMatch()) {
            QString withRowid = sql;
            withRowid.insert(select.capturedEnd(), QLatin1String("_rowid_, "));
            try {
                auto keyed = std::make_unique<Statement>(handle, withRowid);
                if (sqlite3_column_count(keyed->get()) == columns + 1 &&
                    nameOf(sqlite3_column_table_name(keyed->get(), 0)).compare(table, Qt::CaseInsensitive) == 0) {
                    stmt = std::move(keyed);
                    first = 1;
                    d.table = table;
                    d.origins = origins;
                }
            } catch (const Failure &) {
                // Not a shape that takes a rowid (a view, a table without
                // rowids): the dynaset stays read-only.
            }
        }
    }

    stmt->bind(parameters);
    RowAccess::visitRows(*stmt, [&](const RowReader &row) {
        if (first)
            d.rowids.push_back(row.integer(0));
        d.store(row, first);
    });
    d.position = 0;
    return recordset;
}
