#pragma once

// What the files of db/ that talk to SQLite share: the connection's handle,
// one prepared statement, and the reading of a row's columns.  Not for use
// outside db/: everything else reads and writes through Database.h.

#include "app/Failure.h"
#include "db/Database.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <sqlite3.h>

#include <memory>
#include <utility>
#include <vector>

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

namespace Engine {

QString engineMessage(sqlite3 *handle);
// A statement that fails may have met a file changed under the connection,
// such as one emptied and written back.  SQLite keeps its cached pages while
// the file's change counter looks the same, so without this a Retry would
// fail for good once the file is back; dropped, they are read afresh.
Failure engineFailure(sqlite3 *handle);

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

QString quoteIdentifier(const QString &name);
bool isTableName(const QString &source);
// Whether a SELECT gives one row per table row; otherwise rows cannot be
// written back even when every column comes from one table.
bool rowsAreTableRows(const QString &sql);
QString nameOf(const char *utf8);
// The column of a result by name, without regard to case; a column a join
// named "Words1.WordEnglish" is also found as "WordEnglish".
int columnNamed(const QStringList &names, const QString &name);
QStringList columnNames(sqlite3_stmt *stmt);

} // namespace Engine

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
    static RowReader make(sqlite3_stmt *stmt) { return RowReader(stmt, Engine::columnNames(stmt)); }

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
    static void visitRows(Engine::Statement &stmt, const std::function<void(const RowReader &)> &visit)
    {
        const RowReader row = make(stmt.get());
        while (stmt.step() == SQLITE_ROW)
            visit(row);
    }
};

namespace Engine {
QVariant variantOf(const ColumnValue &value);
} // namespace Engine
