#pragma once

#include <QString>

class Database;
struct sqlite3;
struct sqlite3_stmt;

// An import writes many rows and looks up each category's words again and
// again: it prepares each of those statements once and steps it with new
// values on the program's own connection, throwing Failure with SQLite's
// message.  Rows are read as everywhere else, through Database::ReadRows.
sqlite3 *sqliteHandle(Database &db);

class SqlStatement
{
public:
    SqlStatement(sqlite3 *db, const char *sql);
    ~SqlStatement();
    SqlStatement(const SqlStatement &) = delete;
    SqlStatement &operator=(const SqlStatement &) = delete;

    SqlStatement &bind(int index, const QString &text); // a null QString binds NULL
    SqlStatement &bind(int index, qint64 value);
    // True while there is a row; resets the statement after the last one.
    bool step();
    // Runs a statement that gives no rows and makes it ready for the next values.
    void run();
    QString text(int column) const;
    qint64 integer(int column) const;
    bool isNull(int column) const;

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

// The last change's new row ID.
qint64 lastInsertId(sqlite3 *db);
