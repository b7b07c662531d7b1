#pragma once

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The vocabulary database: one SQLite file reached through QtSql.  The
// operations are the few the program has always needed of its database
// engine; every engine error throws a Failure carrying SQLite's own message.

namespace Db {
enum OpenType { dbOpenDynaset = 2, dbOpenSnapshot = 4 };
enum ExecuteOption { dbFailOnError = 128 };
enum EditMode { dbEditNone = 0, dbEditInProgress = 1, dbEditAdd = 2 };
} // namespace Db

class Recordset;
class RowCursor;
class RowReader;
struct DatabaseHandle; // the connection, shared with the record sets opened on it
struct sqlite3_stmt;

class Database
{
public:
    // Opens an existing vocabulary database: read-write, never creating a
    // missing file.  Throws a Failure when the file is missing, is not an
    // SQLite database or lacks the tables Languages, Categories and Words.
    static std::unique_ptr<Database> open(const QString &path);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Runs an action statement.  `parameters` are bound in order to its "?"
    // marks.  Without dbFailOnError a failing statement still throws: the
    // caller's handler decides what follows.  One statement per call; a
    // SELECT is refused ("Cannot execute a select query.").
    void Execute(const QString &sql, int options = 0, const QVariantList &parameters = {});
    // The row ID the connection's last successful INSERT gave.
    qint64 lastInsertId() const;
    // The rows the last INSERT, UPDATE or DELETE changed (triggers' not counted).
    qint64 changedRows() const;
    // True while a transaction is open on this connection (an import's, say).
    bool inTransaction() const;

    // `source` is a table name or a SELECT.  A dynaset on a single-table
    // SELECT can add and edit rows.
    std::unique_ptr<Recordset> OpenRecordset(const QString &source, int type = Db::dbOpenDynaset,
                                             const QVariantList &parameters = {});

    // Reads a SELECT's rows once, forward only, keeping none of them: the
    // program's one way to read rows, for a caller that turns each row into
    // its own structure at once.  `parameters` are bound in order to its "?"
    // marks.  Throws the engine's failures, and whatever `visit` throws.
    void ReadRows(const QString &sql, const QVariantList &parameters,
                  const std::function<void(const RowReader &)> &visit);
    void ReadRows(const QString &sql, const std::function<void(const RowReader &)> &visit) { ReadRows(sql, {}, visit); }
    // Reads a SELECT's rows as the caller asks for them.  Until its last row
    // is read or it is closed, the statement holds the file's read lock, and
    // another program cannot save.  Closing the database ends it.
    std::unique_ptr<RowCursor> OpenCursor(const QString &sql, const QVariantList &parameters = {});

    void Close();
    bool isOpen() const;

    // Another program holding the file locked: one user action waits for it
    // at most this long, then its statement fails with SQLite's "database is
    // locked", so the error dialog can offer Retry.  The wait starts afresh
    // once the window's event loop has run, after a failure, or once the
    // lock was won.
    static constexpr int lockWaitMs = 3000;
    // Told when a statement starts waiting for a lock, so that the window
    // can show that it waits.  One for the program; empty for none.  Called
    // only for connections used on the application's thread.
    static void setLockWaitNotifier(std::function<void()> notifier);
    // Statements that must not wait for another program's lock (work that
    // can be left for later) run between waitForLocks(false) and
    // waitForLocks(true): they fail at once with "database is locked".
    void waitForLocks(bool wait);
    QString fileName() const { return m_path; }
    QSqlDatabase connection() const; // for code that reads through QtSql

    // What the open removed from the file that another program had attached
    // to the program's tables (db/SchemaCheck.h), in one line for the
    // learner; empty when there was nothing.
    QString schemaNote() const { return m_schemaNote; }

