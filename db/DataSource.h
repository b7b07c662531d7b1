#pragma once

#include <QObject>
#include <QSqlTableModel>
#include <QString>
#include <memory>

class Database;

// The word grid's rows: a table model on Words whose rows are those of the
// record source.  It reads them in chunks as the view scrolls (fetchMore),
// so a large category opens at once.  Edit strategy OnRowChange: a row is
// written when the grid leaves it.
class WordsModel : public QSqlTableModel
{
    Q_OBJECT
public:
    using QSqlTableModel::QSqlTableModel;
    void setRecordSource(const QString &sql) { m_recordSource = sql; }
    QString recordSource() const { return m_recordSource; }

protected:
    // The record source, narrowed by filter() when Qt re-reads a single row.
    QString selectStatement() const override;

private:
    QString m_recordSource;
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
