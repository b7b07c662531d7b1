#pragma once

#include "db/Database.h"

#include <QString>

// Several reads that must see the file as it was at one moment: between the
// first read and commit() (or the end of the scope) no other connection's
// change becomes visible, and none can commit in between.  A savepoint, so
// it nests inside a transaction already open on the connection.
class ReadTransaction
{
public:
    explicit ReadTransaction(Database &db) : m_db(db)
    {
        m_db.Execute(QStringLiteral("SAVEPOINT ReadTogether"));
    }
    ~ReadTransaction() { commit(); }
    // Nothing was written: ending it only gives the lock back, and the reads
    // already made stand whatever happens here.
    void commit()
    {
        if (!m_open)
            return;
        m_open = false;
        try {
            m_db.Execute(QStringLiteral("RELEASE ReadTogether"));
        } catch (...) {
            try {
                m_db.Execute(QStringLiteral("ROLLBACK TO ReadTogether"));
                m_db.Execute(QStringLiteral("RELEASE ReadTogether"));
            } catch (...) {
            }
        }
    }
    ReadTransaction(const ReadTransaction &) = delete;
    ReadTransaction &operator=(const ReadTransaction &) = delete;

private:
    Database &m_db;
    bool m_open = true;
};
