// The words' sort keys: a category read along them comes in dictionary
// order, whatever another SQLite tool did to the file.
#include "common/TestEnvironment.h"
#include "db/Database.h"
#include "db/Statements.h"
#include "db/WordOrder.h"
#include "common/TestMain.h"
#include "Queries.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>

#include <functional>
#include <optional>

namespace {

// Runs statements on the file as another SQLite program would: its own
// connection, SQLite's own collations, none of the program's functions.
QStringList otherTool(const QString &path, const QStringList &statements)
{
    // Collects the first column of the rows read and any errors, so an empty list means that the
    // statements ran and returned no rows.
    QStringList report;
    {
        // The inner block ends the lives of the query and the connection object before
        // removeDatabase(), which needs the connection to be out of use.
        QSqlDatabase tool = QSqlDatabase::addDatabase("QSQLITE", "tool");
        tool.setDatabaseName(path);
        if (!tool.open())
            report << tool.lastError().text();
        QSqlQuery query(tool);
        for (const QString &sql : statements) {
            if (!query.exec(sql)) {
                // The failed statement is reported with its error and the rest are left unrun, so
                // callers comparing with an empty list see which one failed.
                report << sql + ": " + query.lastError().text();
                break;
            }
            while (query.next())
                report << query.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase("tool");
    return report;
}

// The sqlite3 command-line shell on the file: what it printed, and its
// errors after a "!" (it goes on past a failed statement).
QString sqliteShell(const QString &path, const QString &script)
{
    QProcess shell;
    shell.start(QStandardPaths::findExecutable("sqlite3"), {"-batch", "-bail", path});
    shell.write(script.toUtf8());
    // The shell reads its script up to the end of its input. With the channel left open it would
    // go on waiting until the timeout below.
    shell.closeWriteChannel();
    if (!shell.waitForFinished(30000))
        return "!did not finish";
    const QString errors = QString::fromUtf8(shell.readAllStandardError()).trimmed();
    QString out = QString::fromUtf8(shell.readAllStandardOutput()).trimmed();
    // Either sign of failure marks the output, so a caller expecting exactly "ok" also fails when
    // the script printed "ok" but wrote an error.
    if (!errors.isEmpty() || shell.exitCode() != 0)
        out += "!" + errors + " (exit " + QString::number(shell.exitCode()) + ")";
    return out;
}

} // namespace

// The tests let someone else write to a file made by the program, bring the keys up to date with
// WordOrder::update(), and then compare reading by key with reading by the collation. The
// statement that sorts without the keys serves as the reference, so no expected word lists are
// needed.
class tst_WordOrder : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around each data row, so a row's changes can't reach the
    // next one. The Database objects are local to the tests and are closed before cleanup()
    // removes the environment.
    void init() { m_env.emplace(); }
    void cleanup() { m_env.reset(); }

    void othersChangesNeverLeaveKeysStale_data()
    {
        QTest::addColumn<QStringList>("change");
        // True closes the program's database while the change is made; false keeps it open, so
        // that a live connection has to cope with a change made beside it.
        QTest::addColumn<bool>("reopen");
        // The key table and its triggers dropped by another tool and made
        // again by the program before the change.
        QTest::addColumn<bool>("rebuiltFirst");
        // Category 1 is shown; category 2 is another one.
        for (const bool reopen : {false, true}) {
            const char *when = reopen ? "then opened" : "while open";
            QTest::addRow("words added, %s", when)
                << QStringList{"INSERT INTO Words (Category, WordEnglish, WordForeign) VALUES "
                               "(1, 'aardvark', 'Erdferkel'), (1, 'Zulu', 'zulu'), (1, '\u00c4rmel', '\u00e4rmel'),"
                               "(1, NULL, 'nichts'), (1, 42, 'Zahl')"}
                << reopen << false;
            // The first statement carries a word from the end of the English order towards its
            // start. The second changes case alone, which the collation ignores, so apple has to
            // keep its place as APPLE.
            QTest::addRow("words changed, %s", when)
                << QStringList{"UPDATE Words SET WordEnglish = 'aaa', WordForeign = 'zzz' WHERE WordEnglish = 'zebra'",
                               "UPDATE Words SET WordEnglish = upper(WordEnglish) WHERE WordEnglish = 'apple'"}
                << reopen << false;
            // Category 3 is never added by the test; Banana just has to vanish from category 1,
            // and the two words of category 2 have to appear there.
            QTest::addRow("words moved in and out, %s", when)
                << QStringList{"UPDATE Words SET Category = 3 WHERE Category = 1 AND WordEnglish = 'Banana'",
                               "UPDATE Words SET Category = 1 WHERE Category = 2"}
                << reopen << false;
            // Enough to fill the keys in bulk, with the indexes made afresh,
            // and in several batches.
            QTest::addRow("thousands of words added, %s", when)
                << QStringList{"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
                               "INSERT INTO Words (Category, WordEnglish, WordForeign) "
                               "SELECT 1 + i % 2, 'w' || (i * 7919 % 10007), 'F' || (i * 13 % 10007) FROM n"}
                << reopen << false;
            // SQLite's own comparison picks the rows. Besides zebra it takes Äpfel and éclair,
            // whose first UTF-8 byte is C3 in hex, above the 62 of 'b'.
            QTest::addRow("words deleted, %s", when)
                << QStringList{"DELETE FROM Words WHERE WordEnglish > 'b'"} << reopen << false;
            // The key table has an ID column of its own, so a key row has to follow its word: ID 1
            // becomes 1001, and nothing may stay behind under 1.
            QTest::addRow("IDs changed, %s", when)
                << QStringList{"UPDATE Words SET ID = ID + 1000 WHERE Category = 1"} << reopen << false;
            // When REPLACE removes a row with the same ID, SQLite fires delete triggers only if
            // recursive triggers are on. The insert may therefore meet a key row that is still
            // there for that ID.
            QTest::addRow("rows replaced, %s", when)
                << QStringList{"REPLACE INTO Words (ID, Category, WordEnglish, WordForeign) "
                               "SELECT ID, Category, 'mmm' || ID, 'nnn' || ID FROM Words WHERE Category = 1"}
                << reopen << false;
        }
        // A tool that drops what it does not know, then changes words: the
        // keys are made again before the next read by them.
        for (const bool reopen : {false, true}) {
            const char *when = reopen ? "then opened" : "while open";
            // The insert and the delete cancel out: the test's 12 words are 12 again afterwards.
            // Counting rows would thus show nothing, though three words differ from their keys.
            QTest::addRow("triggers dropped, %s", when)
                << QStringList{"DROP TRIGGER WordKeysOnInsert", "DROP TRIGGER WordKeysOnUpdate",
                               "DROP TRIGGER WordKeysOnDelete",
                               "UPDATE Words SET WordEnglish = 'aaa' WHERE WordEnglish = 'zebra'",
                               "INSERT INTO Words (Category, WordEnglish) VALUES (1, 'Ähre')",
                               "DELETE FROM Words WHERE WordEnglish = 'apple'"}
                << reopen << false;
            // The triggers go first, since one left behind that writes to the dropped table would
            // make the INSERT fail.
            QTest::addRow("key table dropped, %s", when)
                << QStringList{"DROP TRIGGER WordKeysOnInsert", "DROP TRIGGER WordKeysOnUpdate",
                               "DROP TRIGGER WordKeysOnDelete", "DROP TABLE WordKeys",
                               "INSERT INTO Words (Category, WordEnglish) VALUES (1, 'Ähre')"}
                << reopen << false;
        }
        // Here the words are untouched and the triggers stay in place; the damage is in the key
        // table alone.
        QTest::addRow("key rows deleted") << QStringList{"DELETE FROM WordKeys WHERE ID % 2 = 0"} << true << false;
        // The opposite damage: a key row with ID 9999, which belongs to no word of the test, in
        // the category shown.
        QTest::addRow("key rows added")
            << QStringList{"INSERT INTO WordKeys (ID, Category, EnglishKey, ForeignKey) VALUES (9999, 1, x'00', x'00')"}
            << true << false;
        // The triggers the program makes, not a new file's own, take each
        // later change.
        QTest::addRow("words added, key table rebuilt")
            << QStringList{"INSERT INTO Words (Category, WordEnglish, WordForeign) VALUES "
                           "(1, 'aardvark', 'Erdferkel'), (1, 'Zulu', 'zulu')"}
            << false << true;
        QTest::addRow("words changed, key table rebuilt")
            << QStringList{"UPDATE Words SET WordEnglish = 'aaa', WordForeign = 'zzz' WHERE WordEnglish = 'zebra'"}
            << false << true;
        QTest::addRow("words moved in and out, key table rebuilt")
            << QStringList{"UPDATE Words SET Category = 3 WHERE Category = 1 AND WordEnglish = 'Banana'",
                           "UPDATE Words SET Category = 1 WHERE Category = 2"}
            << false << true;
        QTest::addRow("IDs changed, key table rebuilt")
            << QStringList{"UPDATE Words SET ID = ID + 1000 WHERE Category = 1"} << false << true;
        // Together with the rows above, this drives the insert, update and delete triggers after a
        // rebuild.
        QTest::addRow("words deleted, key table rebuilt")
            << QStringList{"DELETE FROM Words WHERE WordEnglish > 'b'"} << false << true;
    }

    void othersChangesNeverLeaveKeysStale()
    {
        QFETCH(QStringList, change);
        QFETCH(bool, reopen);
        QFETCH(bool, rebuiltFirst);
        const QString path = m_env->makeDatabase();
        auto db = Database::open(path);
        const qint32 language = addLanguage(*db, "German");
        const qint32 shown = addCategory(*db, "Shown", language);
        const qint32 other = addCategory(*db, "Other", language);
        // The SQL in the data rows names categories 1 and 2 outright, so the test stops here if
        // the IDs come out otherwise.
        QCOMPARE(shown, 1);
        QCOMPARE(other, 2);
        // The last three words agree in their first 62 characters, case aside, so a key cut within
        // them can't tell them apart. The full comparison then has to put the one ending in Ä
        // before "first", and that before "second".
        const QStringList english = {"zebra", "Banana", "\u00c4pfel", "apple", "Apfel", "\u00e9clair", "Eagle",
                                     "a very long word that goes on well past where the key is cut, first",
                                     "a very long word that goes on well past where the key is cut, second",
                                     "A VERY LONG WORD THAT GOES ON WELL PAST WHERE THE KEY IS CUT, \u00c4"};
        for (const QString &word : english)
            addWord(*db, shown, word, QVariant(), word.toUpper() + "!");
        // When a row moves these into category 1, they land side by side there, strasse before
        // Straße, because the collation ranks ß right after ss.
        addWord(*db, other, "Stra\u00dfe", QVariant(), "street");
        addWord(*db, other, "strasse", QVariant(), "Street");
        // Brings the keys up to date first, so anything stale found later comes from the change
        // under test.
        QVERIFY(WordOrder::update(*db));

        if (rebuiltFirst) {
            // This happens on a second connection while the program's own stays open, so update()
            // below has to notice that its table and triggers are gone.
            QCOMPARE(otherTool(path, {"DROP TRIGGER WordKeysOnInsert", "DROP TRIGGER WordKeysOnUpdate",
                                      "DROP TRIGGER WordKeysOnDelete", "DROP TABLE WordKeys"}),
                     QStringList{});
            QVERIFY(WordOrder::update(*db));
        }
        if (reopen)
            db.reset();
        // An empty report proves that the change really ran; a statement refused by a trigger
        // would show up here with its error.
        QCOMPARE(otherTool(path, change), QStringList{});
        if (reopen)
            db = Database::open(path);

        // Has to come before the reads by key: with the triggers dropped, nothing else has taken
        // the change into the keys.
        QVERIFY(WordOrder::update(*db));
        // 0 sorts by the English word and 1 by the foreign one, so both key columns are put to the
        // test.
        for (const int sortOrder : {0, 1}) {
            const QString field = sortOrder == 0 ? "WordEnglish" : "WordForeign";
            // No two words of the fixture tie in the collation, so both
            // statements must give one order.
            QCOMPARE(column(*db, Statements::wordsOfCategoryByKey("1", sortOrder), field),
                     column(*db, Statements::wordsOfCategory("1", sortOrder), field));
        }
        // Among other things SQLite checks that indexes match their tables, and it does so here
        // without the program's collations. A single "ok" row means that nothing was found.
        QCOMPARE(otherTool(path, {"PRAGMA integrity_check"}), QStringList{"ok"});
        // The table, its three indexes and the three triggers.
        QCOMPARE(otherTool(path, {"SELECT count(*) FROM sqlite_master WHERE name LIKE 'WordKeys%'"}),
                 QStringList{"7"});
    }

    // The plain shell knows none of the program's collations or functions:
    // the triggers must run there, and what it writes must leave a file that
    // both the shell and the program find whole and in order.
    void plainShellWritesThroughTheTriggers_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addRow("insert") << "INSERT INTO Words (Category, WordEnglish, WordForeign) VALUES "
                                   "(1, 'Ärmel', 'sleeve'), (1, 'aardvark', NULL), (2, 'Zulu', 'zulu');";
        // apple becomes zzzapple and goes from near the front to the end; the second statement
        // then brings in the words of category 2.
        QTest::addRow("update") << "UPDATE Words SET WordEnglish = 'zzz' || WordEnglish WHERE WordEnglish < 'b';"
                                   "UPDATE Words SET Category = 1 WHERE Category = 2;";
        // LIKE ignores case for ASCII letters alone, so apple and Apfel go while Äpfel stays.
        QTest::addRow("delete") << "DELETE FROM Words WHERE WordEnglish LIKE 'a%';";
        // Rewrites all rows in place with nothing but their case changed, so the keys are written
        // anew while the order has to stay as it was.
        QTest::addRow("replace") << "REPLACE INTO Words (ID, Category, WordEnglish, WordForeign) "
                                    "SELECT ID, Category, upper(WordEnglish), lower(WordForeign) FROM Words;";
        // An index the program didn't make, kept in one of SQLite's own orders. It has to stay
        // whole through the shell's writes and through the program's writes at the end of the
        // test.
        QTest::addRow("its own index, then words")
            << "CREATE INDEX ByEnglish ON Words (WordEnglish);"
               "INSERT INTO Words (Category, WordEnglish) VALUES (1, 'été'), (1, 'Ete');";
        // Rolling back to the savepoint must bring back the key rows along with the words; 'kept'
        // was inserted before it and survives.
        QTest::addRow("in one transaction with a rollback")
            << "BEGIN; INSERT INTO Words (Category, WordEnglish) VALUES (1, 'kept');"
               "SAVEPOINT s; DELETE FROM Words; ROLLBACK TO s; RELEASE s; COMMIT;";
        // VACUUM rebuilds the file and may renumber the rows of a table without an INTEGER PRIMARY
        // KEY, so words and keys must still match by ID afterwards.
        QTest::addRow("vacuumed") << "DELETE FROM Words WHERE ID % 2 = 1; VACUUM;";
    }

