#include "edit/ChangeLog.h"

#include "app/Failure.h"
#include "db/Database.h"

#include <algorithm>
#include <map>

namespace ChangeLog {

namespace {

const char *const edited[] = {"Languages", "Categories", "Words", "Answers"};

QString logName(const Table &table)
{
    return quoted(QStringLiteral("vkEditLog") + table.name);
}

QString triggerName(const Table &table, const char *what)
{
    return quoted(QStringLiteral("vkEditLog") + table.name + QLatin1String(what));
}

QString valueColumns(const Table &table)
{
    QStringList names;
    for (int i = 0; i < table.columns.size(); ++i)
        names << QStringLiteral("c%1").arg(i);
    return names.join(QStringLiteral(", "));
}

QString oldValues(const Table &table)
{
    QStringList values;
    for (const QString &column : table.columns)
        values << QStringLiteral("old.") + quoted(column);
    return values.join(QStringLiteral(", "));
}

// The value columns the temporary log of `table` has now; -1 for no log.
int loggedColumns(Database &db, const Table &table)
{
    int count = -1;
    db.ReadRows(QStringLiteral("SELECT count(*) FROM pragma_table_info(?, 'temp')"),
                {QStringLiteral("vkEditLog") + table.name}, [&](const RowReader &row) {
                    count = int(row.integer(0));
                });
    return count <= 0 ? -1 : count - 3; // Seq, ID, Added
}

void install(Database &db, const Table &table)
{
    const QString log = logName(table);
    const QString on = QStringLiteral(" WHEN (SELECT Logging FROM vkEditLogOn) ");
    const QString target = QStringLiteral(" ON main.") + quoted(table.name) + on;
    const QString id = quoted(table.idColumn);
    const QString cols = table.columns.isEmpty() ? QString() : QStringLiteral(", ") + valueColumns(table);
    const QString olds = table.columns.isEmpty() ? QString() : QStringLiteral(", ") + oldValues(table);
    for (const char *what : {"Add", "Change", "Remove"})
        db.Execute(QStringLiteral("DROP TRIGGER IF EXISTS temp.") + triggerName(table, what));
    db.Execute(QStringLiteral("DROP TABLE IF EXISTS temp.") + log);
    db.Execute(QStringLiteral("CREATE TEMP TABLE ") + log +
               QStringLiteral(" (Seq INTEGER PRIMARY KEY, ID, Added INTEGER") + cols + QLatin1Char(')'));
    db.Execute(QStringLiteral("CREATE TEMP TRIGGER ") + triggerName(table, "Add") + QStringLiteral(" AFTER INSERT") +
               target + QStringLiteral("BEGIN INSERT INTO ") + log + QStringLiteral(" (ID, Added) VALUES (new.") +
               id + QStringLiteral(", 1); END"));
    db.Execute(QStringLiteral("CREATE TEMP TRIGGER ") + triggerName(table, "Change") + QStringLiteral(" AFTER UPDATE") +
               target + QStringLiteral("BEGIN INSERT INTO ") + log + QStringLiteral(" (ID, Added") + cols +
               QStringLiteral(") VALUES (old.") + id + QStringLiteral(", 0") + olds + QStringLiteral("); ") +
               QStringLiteral("INSERT INTO ") + log + QStringLiteral(" (ID, Added) SELECT new.") + id +
               QStringLiteral(", 1 WHERE new.") + id + QStringLiteral(" IS NOT old.") + id + QStringLiteral("; END"));
    db.Execute(QStringLiteral("CREATE TEMP TRIGGER ") + triggerName(table, "Remove") + QStringLiteral(" AFTER DELETE") +
               target + QStringLiteral("BEGIN INSERT INTO ") + log + QStringLiteral(" (ID, Added") + cols +
               QStringLiteral(") VALUES (old.") + id + QStringLiteral(", 0") + olds + QStringLiteral("); END"));
}

bool logging(Database &db)
{
    bool on = false;
    db.ReadRows(QStringLiteral("SELECT Logging FROM temp.vkEditLogOn"),
                [&](const RowReader &row) { on = row.integer(0) != 0; });
    return on;
}

} // namespace

QString quoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

std::vector<Table> tables(Database &db)
{
    std::vector<Table> found;
    for (int rank = 0; rank < int(std::size(edited)); ++rank) {
        Table table;
        table.rank = rank;
        bool exists = false;
        db.ReadRows(QStringLiteral("SELECT name FROM main.sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
                    {QLatin1String(edited[rank])}, [&](const RowReader &row) {
                        table.name = row.text(0);
                        exists = true;
                    });
        if (!exists)
            continue;
        db.ReadRows(QStringLiteral("SELECT name, pk FROM pragma_table_info(?, 'main') ORDER BY cid"), {table.name},
                    [&](const RowReader &row) {
                        if (row.integer(1) == 1 && table.idColumn.isEmpty())
                            table.idColumn = row.text(0);
                        else
                            table.columns << row.text(0);
                    });
        // A table without its ID cannot be given its rows back by ID.
        if (table.idColumn.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
            found.push_back(table);
    }
    return found;
}

bool start(Database &db)
{
    db.Execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS vkEditLogOn (Logging INTEGER)"));
    bool hasRow = false;
    db.ReadRows(QStringLiteral("SELECT 1 FROM temp.vkEditLogOn"), [&](const RowReader &) { hasRow = true; });
    if (!hasRow)
        db.Execute(QStringLiteral("INSERT INTO temp.vkEditLogOn (Logging) VALUES (0)"));
    else if (logging(db))
        return false;
    // Made once per connection, and again only when a table's columns
    // changed (another tool added one): its values must all come back.
    for (const Table &table : tables(db)) {
        if (loggedColumns(db, table) != table.columns.size())
            install(db, table);
        db.Execute(QStringLiteral("DELETE FROM temp.") + logName(table));
    }
    db.Execute(QStringLiteral("UPDATE temp.vkEditLogOn SET Logging = 1"));
    return true;
}

std::vector<TableLog> take(Database &db)
{
    std::vector<TableLog> logs;
    for (const Table &table : tables(db)) {
        if (loggedColumns(db, table) != table.columns.size())
            throw Failure(QStringLiteral("The table %1 changed its columns during the change.").arg(table.name));
        TableLog log{table, {}};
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
                            for (int i = 0; i < table.columns.size(); ++i)
                                touched.values << row.value(2 + i);
                        }
                        log.rows.push_back(std::move(touched));
                    });
        db.Execute(QStringLiteral("DELETE FROM temp.") + logName(table));
        if (!log.rows.empty())
            logs.push_back(std::move(log));
    }
    return logs;
}

void stop(Database &db) noexcept
{
    try {
        if (!db.isOpen())
            return;
        db.Execute(QStringLiteral("UPDATE temp.vkEditLogOn SET Logging = 0"));
        for (const Table &table : tables(db)) {
            if (loggedColumns(db, table) >= 0)
                db.Execute(QStringLiteral("DELETE FROM temp.") + logName(table));
        }
    } catch (...) {
    }
}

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
