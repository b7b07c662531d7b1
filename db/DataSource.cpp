#include "db/DataSource.h"

#include "app/Failure.h"
#include "db/Database.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <limits>

namespace {

QString quoted(const QString &name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

} // namespace

WordsModel::WordsModel(Database &db, QObject *parent) : QAbstractTableModel(parent), m_db(db)
{
    m_idleRead.setSingleShot(true);
    connect(&m_idleRead, &QTimer::timeout, this, &WordsModel::readSlice);
}

WordsModel::~WordsModel() = default;

bool WordsModel::fail(const QString &message)
{
    m_lastError = message;
    return false;
}

bool WordsModel::setTable(const QString &table)
{
    m_lastError.clear();
    QStringList names;
    try {
        names = m_db.OpenCursor(QStringLiteral("SELECT * FROM ") + quoted(table))->columnNames();
    } catch (const Failure &failure) {
        return fail(failure.message());
    }
    beginResetModel();
    m_table = table;
    m_names = names;
    m_idColumn = fieldIndex(QStringLiteral("ID"));
    m_rows.reset(int(names.size()));
    m_cursor.reset();
    m_exposed = 0;
    m_selected = false;
    endResetModel();
    return true;
}

int WordsModel::fieldIndex(const QString &name) const
{
    for (int c = 0; c < m_names.size(); ++c) {
        if (m_names.at(c).compare(name, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

bool WordsModel::select()
{
    m_lastError.clear();
    m_idleRead.stop();
    beginResetModel();
    // The statement of the rows shown before ends here, giving the file's
    // lock back; their store is a few blocks, freed at once.
    m_cursor.reset();
    m_exposed = 0;
    m_selected = false;
    try {
        m_cursor = m_db.OpenCursor(m_recordSource.isEmpty() ? QStringLiteral("SELECT * FROM ") + quoted(m_table)
                                                            : m_recordSource);
        m_names = m_cursor->columnNames();
        m_idColumn = fieldIndex(QStringLiteral("ID"));
        m_rows.reset(int(m_names.size()));
        m_selected = true;
        // The first rows are on show at once; the rest waits for a pause.
        readOrThrow(fetchRows);
        m_exposed = m_rows.rows();
    } catch (const Failure &failure) {
        m_cursor.reset();
        m_rows.reset(int(m_names.size()));
        m_selected = false;
        m_lastError = failure.message();
    }
    endResetModel();
    if (m_cursor) {
        m_idleRead.setInterval(idleReadDelayMs);
        m_idleRead.start();
    }
    return m_selected;
}

void WordsModel::readUpTo(qsizetype rows)
{
    // A statement that fails part way (the file damaged or gone) keeps the
    // rows read so far, as a result read through Qt's driver always did;
    // only a select reports a failure, that of its first rows.
    try {
        readOrThrow(rows);
    } catch (const Failure &) {
        m_cursor.reset();
    }
}

void WordsModel::readOrThrow(qsizetype rows)
{
    while (m_cursor && m_rows.rows() < rows) {
        if (!m_cursor->next()) {
            m_cursor.reset();
            break;
        }
        m_rows.append(m_cursor->statement());
    }
}

void WordsModel::readSlice()
{
    // A slice ends after a few milliseconds, however many rows that was: a
    // slower machine should not stall longer.
    QElapsedTimer slice;
    slice.start();
    while (m_cursor && slice.nsecsElapsed() < idleReadSliceNs)
        readUpTo(m_rows.rows() + 64);
    // The rows read go to the view too, so its scroll bar soon spans the
    // whole category.
    exposeUpTo(m_rows.rows());
    if (m_cursor) {
        m_idleRead.setInterval(0);
        m_idleRead.start();
    }
}

void WordsModel::readToEnd()
{
    m_idleRead.stop();
    readUpTo(std::numeric_limits<qsizetype>::max());
}

void WordsModel::close()
{
    m_idleRead.stop();
    beginResetModel();
    m_cursor.reset();
    m_rows.reset(int(m_names.size()));
    m_exposed = 0;
    m_selected = false;
    endResetModel();
}

void WordsModel::exposeUpTo(qsizetype rows)
{
    readUpTo(rows);
    const qsizetype upTo = std::min(rows, m_rows.rows());
    if (upTo <= m_exposed)
        return;
    m_announcing = true;
    beginInsertRows(QModelIndex(), int(m_exposed), int(upTo - 1));
    m_exposed = upTo;
    endInsertRows();
    m_announcing = false;
}

int WordsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_exposed);
}

int WordsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_names.size());
}

QVariant WordsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this || index.row() >= m_exposed ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    return m_rows.value(index.row(), index.column());
}

