#include "db/DataSource.h"

#include "app/Failure.h"
#include "db/Database.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>

QString WordsModel::selectStatement() const
{
    if (m_recordSource.isEmpty())
        return QSqlTableModel::selectStatement();
    if (filter().isEmpty())
        return m_recordSource;
    // Qt re-reads a saved row through a filter on the table's key, written
    // with the table's name ("Words"."ID" = 12): the narrowed source carries
    // that name so the filter still applies.
    const QString table = database().driver()->escapeIdentifier(tableName(), QSqlDriver::TableName);
    return QStringLiteral("SELECT * FROM (") + m_recordSource + QStringLiteral(") AS ") + table +
           QStringLiteral(" WHERE ") + filter();
}

DataSource::DataSource(QObject *parent) : QObject(parent) {}

DataSource::~DataSource()
{
    // The model's queries run on the database's connection: it goes first.
    m_model.reset();
}

void DataSource::Refresh()
{
    const QString wanted = QFileInfo(m_databaseName).absoluteFilePath();
    if (!m_database || !m_database->isOpen() || m_database->fileName() != wanted) {
        std::shared_ptr<Database> opened = Database::open(m_databaseName);
        m_model.reset();
        m_database = std::move(opened);
        m_model = std::make_unique<WordsModel>(nullptr, m_database->connection());
        m_model->setTable(QStringLiteral("Words"));
        if (m_model->lastError().isValid())
            throw Failure(m_model->lastError().text());
        // A grid row is saved when the user leaves it, as a bound grid always
        // saved its records; Qt then re-reads that one row (see selectStatement).
        m_model->setEditStrategy(QSqlTableModel::OnRowChange);
        emit modelChanged(m_model.get());
    }
    if (!m_recordSource.isEmpty()) {
        m_model->setRecordSource(m_recordSource);
        if (!m_model->select()) {
            const QSqlError error = m_model->lastError();
            throw Failure(error.databaseText().isEmpty() ? error.text() : error.databaseText());
        }
    }
    emit refreshed();
}
