#pragma once

class Database;

// Statements that belong together, on one connection; the one way the
// program opens a transaction.
//
// Read: several reads that must see the file as it was at one moment.
// Between the first read and commit() (or the end of the scope) no other
// connection's change becomes visible, and none can commit in between.  A
// savepoint, so it nests inside a transaction already open.  Nothing was
// written: ending it only gives the lock back, and the reads already made
// stand, so a failure to end it is not reported.
//
// Write: changes made together or not at all.  Outside a transaction it
// takes the write lock at once (BEGIN IMMEDIATE), waiting for another
// program as any statement does, so a file another program is saving fails
// before the first change rather than halfway.  Inside one, a savepoint, and
// the outer transaction decides.  Left without commit() (a failure, a
// cancel) it is rolled back.  A commit that fails is rolled back too, so no
// later change of the connection is caught in a transaction left open, and
// throws the engine's message as Database::Execute does.
class Transaction
{
public:
    enum Kind { Read, Write };

    // Throws when the transaction cannot begin (the file locked, say).
    Transaction(Database &db, Kind kind);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();

private:
    void undo() noexcept;

    Database &m_db;
    Kind m_kind;
    bool m_outermost;
    bool m_open = false;
};