    void plainShellWritesThroughTheTriggers()
    {
        QFETCH(QString, script);
        // Comes before any use of sqliteShell(), which would have an empty program name to start
        // if the shell weren't found.
        if (QStandardPaths::findExecutable("sqlite3").isEmpty())
            QSKIP("the sqlite3 shell is not installed");
        const QString path = m_env->makeDatabase();
        {
            // The block closes the program's connection before the shell opens the file, so the
            // shell's writes meet no lock or open statement.
            auto db = Database::open(path);
            const qint64 language = addLanguage(*db, "German");
            const qint64 shown = addCategory(*db, "Shown", language);
            const qint64 other = addCategory(*db, "Other", language);
            QCOMPARE(shown, 1);
            for (const QString word : {"zebra", "Banana", "Äpfel", "apple", "Apfel", "éclair", "Eagle"})
                addWord(*db, shown, word, QVariant(), word.toUpper());
            addWord(*db, other, "Straße", QVariant(), "street");
            QVERIFY(WordOrder::update(*db));
        }

        // The scripts print nothing themselves, so the output is "ok" alone if they ran without
        // error and the check passed.
        QCOMPARE(sqliteShell(path, script + "\nPRAGMA integrity_check;"), QString("ok"));

        auto db = Database::open(path);
        QVERIFY(WordOrder::update(*db));
        for (const int sortOrder : {0, 1}) {
            const QString field = sortOrder == 0 ? "WordEnglish" : "WordForeign";
            // Words the shell wrote must come out in the same place whether the keys or the
            // collation put them in order.
            QCOMPARE(column(*db, Statements::wordsOfCategoryByKey("1", sortOrder), field),
                     column(*db, Statements::wordsOfCategory("1", sortOrder), field));
        }
        // The program's own writes after the shell's: still whole for it.
        addWord(*db, 1, "öl", QVariant(), "oil");
        // Changes case alone, so where the script has left zebra in place, the word gets the same
        // key again.
        db->Execute("UPDATE Words SET WordEnglish = 'Zebra' WHERE WordEnglish = 'zebra'");
        // Closes the program's connection, so that the shell checks the file as the program leaves
        // it.
        db.reset();
        QCOMPARE(sqliteShell(path, "PRAGMA integrity_check;"), QString("ok"));
    }

    // Opening counts both tables through a cache of a few pages; every read
    // after it must have the page cache back at its usual size.
    void openLeavesThePageCacheItsSize()
    {
        const QString path = m_env->makeDatabase();
        // The size belongs to a connection, so a new one that nobody has adjusted tells what is
        // usual.
        const QStringList usual = otherTool(path, {"PRAGMA cache_size"});
        auto db = Database::open(path);
        // Asks on the program's own connection; any other would report its own size and hide a
        // small cache left behind by opening.
        QSqlQuery size(db->connection());
        QVERIFY(size.exec("PRAGMA cache_size") && size.next());
        QCOMPARE(QStringList{size.value(0).toString()}, usual);
    }

private:
    // Optional, so that init() can build a new environment for each run and cleanup() can destroy
    // it before the next.
    std::optional<TestEnvironment> m_env;
};

VELKO_TEST_GUILESS_MAIN(tst_WordOrder)
#include "tst_wordorder.moc"
