#include "db/DataSource.h"

#include "app/Failure.h"
#include "db/Database.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThreadPool>
#include <QtSql/private/qsqlcachedresult_p.h>

#include <sqlite3.h>

QString WordsModel::selectStatement() const
{
    if (m_recordSource.isEmpty())
        return QSqlTableModel::selectStatement();
    if (filter().isEmpty())
        return m_recordSource;
    // Qt re-reads a saved row through a filter on the table's key, written
    // with the table's name ("Words"."ID" = 12): the narrowed source carries
    // that name so the filter still applies.
    const QString table = database().driver()->escapeIdentifier(tableName(), QSqlDriver::TableName);
    return QStringLiteral("SELECT * FROM (") + m_recordSource + QStringLiteral(") AS ") + table +
           QStringLiteral(" WHERE ") + filter();
}

namespace {

// True when `ok`; else drops the connection's cached pages first (see
// engineFailure in Database.cpp).
bool keepCacheUnless(bool ok, const QSqlDatabase &db)
{
    if (!ok) {
        const QVariant handle = db.driver()->handle();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
            sqlite3_db_release_memory(*static_cast<sqlite3 *const *>(handle.constData()));
    }
    return ok;
}

// Qt's SQLite driver keeps every row read in one shared list of values on
// its result.  Freeing a large category's rows, a few hundred thousand
// texts, holds the window up longer than a frame; taken out of the result,
// the list can be freed on another thread.
struct CachedRows : QSqlCachedResult
{
    static ValueCache takeFrom(const QSqlResult *result)
    {
        ValueCache rows;
        if (auto *cached = dynamic_cast<QSqlCachedResult *>(const_cast<QSqlResult *>(result)))
            rows.swap((cached->*(&CachedRows::cache))());
        return rows;
    }
};

} // namespace

WordsModel::WordsModel(QObject *parent, const QSqlDatabase &db) : QSqlTableModel(parent, db)
{
    m_idleRead.setSingleShot(true);
    m_idleRead.setInterval(idleReadDelayMs);
    connect(&m_idleRead, &QTimer::timeout, this, &WordsModel::readSlice);
    m_letGo.setSingleShot(true);
    m_letGo.setInterval(letGoDelayMs);
    connect(&m_letGo, &QTimer::timeout, this, &WordsModel::letGo);
}

bool WordsModel::select()
{
    m_idleRead.stop();
    // The rows shown before: freeing a large category's cached rows takes
    // longer than reading the new first rows, so it waits until those are
    // on screen.  Their statement ends now, giving the file's lock back.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    std::optional<QSqlQuery> previous = query();
    QT_WARNING_POP
    const bool selected = QSqlTableModel::select();
    previous->finish();
    m_shownBefore = std::move(previous);
    m_letGo.start();
    if (!keepCacheUnless(selected, database()))
        return false;
    // The first rows are on show at once; the rest waits for a pause.
    m_readUpTo = rowCount();
    if (canFetchMore()) {
        m_idleRead.setInterval(idleReadDelayMs);
        m_idleRead.start();
    }
    return true;
}

void WordsModel::letGo()
{
    if (!m_shownBefore)
        return;
    // Unless a select that failed early left the model on the same result.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    const bool shownNow = m_shownBefore->result() == query().result();
    QT_WARNING_POP
    if (!shownNow) {
        QThreadPool::globalInstance()->start(
            [rows = CachedRows::takeFrom(m_shownBefore->result())]() mutable { rows = {}; });
    }
    m_shownBefore.reset();
}

void WordsModel::readSlice()
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QSqlQuery rows = query();
    QT_WARNING_POP
    if (!rows.isActive() || !rows.isSelect())
        return;
    // Seeking past the cached rows reads up to that row; past the last row
    // it ends the statement, which gives the file's lock back.  A slice
    // ends after a few milliseconds, however many rows that was: rows cost
    // more as the cache grows, and a slower machine should not stall longer.
    QElapsedTimer slice;
    slice.start();
    do {
        m_readUpTo += idleReadRows;
        if (!rows.seek(m_readUpTo - 1))
            return;
    } while (slice.nsecsElapsed() < idleReadSliceNs);
    m_idleRead.setInterval(0);
    m_idleRead.start();
}

void WordsModel::readToEnd()
{
    m_idleRead.stop();
    // The copy shares the model's result: moving it to the last row caches
    // every row and lets SQLite finish the statement.  The model seeks its
    // rows by number, so where the copy leaves the result does not matter.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QSqlQuery rows = query();
    QT_WARNING_POP
    if (rows.isActive() && rows.isSelect())
        rows.last();
}

bool WordsModel::insertRowIntoTable(const QSqlRecord &values)
{
    readToEnd();
    if (!keepCacheUnless(QSqlTableModel::insertRowIntoTable(values), database()))
        return false;
    ++m_rowsWritten;
    return true;
}

bool WordsModel::updateRowInTable(int row, const QSqlRecord &values)
{
    readToEnd();
    if (!keepCacheUnless(QSqlTableModel::updateRowInTable(row, values), database()))
        return false;
    // An update that found no row wrote nothing: the word was deleted
    // meanwhile, most likely by another window on the same file.
    const QVariant handle = database().driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0 &&
        sqlite3_changes(*static_cast<sqlite3 *const *>(handle.constData())) == 0) {
        setLastError(QSqlError(QString(),
                               QStringLiteral("The word cannot be saved: it is no longer in the database. "
                                              "It may have been deleted in another window."),
                               QSqlError::StatementError));
        return false;
    }
    ++m_rowsWritten;
    return true;
}

bool WordsModel::deleteRowFromTable(int row)
{
    readToEnd();
    return keepCacheUnless(QSqlTableModel::deleteRowFromTable(row), database());
}

DataSource::DataSource(QObject *parent) : QObject(parent) {}

DataSource::~DataSource()
{
    // The model's queries run on the database's connection: it goes first.
    m_model.reset();
}

void DataSource::Refresh()
{
    const QString wanted = QFileInfo(m_databaseName).absoluteFilePath();
    if (!m_database || !m_database->isOpen() || m_database->fileName() != wanted) {
        std::shared_ptr<Database> opened = Database::open(m_databaseName);
        m_model.reset();
        m_database = std::move(opened);
        m_model = std::make_unique<WordsModel>(nullptr, m_database->connection());
        m_model->setTable(QStringLiteral("Words"));
        if (m_model->lastError().isValid())
            throw Failure(m_model->lastError().text());
        // A grid row is saved when the user leaves it, as a bound grid always
        // saved its records; Qt then re-reads that one row (see selectStatement).
        m_model->setEditStrategy(QSqlTableModel::OnRowChange);
        emit modelChanged(m_model.get());
    }
    if (!m_recordSource.isEmpty()) {
        m_model->setRecordSource(m_recordSource);
        if (!m_model->select()) {
            const QSqlError error = m_model->lastError();
            throw Failure(error.databaseText().isEmpty() ? error.text() : error.databaseText());
        }
    }
    emit refreshed();
}
