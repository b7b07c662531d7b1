#include "Queries.h"
#include "common/TestEnvironment.h"
#include "common/TestMain.h"
#include "db/Database.h"
#include "db/Transaction.h"

#include <QTest>

#include <optional>

namespace {

QStringList languages(Database &db)
{
    return column(db, "SELECT Language FROM Languages ORDER BY ID", "Language");
}

struct Thrown
{
};

} // namespace

class tst_Transaction : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_env.emplace();
        m_db = Database::open(m_env->makeDatabase());
    }
    void cleanup()
    {
        m_db.reset();
        m_env.reset();
    }

    // How a write, and a write inside it, end decides what stays; whatever
    // the ending, no transaction is left open on the connection.
    void writesStayOnlyWhenCommitted_data()
    {
        enum Ending { Commit, Leave, Throw };
        QTest::addColumn<int>("outer");
        QTest::addColumn<int>("inner"); // -1: no inner write
        QTest::addColumn<QStringList>("kept");
        QTest::addRow("committed") << int(Commit) << -1 << QStringList{"Outer"};
        QTest::addRow("left without commit") << int(Leave) << -1 << QStringList{};
        QTest::addRow("left by an exception") << int(Throw) << -1 << QStringList{};
        QTest::addRow("inner and outer committed") << int(Commit) << int(Commit) << QStringList{"Outer", "Inner"};
        QTest::addRow("inner left, outer committed") << int(Commit) << int(Leave) << QStringList{"Outer"};
        QTest::addRow("inner thrown, caught, outer committed") << int(Commit) << int(Throw) << QStringList{"Outer"};
        QTest::addRow("inner committed, outer left") << int(Leave) << int(Commit) << QStringList{};
    }

    void writesStayOnlyWhenCommitted()
    {
        enum Ending { Commit, Leave, Throw };
        QFETCH(int, outer);
        QFETCH(int, inner);
        QFETCH(QStringList, kept);
        auto end = [](Transaction &transaction, int ending) {
            if (ending == Commit)
                transaction.commit();
            else if (ending == Throw)
                throw Thrown{};
        };
        try {
            Transaction transaction(*m_db, Transaction::Write);
            QVERIFY(m_db->inTransaction());
            addLanguage(*m_db, "Outer");
            if (inner >= 0) {
                try {
                    Transaction nested(*m_db, Transaction::Write);
                    addLanguage(*m_db, "Inner");
                    end(nested, inner);
                } catch (const Thrown &) {
                }
                // The inner scope's end leaves the outer one open.
                QVERIFY(m_db->inTransaction());
            }
            end(transaction, outer);
        } catch (const Thrown &) {
        }
        QVERIFY(!m_db->inTransaction());
        QCOMPARE(languages(*m_db), kept);
    }

    // A read inside a write sees the write's rows, and ending the read
    // undoes nothing; a write inside a read is the read's to keep open.
    void readsAndWritesNest()
    {
        {
            Transaction write(*m_db, Transaction::Write);
            addLanguage(*m_db, "German");
            {
                Transaction read(*m_db, Transaction::Read);
                QCOMPARE(languages(*m_db), QStringList{"German"});
            }
            QVERIFY(m_db->inTransaction());
            write.commit();
        }
        {
            Transaction read(*m_db, Transaction::Read);
            {
                Transaction write(*m_db, Transaction::Write);
                addLanguage(*m_db, "French");
                write.commit();
            }
            QVERIFY(m_db->inTransaction());
            read.commit();
        }
        QVERIFY(!m_db->inTransaction());
        QCOMPARE(languages(*m_db), (QStringList{"German", "French"}));
    }

    // A commit the engine refuses (here a deferred foreign key left broken)
    // throws its message and is rolled back, leaving no transaction open
    // for the connection's next change to be caught in.
    void refusedCommitThrowsAndRollsBack()
    {
        m_db->Execute("PRAGMA foreign_keys = ON");
        m_db->Execute("CREATE TABLE Notes (ID INTEGER PRIMARY KEY, Language INTEGER "
                      "REFERENCES Languages (ID) DEFERRABLE INITIALLY DEFERRED)");
        Transaction transaction(*m_db, Transaction::Write);
        addLanguage(*m_db, "German");
        m_db->Execute("INSERT INTO Notes (Language) VALUES (42)");
        QCOMPARE(failureOf([&] { transaction.commit(); }), "FOREIGN KEY constraint failed");
        QVERIFY(!m_db->inTransaction());
        QCOMPARE(languages(*m_db), QStringList{});
        // Done with: a second commit has nothing left to do.
        QCOMPARE(failureOf([&] { transaction.commit(); }), QString());
    }

    // A write takes the write lock when it begins: a file another program
    // is writing fails there, before the first change.
    void writeFailsToBeginOnALockedFile()
    {
        auto other = Database::open(m_db->fileName());
        other->Execute("BEGIN IMMEDIATE");
        m_db->waitForLocks(false);
        QCOMPARE(failureOf([&] { Transaction transaction(*m_db, Transaction::Write); }), "database is locked");
        QVERIFY(!m_db->inTransaction());
        // A read may still begin, and sees the file as it was.
        QCOMPARE(failureOf([&] {
                     Transaction transaction(*m_db, Transaction::Read);
                     QCOMPARE(languages(*m_db), QStringList{});
                 }),
                 QString());
        other->Execute("ROLLBACK");
    }

private:
    std::optional<TestEnvironment> m_env;
    std::unique_ptr<Database> m_db;
};

VELKO_TEST_GUILESS_MAIN(tst_Transaction)
#include "tst_transaction.moc"
