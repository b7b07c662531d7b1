#pragma once

#include "app/QueuedCall.h"
#include "db/RowStore.h"

#include <QAbstractTableModel>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <memory>

class Database;
class RowCursor;

// The word grid's rows: the rows of the record source, each written back to
// the Words table by its ID, and kept in a compact store (see RowStore).  A
// select reads the first rows only, so a large category opens at once; the
// view asks for more as it scrolls (fetchMore).
//
// A statement read only part way holds SQLite's read lock on the file, and
// another instance cannot save meanwhile: it waits, then fails with
// "database is locked".  So the rest is read, and shown, once the window
// has been idle for a moment after a select, a slice at a time so the
// window never stalls.
//
// A row saved or deleted meanwhile is written at once when no other program
// holds the file: SQLite commits a write beside an unfinished read of the
// same connection, and the row stays behind the read in every order the
// grid reads in (a changed word's sort key is emptied, and empty keys come
// first), so no row is read twice.  Otherwise the read ends first: two
// programs each holding a read open could never write.
//
// A written row is read back through the record source narrowed to its ID,
// so the grid shows what the file holds; an added row comes after the last.
// A deleted row stays as an empty row until the next select, and the grid
// hides it, as a data grid's table model always did.
class WordsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // `db` outlives the model.
    explicit WordsModel(Database &db, QObject *parent = nullptr);
    ~WordsModel() override;

    // The table rows are written to; its columns are the model's until the
    // first select.  False, with lastError(), when it cannot be read.
    bool setTable(const QString &table);
    void setRecordSource(const QString &sql) { m_recordSource = sql; }
    QString recordSource() const { return m_recordSource; }

    // Runs the record source; false, with lastError(), when it fails.
    bool select();
    // True after a successful select: its rows are the model's.
    bool isSelected() const { return m_selected; }
    // Reads every row the statement still holds, which ends it.
    void readToEnd();
    // Lets every row go and ends the statement, reading nothing more: for a
    // grid put out of sight, whose rows nobody will see (the next select
    // reads afresh).  Not for rows with edits still to save.
    void close();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent = QModelIndex()) const override;
    void fetchMore(const QModelIndex &parent = QModelIndex()) override;

    // The columns, by name.
    QStringList fieldNames() const { return m_names; }
    // The column of a field, without regard to case; -1 when there is none.
    int fieldIndex(const QString &name) const;

    // Writes a new row with the values whose `given` flag is set (the table
    // fills the others, the ID above all); the row comes after the last one.
    bool insertWord(const QVector<QVariant> &values, const QVector<bool> &given);
    // Writes the changed values of a row.  A row another window deleted
    // meanwhile is a failure: nothing was saved, and rowWasGone() says so.
    bool updateWord(int row, const QVector<QVariant> &values, const QVector<bool> &changed);
    // True when the last updateWord failed because the file no longer holds
    // the row: another program deleted it, the engine did nothing wrong.
    bool rowWasGone() const { return m_rowGone; }
    // Deletes a row from the table; it stays here as an empty row.
    bool deleteWord(int row);
    // The engine's message of the last failure.
    QString lastError() const { return m_lastError; }

    // The pause after a select before the rest is read.
    static constexpr int idleReadDelayMs = 250;
    // How long a slice of the idle reading goes on before the window's
    // events get their turn.
    static constexpr qint64 idleReadSliceNs = 4'000'000;
    // Rows the view gets at a time.
    static constexpr int fetchRows = 256;

private:
    // Reads rows into the store until it holds `rows` or the statement ends.
    void readUpTo(qsizetype rows);
    void readOrThrow(qsizetype rows);
    void readSlice();
    void exposeUpTo(qsizetype rows);
    // The values of the row with this ID as the record source gives them;
    // empty when it gives none or the file is locked.
    QVector<QVariant> readBack(const QVariant &id);
    bool fail(const QString &message);
    // False, with lastError(), when the row cannot be updated or deleted.
    bool canWrite(int row);
    // Runs an UPDATE or DELETE; throws the engine's failure.
    void write(const QString &sql, const QVariantList &parameters);

    Database &m_db;
    QString m_table;
    QString m_recordSource;
    QStringList m_names;
    int m_idColumn = -1;
    RowStore m_rows;
    std::unique_ptr<RowCursor> m_cursor; // null once every row is read
    qsizetype m_exposed = 0;              // rows the view knows of
    bool m_selected = false;
    bool m_announcing = false; // between a row insertion's two signals and while it is told
    QueuedCall m_laterFetch;
    QTimer m_idleRead;
    QString m_lastError;
    bool m_rowGone = false;
};

// The word grid's data source: it opens the database file named by
// DatabaseName on Refresh and runs RecordSource, whose rows the grid edits
// through model().
class DataSource : public QObject
{
    Q_OBJECT
public:
    explicit DataSource(QObject *parent = nullptr);
    ~DataSource() override;

    QString DatabaseName() const { return m_databaseName; }
    void setDatabaseName(const QString &path) { m_databaseName = path; }
    QString RecordSource() const { return m_recordSource; }
    void setRecordSource(const QString &sql) { m_recordSource = sql; }

    // Opens the file when it is not open yet (or another file is named) and
    // runs the record source, if any.  Throws a Failure when the file cannot
    // be opened as a vocabulary database or the query fails.
    void Refresh();

    // The open database; null before the first successful Refresh.
    Database *database() const { return m_database.get(); }
    // Hands the open database to its owner for the rest of the run.
    std::shared_ptr<Database> sharedDatabase() const { return m_database; }

    // Null before the first successful Refresh.  Opening another file makes
    // a new model (a model is bound to its database): modelChanged tells the
    // view.
    WordsModel *model() const { return m_model.get(); }

    // The edit mode of the grid's current row (Db::EditMode).
    int editMode() const { return m_editMode; }
    void setEditMode(int mode) { m_editMode = mode; }

signals:
    void refreshed();
    void modelChanged(WordsModel *model);

private:
    QString m_databaseName;
    QString m_recordSource;
    std::shared_ptr<Database> m_database;
    std::unique_ptr<WordsModel> m_model;
    int m_editMode = 0;
};
