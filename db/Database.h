#pragma once

#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>

// The vocabulary database: one SQLite file reached through QtSql.  The
// operations are the few the program has always needed of its database
// engine; every engine error throws a Failure carrying SQLite's own message.

namespace Db {
enum OpenType { dbOpenDynaset = 2, dbOpenSnapshot = 4 };
enum ExecuteOption { dbFailOnError = 128 };
enum EditMode { dbEditNone = 0, dbEditInProgress = 1, dbEditAdd = 2 };
} // namespace Db

class Recordset;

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
    // caller's handler decides what follows.
    void Execute(const QString &sql, int options = 0, const QVariantList &parameters = {});

    // `source` is a table name or a SELECT.  A dynaset on a single-table
    // SELECT can add and edit rows.
    std::unique_ptr<Recordset> OpenRecordset(const QString &source, int type = Db::dbOpenDynaset,
                                             const QVariantList &parameters = {});

    void Close();
    bool isOpen() const;
    QString fileName() const { return m_path; }
    QSqlDatabase connection() const; // for the grid's model

private:
    Database() = default;
    QString m_path;
    QString m_connectionName;
};

class Recordset
{
public:
    ~Recordset();
    bool EOF_() const; // EOF is a macro in <cstdio>
    bool BOF() const;
    void MoveFirst();
    void MoveNext();
    void MoveLast();
    int RecordCount() const;

    // Field of the current row by name, without regard to case; SQL NULL
    // reads as a null QVariant.  Throws "No current record." off the rows.
    QVariant Field(const QString &name) const;
    void SetField(const QString &name, const QVariant &value);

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
