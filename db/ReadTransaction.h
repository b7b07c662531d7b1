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
    ~ReadTransaction()
    {
        if (m_open) {
            // Nothing was written; ending it only gives the lock back.
            try {
                m_db.Execute(QStringLiteral("RELEASE ReadTogether"));
            } catch (...) {
            }
        }
    }
    void commit()
    {
        m_open = false;
        m_db.Execute(QStringLiteral("RELEASE ReadTogether"));
    }
    ReadTransaction(const ReadTransaction &) = delete;
    ReadTransaction &operator=(const ReadTransaction &) = delete;

private:
    Database &m_db;
    bool m_open = true;
};
