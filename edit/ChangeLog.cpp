/*
 * Temporary triggers write the old state of touched rows into one temporary log table per edited
 * table, and this code makes, reads and empties those logs. start() makes whatever logs are
 * missing and turns on the switch the triggers test; take() reduces the log rows to one per
 * touched ID; stop() turns the switch off and clears what is left. read() fetches the present
 * state of given rows from the file itself. Column lists and log shapes are cached per thread and
 * checked against the schema version at each use.
 */
#include "edit/ChangeLog.h"

#include "app/Failure.h"
#include "db/Database.h"

#include <algorithm>
#include <map>
#include <set>

namespace ChangeLog {

namespace {

// The position here becomes a table's rank, so parents must stay before their children;
// readTables() names the same four in its SQL.
const char *const edited[] = {"Languages", "Categories", "Words", "Answers"};

QString logName(const Table &table)
{
    return quoted(QStringLiteral("vkEditLog") + table.name);
}

QString triggerName(const Table &table, const char *what)
{
    return quoted(QStringLiteral("vkEditLog") + table.name + QLatin1String(what));
}

// The log's value columns are named by position, c0, c1 and so on, so no column name of the file
// can clash with the log's own Seq, ID and Added.
QString valueColumns(const Table &table)
{
    QStringList names;
    for (int i = 0; i < table.columns.size(); ++i)
        names << QStringLiteral("c%1").arg(i);
    return names.join(QStringLiteral(", "));
}

// Must keep the order of valueColumns(): the triggers pair the two lists by position, so columns A
// and B give old."A", old."B" beside c0, c1.
QString oldValues(const Table &table)
{
    QStringList values;
    for (const QString &column : table.columns)
        values << QStringLiteral("old.") + quoted(column);
    return values.join(QStringLiteral(", "));
}

// What a schema held when it was last read, by connection: each recorded
// change and each undo needs the tables' columns and the logs', and reading
// them afresh from the catalogue each time was most of what a small change
// cost.  The schema's version number says when to read them again: another
// program's new column, this connection's own logs made or rolled back.
template <typename T>
struct Known
{
    QString connection;
    qint64 version = -1;
    T value{};
};

// The main and temp schemas each have a counter of their own, so making a log does not outdate
// what is known of the file's tables.
qint64 schemaVersion(Database &db, const char *schema)
{
    qint64 version = -1;
    db.ReadRows(QStringLiteral("PRAGMA %1.schema_version").arg(QLatin1String(schema)),
                [&](const RowReader &row) { version = row.integer(0); });
    return version;
}

// The reference returned points into the cache and holds only until the next call that refreshes
// the same cache.
template <typename T, typename Read>
const T &known(Known<T> &cache, Database &db, const char *schema, Read read)
{
    // A connection not known by its name here (another thread's) is read
    // afresh each time.
    const QString connection = db.connection().connectionName();
    // The version is read before the content: should the schema change between the two, the older
    // number is stored and the next call reads again.
    const qint64 version = schemaVersion(db, schema);
    if (connection.isEmpty() || cache.connection != connection || cache.version != version) {
        // With the name cleared first, a read() that throws leaves a cache that matches no
        // connection, not a half-valid one.
        cache.connection.clear();
        cache.value = read();
        cache.connection = connection;
        cache.version = version;
    }
    return cache.value;
}

// Declared early because tables(), outside this unnamed namespace, calls it before its definition.
std::vector<Table> readTables(Database &db);

// The value columns of each temporary log there is now, by table name.
std::map<QString, int> loggedColumns(Database &db)
{
    thread_local Known<std::map<QString, int>> cache;
    return known(cache, db, "temp", [&] {
        // The key is the name after the nine characters of "vkEditLog", so vkEditLogWords is filed
        // under "Words" and the switch table under "On". A log of eight columns counts as five
        // value columns.
        std::map<QString, int> logged;
        db.ReadRows(QStringLiteral("SELECT m.name, count(*) FROM temp.sqlite_master AS m, "
                                   "pragma_table_info(m.name, 'temp') AS p WHERE m.type = 'table' AND "
                                   "m.name LIKE 'vkEditLog%' GROUP BY m.name"),
                    [&](const RowReader &row) { logged[row.text(0).mid(9)] = int(row.integer(1)) - 3; }); // Seq, ID, Added
        return logged;
    });
}

// A table without a log gives -1, which equals no column count, so start() builds the log and
// take() refuses to go on.
int loggedColumns(const std::map<QString, int> &logged, const Table &table)
{
    const auto found = logged.find(table.name);
    return found == logged.end() ? -1 : found->second;
}

// Drops come first because this also rebuilds a log whose table gained a column. The triggers hang
// on the file's table, not on the log, so dropping the log alone would leave them behind and their
// names taken.
void install(Database &db, const Table &table)
{
    const QString log = logName(table);
    // While the switch holds 0 the triggers stay in place but write nothing, so they need not be
    // made anew for each change.
    const QString on = QStringLiteral(" WHEN (SELECT Logging FROM vkEditLogOn) ");
    const QString target = QStringLiteral(" ON main.") + quoted(table.name) + on;
    const QString id = quoted(table.idColumn);
    const QString cols = table.columns.isEmpty() ? QString() : QStringLiteral(", ") + valueColumns(table);
    const QString olds = table.columns.isEmpty() ? QString() : QStringLiteral(", ") + oldValues(table);
    for (const char *what : {"Add", "Change", "Remove"})
        db.Execute(QStringLiteral("DROP TRIGGER IF EXISTS temp.") + triggerName(table, what));
    db.Execute(QStringLiteral("DROP TABLE IF EXISTS temp.") + log);
    // SQLite numbers Seq upwards as rows arrive; take() relies on that to find the first touch of
    // a row.
    db.Execute(QStringLiteral("CREATE TEMP TABLE ") + log +
               QStringLiteral(" (Seq INTEGER PRIMARY KEY, ID, Added INTEGER") + cols + QLatin1Char(')'));
    // An added row has no earlier values, so its ID and the mark are all that is logged.
    db.Execute(QStringLiteral("CREATE TEMP TRIGGER ") + triggerName(table, "Add") + QStringLiteral(" AFTER INSERT") +
               target + QStringLiteral("BEGIN INSERT INTO ") + log + QStringLiteral(" (ID, Added) VALUES (new.") +
               id + QStringLiteral(", 1); END"));
    // A changed ID counts as one row gone and another added: 5 becoming 9 logs 5 with its old
    // values and 9 as added. With the ID unchanged, the second INSERT selects no row.
    db.Execute(QStringLiteral("CREATE TEMP TRIGGER ") + triggerName(table, "Change") + QStringLiteral(" AFTER UPDATE") +
               target + QStringLiteral("BEGIN INSERT INTO ") + log + QStringLiteral(" (ID, Added") + cols +
               QStringLiteral(") VALUES (old.") + id + QStringLiteral(", 0") + olds + QStringLiteral("); ") +
               QStringLiteral("INSERT INTO ") + log + QStringLiteral(" (ID, Added) SELECT new.") + id +
               QStringLiteral(", 1 WHERE new.") + id + QStringLiteral(" IS NOT old.") + id + QStringLiteral("; END"));
    db.Execute(QStringLiteral("CREATE TEMP TRIGGER ") + triggerName(table, "Remove") + QStringLiteral(" AFTER DELETE") +
               target + QStringLiteral("BEGIN INSERT INTO ") + log + QStringLiteral(" (ID, Added") + cols +
               QStringLiteral(") VALUES (old.") + id + QStringLiteral(", 0") + olds + QStringLiteral("); END"));
}

// The logs that hold rows now, by table name, from one read: most changes
// touch one or two of the tables, and each statement costs more than the
// rows of a small change.
std::set<QString> holdingRows(Database &db, const std::map<QString, int> &logged)
{
    // Each probe returns its index in this list, and the row reader turns the number back into a
    // name. With logs for Answers and Words, a lone result row of 1 means that only Words holds
    // rows.
    std::vector<QString> names;
    QStringList probes;
    for (const auto &log : logged) {
        // The switch table shares the prefix but is no log, and its one row would make it look
        // filled.
        if (log.first == QLatin1String("On"))
            continue;
        probes << QStringLiteral("SELECT %1 WHERE EXISTS (SELECT 1 FROM temp.%2)")
                      .arg(names.size())
                      .arg(quoted(QStringLiteral("vkEditLog") + log.first));
        names.push_back(log.first);
    }
    std::set<QString> holding;
    if (!probes.isEmpty())
        db.ReadRows(probes.join(QStringLiteral(" UNION ALL ")),
                    [&](const RowReader &row) { holding.insert(names.at(size_t(row.integer(0)))); });
    return holding;
}

} // namespace

// Quotes inside the name are doubled, so a"b becomes "a""b" and stays one identifier in the SQL.
QString quoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

std::vector<Table> tables(Database &db)
{
    thread_local Known<std::vector<Table>> cache;
    return known(cache, db, "main", [&] { return readTables(db); });
}

namespace {

// Each table is filled into the slot of its rank, so the result comes out in rank order although
// the rows arrive sorted by name.
std::vector<Table> readTables(Database &db)
{
    // One read for the four tables' columns.
    std::vector<Table> found(std::size(edited));
    db.ReadRows(QStringLiteral("SELECT m.name, p.name, p.pk FROM main.sqlite_master AS m, "
                               "pragma_table_info(m.name, 'main') AS p WHERE m.type = 'table' AND "
                               "m.name IN ('Languages', 'Categories', 'Words', 'Answers') COLLATE NOCASE "
                               "ORDER BY m.name, p.cid"),
                [&](const RowReader &row) {
                    const QString name = row.text(0);
                    int rank = 0;
                    while (rank < int(std::size(edited)) && name.compare(QLatin1String(edited[rank]), Qt::CaseInsensitive) != 0)
                        ++rank;
                    if (rank == int(std::size(edited)))
                        return;
                    Table &table = found[size_t(rank)];
                    table.name = name;
                    table.rank = rank;
                    // SQLite's pk is the column's place in the primary key counted from 1, and 0
                    // outside it; the first key column becomes the ID and the rest are values.
                    if (row.integer(2) == 1 && table.idColumn.isEmpty())
                        table.idColumn = row.text(1);
                    else
                        table.columns << row.text(1);
                });
    std::vector<Table> usable;
    for (Table &table : found) {
        // A table without its ID cannot be given its rows back by ID.
        if (!table.name.isEmpty() && table.idColumn.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
            usable.push_back(std::move(table));
    }
    return usable;
}

} // namespace

bool start(Database &db)
{
    // The switch the triggers read, made once per connection.
    std::map<QString, int> logged = loggedColumns(db);
    // loggedColumns() lists the switch table as "On", so a missing entry means this connection has
    // not been set up yet.
    const bool madeSwitch = logged.find(QStringLiteral("On")) == logged.end();
    if (madeSwitch)
        db.Execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS vkEditLogOn (Logging INTEGER)"));
    // Three states: -1 for no row yet, 0 for off, 1 for on. The on case must return before
    // install(), which would drop the logs an outer change is still filling.
    int on = -1;
    db.ReadRows(QStringLiteral("SELECT Logging FROM temp.vkEditLogOn"),
                [&](const RowReader &row) { on = row.integer(0) != 0 ? 1 : 0; });
    if (on < 0)
        db.Execute(QStringLiteral("INSERT INTO temp.vkEditLogOn (Logging) VALUES (0)"));
    else if (on > 0)
        return false;
    // Made once per connection, and again only when a table's columns
    // changed (another tool added one): its values must all come back.
    if (madeSwitch)
        logged = loggedColumns(db);
    for (const Table &table : tables(db)) {
        // A missing log (-1) and a changed column count both end here; five logged columns against
        // six in the table means a rebuild.
        if (loggedColumns(logged, table) != table.columns.size())
            install(db, table);
    }
    // Turned on last, so a failure while the logs are being made leaves logging off.
    db.Execute(QStringLiteral("UPDATE temp.vkEditLogOn SET Logging = 1"));
    return true;
}

std::vector<TableLog> take(Database &db)
{
    std::vector<TableLog> logs;
    const std::map<QString, int> logged = loggedColumns(db);
    const std::set<QString> holding = holdingRows(db, logged);
    for (const Table &table : tables(db)) {
        // Values are matched to columns by position, so a log of another width could not be
        // assigned to the right columns.
        if (loggedColumns(logged, table) != table.columns.size())
            throw Failure(QStringLiteral("The table %1 changed its columns during the change.").arg(table.name));
        if (holding.count(table.name) == 0)
            continue;
        TableLog log{table, {}};
        // Only the first log row of an ID counts. A word changed twice and then removed has three,
        // and the first holds the values from before all of it; a row added and then removed stays
        // marked as added.
        std::map<qint64, bool> seen;
        const QString cols = table.columns.isEmpty() ? QString() : QStringLiteral(", ") + valueColumns(table);
        db.ReadRows(QStringLiteral("SELECT ID, Added") + cols + QStringLiteral(" FROM temp.") + logName(table) +
                        QStringLiteral(" ORDER BY Seq"),
                    [&](const RowReader &row) {
                        const qint64 id = row.integer(0);
                        if (!seen.emplace(id, true).second)
                            return;
                        Touched touched{id, row.integer(1) != 0, {}};
                        if (!touched.added) {
                            touched.values.reserve(table.columns.size());
                            // ID and Added take the first two places of the SELECT, so value i is
                            // at 2 + i.
                            for (int i = 0; i < table.columns.size(); ++i)
                                touched.values << row.value(2 + i);
                        }
                        log.rows.push_back(std::move(touched));
                    });
        if (!log.rows.empty()) {
            db.Execute(QStringLiteral("DELETE FROM temp.") + logName(table));
            logs.push_back(std::move(log));
        }
    }
    return logs;
}

void stop(Database &db) noexcept
{
    // finish() runs in a destructor, so no failure may leave here. The switch goes off before the
    // logs are emptied: if the emptying fails, nothing more is logged.
    try {
        if (!db.isOpen())
            return;
        db.Execute(QStringLiteral("UPDATE temp.vkEditLogOn SET Logging = 0"));
        // Only the logs that hold rows are emptied: after take() none do,
        // and each statement that writes is a transaction of its own.
        for (const QString &log : holdingRows(db, loggedColumns(db)))
            db.Execute(QStringLiteral("DELETE FROM temp.") + quoted(QStringLiteral("vkEditLog") + log));
    } catch (...) {
    }
}

// `ids` must be sorted upwards, since each row finds its place by binary search. For IDs 3, 8 and
// 12 with only 8 in the file, present is 0, 1, 0 and the values of the other two stay empty lists.
// No IDs means no statement.
Current read(Database &db, const Table &table, const std::vector<qint64> &ids)
{
    Current current;
    current.present.assign(ids.size(), 0);
    current.values.resize(ids.size());
    QStringList columns{quoted(table.idColumn)};
    for (const QString &column : table.columns)
        columns << quoted(column);
    const QString select = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM main.") +
                           quoted(table.name) + QStringLiteral(" WHERE ") + quoted(table.idColumn) +
                           QStringLiteral(" IN (");
    // IDs are the program's own numbers: a list of them needs no binding,
    // and no limit on bound parameters applies.
    constexpr size_t chunk = 2000;
    // 4500 IDs take three statements, of 2000, 2000 and 500.
    for (size_t from = 0; from < ids.size(); from += chunk) {
        const size_t to = std::min(ids.size(), from + chunk);
        QString list;
        list.reserve(int((to - from) * 8));
        for (size_t i = from; i < to; ++i) {
            if (i > from)
                list += QLatin1Char(',');
            list += QString::number(ids[i]);
        }
        db.ReadRows(select + list + QLatin1Char(')'), [&](const RowReader &row) {
            const qint64 id = row.integer(0);
            // The engine returns rows in its own order and skips missing ones, so the place comes
            // from the ID, not from counting rows.
            const auto at = std::lower_bound(ids.begin(), ids.end(), id);
            if (at == ids.end() || *at != id)
                return;
            const size_t i = size_t(at - ids.begin());
            current.present[i] = 1;
            QVariantList values;
            values.reserve(table.columns.size());
            for (int c = 0; c < table.columns.size(); ++c)
                values << row.value(1 + c);
            current.values[i] = std::move(values);
        });
    }
    return current;
}

} // namespace ChangeLog