    // A part of the program that makes triggers or views in the file names
    // their CREATE statements once, with a static OwnSchema in its source
    // file: only those may stay on the program's tables at each open.  (Built
    // as static libraries, a program that never calls a part does not
    // register it; the program itself calls them all.)
    // A part that copes itself with another program's objects under its
    // tables' names (by keeping its own aside) names those tables too: a
    // view there is left to it.
    struct OwnSchema
    {
        explicit OwnSchema(QStringList (*statements)(), QStringList (*namesKeptAside)() = nullptr);
    };

private:
    Database() = default;
    QString m_path;
    QString m_schemaNote;
    QString m_connectionName;
    std::shared_ptr<DatabaseHandle> m_handle;
};

// The current row of Database::ReadRows (and of the statement a record set
// reads its rows from).  A column is read by its place in the result or by
// its name, found as Recordset::Field finds it: without regard to case, and
// a column a join named "Words1.WordEnglish" also as "WordEnglish".  A name
// is looked up once per statement, not at every row; one the result lacks
// throws "Item not found in this collection.".
class RowReader
{
public:
    QStringList columnNames() const;
    int column(const QString &name) const;

    bool isNull(int column) const;
    bool isNull(const QString &name) const { return isNull(column(name)); }
    // SQL NULL reads as an empty text.
    QString text(int column) const;
    QString text(const QString &name) const { return text(column(name)); }
    // SQL NULL reads as 0.
    qint64 integer(int column) const;
    qint64 integer(const QString &name) const { return integer(column(name)); }
    // As Recordset::Field gives it: SQL NULL a null QVariant, an integer an
    // int when it fits in 32 bits.
    QVariant value(int column) const;
    QVariant value(const QString &name) const { return value(column(name)); }

    RowReader(const RowReader &) = delete;
    RowReader &operator=(const RowReader &) = delete;

private:
    friend struct RowAccess;
    RowReader(sqlite3_stmt *stmt, QStringList names) : m_stmt(stmt), m_names(std::move(names)) {}
    sqlite3_stmt *m_stmt;
    QStringList m_names;
    // Names asked for and their columns: a loop asks for the same few
    // names at every row, mostly with the very same text.
    mutable std::vector<std::pair<QString, int>> m_found;
};

// A statement stepped by its reader (Database::OpenCursor).
class RowCursor
{
public:
    ~RowCursor();
    RowCursor(const RowCursor &) = delete;
    RowCursor &operator=(const RowCursor &) = delete;

    QStringList columnNames() const;
    // Moves to the next row: false after the last one, when the statement
    // has ended and given the lock back.  Throws the engine's failures.
    bool next();
    // The current row, for a reader that keeps its values in its own form
    // (sqlite3_column_*).
    sqlite3_stmt *statement() const;
    void close();

private:
    friend class Database;
    friend struct DatabaseHandle;
    RowCursor() = default;
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The rows are read when the record set opens, so it holds no lock on the
// file afterwards and RecordCount is exact from the start.
class Recordset
{
public:
    ~Recordset();
    bool EOF_() const; // EOF is a macro in <cstdio>
    bool BOF() const;
    void MoveFirst(); // on an empty result: no error, EOF stays true
    void MoveNext();  // past the last row: "No current record."
    void MoveLast();  // on an empty result: "No current record."
    int RecordCount() const;

    // Field of the current row by name, without regard to case; SQL NULL
    // reads as a null QVariant, an integer as int when it fits in 32 bits.
    // Throws "No current record." off the rows and "Item not found in this
    // collection." for a name the result lacks.  A column a join named
    // "Words1.WordEnglish" is also found as "WordEnglish".
    QVariant Field(const QString &name) const;
    void SetField(const QString &name, const QVariant &value);

    // AddNew and Edit start a change of the record set's table (a dynaset on
    // a single-table SELECT; otherwise "Cannot update. Database or object is
    // read-only."); Update writes it.  A new row goes to the end, so MoveLast
    // reaches it, with the values the table gave it (an auto-numbered ID
    // among them).  Moving drops a change not written.
    void AddNew();
    void Edit();
    void Update();
    int EditMode() const;
    void Close();

private:
    friend class Database;
    Recordset() = default;
    struct Impl;
    std::unique_ptr<Impl> d;
};