QVariant WordsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_names.size())
        return m_names.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool WordsModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && (m_exposed < m_rows.rows() || m_cursor);
}

void WordsModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid())
        return;
    if (m_announcing) {
        // Asked by a receiver of the rows just shown: more rows now would
        // reach the receivers after it before this change.
        m_laterFetch.post(this, [this] { fetchMore(); });
        return;
    }
    exposeUpTo(m_exposed + fetchRows);
}

QVector<QVariant> WordsModel::readBack(const QVariant &id)
{
    // Work that can be left: with the file locked by another program just
    // after the write, the values written stand for what the file holds.
    QVector<QVariant> values;
    m_db.waitForLocks(false);
    const auto waitAgain = qScopeGuard([this] { m_db.waitForLocks(true); });
    try {
        const QString source = m_recordSource.isEmpty() ? QStringLiteral("SELECT * FROM ") + quoted(m_table)
                                                        : m_recordSource;
        // Named by the table, so the record source's columns are found by
        // the same name however it was written.
        auto row = m_db.OpenCursor(QStringLiteral("SELECT * FROM (") + source + QStringLiteral(") AS ") +
                                       quoted(m_table) + QStringLiteral(" WHERE ") + quoted(m_table) +
                                       QLatin1Char('.') + quoted(QStringLiteral("ID")) + QStringLiteral(" = ?"),
                                   {id});
        if (row->columnNames().size() == m_names.size() && row->next()) {
            RowStore one(int(m_names.size()));
            one.append(row->statement());
            for (int c = 0; c < m_names.size(); ++c)
                values.append(one.value(0, c));
        }
    } catch (const Failure &) {
        values.clear();
    }
    return values;
}

void WordsModel::write(const QString &sql, const QVariantList &parameters)
{
    if (m_cursor) {
        // Beside the unfinished read when the file is free at once.  When
        // another program holds it, perhaps waiting for this read's lock
        // itself, the read ends first and the write waits as any write does.
        bool written = false;
        {
            m_db.waitForLocks(false);
            const auto waitAgain = qScopeGuard([this] { m_db.waitForLocks(true); });
            try {
                m_db.Execute(sql, 0, parameters);
                written = true;
            } catch (const Failure &) {
            }
        }
        if (written)
            return;
        readToEnd();
    }
    m_db.Execute(sql, 0, parameters);
}

bool WordsModel::insertWord(const QVector<QVariant> &values, const QVector<bool> &given)
{
    m_lastError.clear();
    if (!m_selected)
        return fail(QStringLiteral("No words are shown."));
    // A new row may come after the unread ones in the statement's order:
    // they are read first, or it would be read twice.
    readToEnd();
    QStringList columns;
    QVariantList parameters;
    for (int c = 0; c < m_names.size(); ++c) {
        if (given.value(c)) {
            columns << quoted(m_names.at(c));
            parameters << values.value(c);
        }
    }
    QString sql = QStringLiteral("INSERT INTO ") + quoted(m_table);
    if (columns.isEmpty())
        sql += QStringLiteral(" DEFAULT VALUES");
    else
        sql += QStringLiteral(" (") + columns.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
               QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    qint64 id = 0;
    try {
        m_db.Execute(sql, 0, parameters);
        id = m_db.lastInsertId();
    } catch (const Failure &failure) {
        return fail(failure.message());
    }
    QVector<QVariant> row = readBack(id);
    if (row.isEmpty()) {
        row = values;
        row.resize(m_names.size());
        for (int c = 0; c < m_names.size(); ++c) {
            if (!given.value(c))
                row[c] = QVariant(QMetaType::fromType<QString>());
        }
        if (m_idColumn >= 0)
            row[m_idColumn] = id;
    }
    exposeUpTo(m_rows.rows());
    m_announcing = true;
    beginInsertRows(QModelIndex(), int(m_exposed), int(m_exposed));
    m_rows.append(row);
    m_exposed = m_rows.rows();
    endInsertRows();
    m_announcing = false;
    return true;
}

