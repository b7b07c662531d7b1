#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class Database;
struct sqlite3;
struct sqlite3_stmt;

// What the files of sync/ share: the four kinds of rows another computer
// recognises, and bound statements run straight on the connection (a merge
// runs hundreds of thousands of them).
namespace SyncSql {

struct Entity
{
    QString table;       // Languages, Categories, Words, Answers
    QString syncTable;   // SyncLanguages, ...
    int kind;            // SyncSchema::Kind
    QStringList fields;  // the fields stamped one by one; empty: the row has one stamp
    QStringList stampColumns() const;
};
const QVector<Entity> &entities();

// The columns of a table of `db`, lower case.
QStringList columnsOf(Database &db, const QString &table);

// The connection's own handle; throws when there is none.
sqlite3 *handleOf(Database &db);

// A prepared statement on a handle; failures throw the engine's message.
class Statement
{
public:
    Statement(sqlite3 *handle, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    // Binds `values` in order and runs the statement to its end.
    void run(const QVariantList &values);
    // Binds and steps: true while a row is there (read it with column()).
    void bind(const QVariantList &values);
    bool step();
    QVariant column(int i) const;

private:
    sqlite3 *m_handle;
    sqlite3_stmt *m_stmt = nullptr;
};

} // namespace SyncSql
