/*
 * Gives the rest of sync/ its table of synchronised entities and a thin layer over the raw SQLite
 * handle. A caller takes the handle from an open Database, prepares a Statement on it, then either
 * calls run() or loops over bind(), step() and column(). Failed SQLite calls that are checked here
 * become a Failure carrying the engine's own message.
 */
#include "sync/SyncSql.h"

#include "sync/SyncSchema.h"

#include "app/Failure.h"
#include "db/Database.h"

#include <QSqlDatabase>
#include <QSqlDriver>

#include <sqlite3.h>

namespace SyncSql {

// Categories yields CategoryStamp and LanguageStamp; Answers, which has no fields, yields the
// single column Stamp.
QStringList Entity::stampColumns() const
{
    if (fields.isEmpty())
        return {QStringLiteral("Stamp")};
    QStringList columns;
    for (const QString &field : fields)
        columns << field + QStringLiteral("Stamp");
    return columns;
}

const QVector<Entity> &entities()
{
    // The order matches SyncSchema::Kind, so each entity's index equals its kind: Words is at 2.
    static const QVector<Entity> all{
        {QStringLiteral("Languages"), QStringLiteral("SyncLanguages"), SyncSchema::Language, {QStringLiteral("Language")}},
        {QStringLiteral("Categories"), QStringLiteral("SyncCategories"), SyncSchema::Category,
         {QStringLiteral("Category"), QStringLiteral("Language")}},
        {QStringLiteral("Words"), QStringLiteral("SyncWords"), SyncSchema::Word,
         {QStringLiteral("Category"), QStringLiteral("WordEnglish"), QStringLiteral("Article"), QStringLiteral("WordForeign")}},
        {QStringLiteral("Answers"), QStringLiteral("SyncAnswers"), SyncSchema::Answer, {}},
    };
    return all;
}

QStringList columnsOf(Database &db, const QString &table)
{
    QStringList columns;
    db.ReadRows(QStringLiteral("SELECT lower(name) FROM pragma_table_info(?)"), {table},
                [&](const RowReader &row) { columns << row.text(0); });
    return columns;
}

sqlite3 *handleOf(Database &db)
{
    const QVariant handle = db.isOpen() ? db.connection().driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw Failure(QStringLiteral("The database is not open."));
    // The variant holds the pointer itself, so constData() is the address of a sqlite3* and needs
    // one more dereference. The connection keeps ownership.
    return *static_cast<sqlite3 *const *>(handle.constData());
}

namespace {
Failure engineFailure(sqlite3 *handle)
{
    return Failure(QString::fromUtf8(sqlite3_errmsg(handle)));
}
} // namespace

Statement::Statement(sqlite3 *handle, const QString &sql) : m_handle(handle)
{
    const QByteArray utf8 = sql.toUtf8();
    // On failure SQLite leaves m_stmt null, so nothing leaks although the destructor won't run
    // after the throw.
    if (sqlite3_prepare_v2(handle, utf8.constData(), int(utf8.size()), &m_stmt, nullptr) != SQLITE_OK)
        throw engineFailure(handle);
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

void Statement::bind(const QVariantList &values)
{
    // SQLite refuses to bind to a statement that has been stepped and not reset. Clearing makes
    // parameters beyond a shorter list NULL rather than leftovers of the previous run.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    for (int i = 0; i < values.size(); ++i) {
        const QVariant &v = values.at(i);
        int rc = SQLITE_OK;
        if (v.isNull()) {
            rc = sqlite3_bind_null(m_stmt, i + 1);
        } else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
            rc = sqlite3_bind_int64(m_stmt, i + 1, v.toLongLong());
        } else if (v.typeId() == QMetaType::Double) {
            rc = sqlite3_bind_double(m_stmt, i + 1, v.toDouble());
        } else if (v.typeId() == QMetaType::QByteArray) {
            const QByteArray bytes = v.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, because the local array is gone before
            // step().
            rc = sqlite3_bind_blob64(m_stmt, i + 1, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
        } else {
            const QByteArray text = v.toString().toUtf8();
            rc = sqlite3_bind_text64(m_stmt, i + 1, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
        }
        if (rc != SQLITE_OK)
            throw engineFailure(m_handle);
    }
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        throw engineFailure(m_handle);
    return false;
}

void Statement::run(const QVariantList &values)
{
    bind(values);
    while (step()) {
    }
    // Resetting ends the statement at once, so that it holds no read open between runs.
    sqlite3_reset(m_stmt);
}

// Valid only after step() returned true. The result owns its data, so it outlives the next step().
QVariant Statement::column(int i) const
{
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(m_stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, i));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(m_stmt, i)), sqlite3_column_bytes(m_stmt, i)));
    default:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i)),
                                          sqlite3_column_bytes(m_stmt, i)));
    }
}

} // namespace SyncSql