bool WordsModel::canWrite(int row)
{
    if (row < 0 || row >= m_exposed)
        return fail(QStringLiteral("No current record."));
    // Rows are found again by their ID.
    if (m_idColumn < 0)
        return fail(QStringLiteral("Cannot update. Database or object is read-only."));
    return true;
}

bool WordsModel::updateWord(int row, const QVector<QVariant> &values, const QVector<bool> &changed)
{
    m_lastError.clear();
    m_rowGone = false;
    if (!canWrite(row))
        return false;
    const QVariant id = m_rows.value(row, m_idColumn);
    QStringList assignments;
    QVariantList parameters;
    QVector<QVariant> written(m_names.size());
    for (int c = 0; c < m_names.size(); ++c) {
        written[c] = changed.value(c) ? values.value(c) : m_rows.value(row, c);
        if (changed.value(c)) {
            assignments << quoted(m_names.at(c)) + QStringLiteral("=?");
            parameters << values.value(c);
        }
    }
    if (assignments.isEmpty())
        return true;
    parameters << id;
    try {
        // A row another window deleted is matched by no row: nothing written.
        if (id.isNull())
            throw Failure(QString());
        write(QStringLiteral("UPDATE ") + quoted(m_table) + QStringLiteral(" SET ") +
                  assignments.join(QLatin1Char(',')) + QStringLiteral(" WHERE ") + quoted(m_names.at(m_idColumn)) +
                  QStringLiteral("=?"),
              parameters);
        if (m_db.changedRows() == 0)
            throw Failure(QString());
    } catch (const Failure &failure) {
        if (!failure.message().isEmpty())
            return fail(failure.message());
        m_rowGone = true;
        return fail(QStringLiteral("The word cannot be saved: it is no longer in the database. "
                                   "It may have been deleted in another window."));
    }
    const QVector<QVariant> stored = readBack(written.at(m_idColumn));
    m_rows.replace(row, stored.isEmpty() ? written : stored);
    emit dataChanged(index(row, 0), index(row, int(m_names.size()) - 1), {Qt::DisplayRole, Qt::EditRole});
    return true;
}

bool WordsModel::deleteWord(int row)
{
    m_lastError.clear();
    if (!canWrite(row))
        return false;
    const QVariant id = m_rows.value(row, m_idColumn);
    try {
        if (!id.isNull())
            write(QStringLiteral("DELETE FROM ") + quoted(m_table) + QStringLiteral(" WHERE ") +
                      quoted(m_names.at(m_idColumn)) + QStringLiteral("=?"),
                  {id});
    } catch (const Failure &failure) {
        return fail(failure.message());
    }
    m_rows.replace(row, {});
    emit dataChanged(index(row, 0), index(row, int(m_names.size()) - 1), {Qt::DisplayRole, Qt::EditRole});
    return true;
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
        m_model = std::make_unique<WordsModel>(*m_database);
        if (!m_model->setTable(QStringLiteral("Words")))
            throw Failure(m_model->lastError());
        emit modelChanged(m_model.get());
    }
    if (!m_recordSource.isEmpty()) {
        m_model->setRecordSource(m_recordSource);
        if (!m_model->select())
            throw Failure(m_model->lastError());
    }
    emit refreshed();
}
