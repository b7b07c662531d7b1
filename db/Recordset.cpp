/*
 * Reads the whole result of a query into memory and gives it out as a record set with a current
 * row, whose changes can go back to the table. OpenRecordset runs the statement and packs its rows
 * into Impl; moving and reading then use that copy without asking SQLite again. A change starts
 * with AddNew or Edit, gathers values through SetField and reaches the table at Update, which
 * reads the written row back into the copy. A successful move drops an unfinished change.
 */
#include "db/Engine.h"

#include <QHash>
#include <QRegularExpression>

#include <cstring>
#include <optional>

using namespace Engine;

// Row r takes the cells from r * columns on, so cells holds rows * columns entries while the set
// is open. When table is not empty, origins runs parallel to names and rowids has one entry per
// row, so whatever appends a row here must add its rowid too.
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
    // Only grows until Close: a replaced row's old texts stay here unused, because other cells
    // hold offsets that lie behind them.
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
    // An empty optional is a column not set in this change, which is not the same as one set to
    // NULL. There are entries only while a change is open.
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
            // Taken after the resize, which may move the cells.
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
                // The offset is the end of the arena before this value is appended. It is an
                // offset and not a pointer because bytes may move as it grows.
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

    // An empty table name marks a read-only set. Edit needs a current row, while AddNew works on
    // an empty set or at EOF as well. The checks come before the assignments, so a refused call
    // leaves an open change as it was; an accepted one discards the values gathered before.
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
        // Both names go in with one arg() call, so a percent sign in a column name is not taken
        // for a place marker.
        Statement stmt(handle, QStringLiteral("SELECT %1 FROM %2 WHERE _rowid_ = ?")
                                   .arg(list.join(QLatin1String(", ")), quoteIdentifier(table)));
        stmt.bind({QVariant(qlonglong(rowid))});
        bool found = false;
        RowAccess::visitRows(stmt, [&](const RowReader &current) {
            if (!found)
                store(current, 0, row);
            found = true;
        });
        // An UPDATE that matches no row is no error to SQLite, so a row deleted in the meantime is
        // noticed only here.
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

// True only for an empty set, as no move takes the position below 0; an empty set is at BOF and
// EOF at once.
bool Recordset::BOF() const
{
    d->checkOpen();
    return d->rows == 0 || d->position < 0;
}

// Unlike MoveLast, this does not throw on an empty set: position 0 is then EOF.
void Recordset::MoveFirst()
{
    d->checkOpen();
    d->dropChange();
    d->position = 0;
}

// From the last row this steps to EOF, and only a further call throws. The check precedes
// dropChange, so a failed move keeps the open change.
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

// Counts the rows read at opening and those added through this set, not what others have since
// added or deleted.
int Recordset::RecordCount() const
{
    d->checkOpen();
    return int(d->rows);
}

QVariant Recordset::Field(const QString &name) const
{
    d->checkOpen();
    const int column = d->column(name);
    // While a change is open its own values come first. A column not yet set reads as an empty
    // variant during AddNew, because the current row has nothing to do with the new one; during
    // Edit it falls through to the row's stored value.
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
        // Two result columns may come from one table column. It must be named only once in the
        // statement, so the value of the later result column replaces the earlier one.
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
        // SQLite accepts no empty column list, so a new row with no field set needs its own form.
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
        // Must be asked before anything else inserts on this connection.
        const qint64 rowid = sqlite3_last_insert_rowid(handle);
        // A new row goes after the others; EOF stays as it was.
        const bool atEnd = d->position >= d->rows;
        d->reread(handle, rowid, -1);
        d->rowids.push_back(rowid);
        // With 3 rows and position 3, the append makes rows 4 and position 3 would name the new
        // row; moving to 4 keeps EOF. Hence atEnd is worked out before reread.
        if (atEnd)
            d->position = d->rows;
    } else if (!columns.isEmpty()) {
        // An Edit with no field set never gets here: nothing is written and the change just ends.
        const qint64 rowid = d->rowids[size_t(d->position)];
        QStringList assignments;
        for (const QString &column : std::as_const(columns))
            assignments << column + QLatin1String(" = ?");
        Statement update(
            handle,
            QStringLiteral("UPDATE %1 SET %2 WHERE _rowid_ = ?").arg(table, assignments.join(QLatin1String(", "))));
        // Last in the list, because its mark follows those of the assignments.
        values << QVariant(qlonglong(rowid));
        update.bind(values);
        update.step();
        d->reread(handle, rowid, d->position);
    }
    // Reached only when writing and reading back both succeeded; after a Failure the change is
    // still open with its values.
    d->dropChange();
}

int Recordset::EditMode() const
{
    d->checkOpen();
    return d->editMode;
}

// Gives up this set's share of the connection and frees the rows. The closed flag makes the other
// methods throw instead of indexing the emptied vectors; closing twice does no harm.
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
    // A statement that returns no columns, such as an UPDATE, is refused here before it has run.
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
            // An expression has no table or origin column, and a join brings a second table.
            // Update and reread name the table without its schema, so only tables of main qualify.
            // The first column has no earlier owner to be compared with.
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
            // "SELECT ID, Word FROM Words" becomes "SELECT _rowid_, ID, Word FROM Words".
            QString withRowid = sql;
            withRowid.insert(select.capturedEnd(), QLatin1String("_rowid_, "));
            try {
                auto keyed = std::make_unique<Statement>(handle, withRowid);
                // The new statement is taken only if it has exactly one more column and that
                // column belongs to the same table; otherwise the first statement runs and the set
                // stays read-only.
                if (sqlite3_column_count(keyed->get()) == columns + 1 &&
                    nameOf(sqlite3_column_table_name(keyed->get(), 0)).compare(table, Qt::CaseInsensitive) == 0) {
                    stmt = std::move(keyed);
                    // The rowid is now column 0, so the set's own columns start at 1. Filling
                    // d.table is what lets startChange accept changes.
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

    // Bound only now, to whichever statement was chosen; the added _rowid_ brings no parameter, so
    // the order of the values still fits.
    stmt->bind(parameters);
    // All rows are read here, so the set needs the statement no longer once this returns.
    RowAccess::visitRows(*stmt, [&](const RowReader &row) {
        if (first)
            d.rowids.push_back(row.integer(0));
        d.store(row, first);
    });
    d.position = 0;
    return recordset;
}
