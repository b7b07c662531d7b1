#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

class Database;

// What this connection changes in the tables a learner edits (Languages,
// Categories, Words, Answers), caught by temporary triggers of this
// connection alone: another program's changes, and the summaries the file's
// own triggers keep (WordKeys, WordMemory), are never in it.  Each touched
// row is logged once with the values it had before its first change, so a
// statement of any kind, a cascade of the file's triggers among them, is
// caught whoever wrote it.  Internal to edit/.
namespace ChangeLog {

struct Table
{
    QString name;       // as the file spells it
    QString idColumn;   // its INTEGER PRIMARY KEY
    QStringList columns; // the others, in the table's order
    int rank = 0;        // parents first: Languages, Categories, Words, Answers
};

struct Touched
{
    qint64 id = 0;
    bool added = false;   // the row was not there before
    QVariantList values;  // before the change, when it was there
};

struct TableLog
{
    Table table;
    std::vector<Touched> rows; // first touch of each row, in the order touched
};

// The edited tables the file has, in rank order.
std::vector<Table> tables(Database &db);

// Starts logging; false (and nothing logged) when logging is on already, so
// an inner change becomes part of the outer one.  Throws the engine's
// failure when the triggers cannot be made.
bool start(Database &db);
// What was logged since start(), emptying the log; logging stays on.
std::vector<TableLog> take(Database &db);
// Stops logging and forgets what was logged.  Never throws.
void stop(Database &db) noexcept;

// The rows of `table` with these IDs as the file holds them now: for each ID
// in `ids` (sorted), present or not and its values.
struct Current
{
    std::vector<char> present;
    std::vector<QVariantList> values;
};
Current read(Database &db, const Table &table, const std::vector<qint64> &ids);

QString quoted(const QString &name);

} // namespace ChangeLog
