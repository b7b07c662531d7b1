#pragma once

#include <QObject>
#include <QSqlTableModel>
#include <QString>
#include <QSqlQuery>
#include <QTimer>

#include <optional>
#include <memory>

class Database;

// The word grid's rows: a table model on Words whose rows are those of the
// record source.  It reads them in chunks as the view scrolls (fetchMore),
// so a large category opens at once.  Edit strategy OnRowChange: a row is
// written when the grid leaves it.
//
// A result read only part way holds SQLite's read lock on the file, and
// another instance cannot save meanwhile: it waits, then fails with
// "database is locked".  So the rows not read yet are read into Qt's cache
// (the view still takes them in chunks) once the window has been idle for a
// moment after a select, a slice at a time so the window never stalls, and
// at once before this model writes a row.
class WordsModel : public QSqlTableModel
{
    Q_OBJECT
public:
    explicit WordsModel(QObject *parent = nullptr, const QSqlDatabase &db = QSqlDatabase());
    void setRecordSource(const QString &sql) { m_recordSource = sql; }
    QString recordSource() const { return m_recordSource; }

    bool select() override;
    // Reads every row the statement still holds, which ends it.
    void readToEnd();
    // The pause after a select before the rest is read.
    static constexpr int idleReadDelayMs = 250;
    // Rows read at a time, and how long a slice of the idle reading goes on
    // before the window's events get their turn.
    static constexpr int idleReadRows = 250;
    static constexpr qint64 idleReadSliceNs = 4'000'000;
    // The pause after a select before the rows shown before are freed.
    static constexpr int letGoDelayMs = 100;
    // How many rows this model has written to the file so far.  Qt reads a
    // written row back and reports a failed read as a failed save; a count
    // that moved tells the row is in the file all the same.
    quint64 rowsWritten() const { return m_rowsWritten; }

protected:
    // The record source, narrowed by filter() when Qt re-reads a single row.
    QString selectStatement() const override;
    // As Database's statements do, a failed write drops the connection's
    // cached pages so that a Retry reads the file afresh.
    bool insertRowIntoTable(const QSqlRecord &values) override;
    bool updateRowInTable(int row, const QSqlRecord &values) override;
    bool deleteRowFromTable(int row) override;

private:
    void readSlice();
    void letGo();

    QString m_recordSource;
    QTimer m_idleRead;
    std::optional<QSqlQuery> m_shownBefore; // freed by m_letGo
    QTimer m_letGo;
    int m_readUpTo = 0; // rows known to be in Qt's cache
    quint64 m_rowsWritten = 0;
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
    // a new model (a table model is bound to its connection): modelChanged
    // tells the view.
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
