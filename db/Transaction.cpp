#include "db/Transaction.h"

#include "app/Failure.h"
#include "db/Database.h"

namespace {

// One name for every level: RELEASE and ROLLBACK TO act on the innermost
// savepoint of that name, which is this scope's own.
const QString beginSavepoint = QStringLiteral("SAVEPOINT Together");
const QString releaseSavepoint = QStringLiteral("RELEASE Together");
const QString rollbackToSavepoint = QStringLiteral("ROLLBACK TO Together");

} // namespace

Transaction::Transaction(Database &db, Kind kind) : m_db(db), m_kind(kind), m_outermost(!db.inTransaction())
{
    m_db.Execute(kind == Write && m_outermost ? QStringLiteral("BEGIN IMMEDIATE") : beginSavepoint);
    m_open = true;
}

Transaction::~Transaction()
{
    if (!m_open)
        return;
    if (m_kind == Read) {
        try {
            commit();
        } catch (...) {
        }
    } else {
        undo();
    }
}

void Transaction::commit()
{
    if (!m_open)
        return;
    m_open = false;
    try {
        m_db.Execute(m_kind == Write && m_outermost ? QStringLiteral("COMMIT") : releaseSavepoint);
    } catch (...) {
        undo();
        if (m_kind == Write)
            throw;
    }
}

void Transaction::undo() noexcept
{
    m_open = false;
    try {
        if (m_kind == Write && m_outermost) {
            // A failed COMMIT may have ended the transaction already.
            if (m_db.isOpen() && m_db.inTransaction())
                m_db.Execute(QStringLiteral("ROLLBACK"));
        } else {
            m_db.Execute(rollbackToSavepoint);
            m_db.Execute(releaseSavepoint);
        }
    } catch (...) {
    }
}
