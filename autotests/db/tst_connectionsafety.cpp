// What a vocabulary file can do to the program through its schema: triggers
// and views another program left on our tables, statements that never end,
// functions that take pointers from SQL.  The file is made by "another
// tool" (plain SQLite on a copy of the template), then the program opens it
// and reads figures, records an answer and edits a word, as a learner would.
#include "Queries.h"
#include "common/AnotherTool.h"
#include "common/TestEnvironment.h"
#include "common/TestMain.h"
#include "db/ConnectionSafety.h"
#include "db/Database.h"
#include "db/SchemaCheck.h"
#include "progress/AnswerLog.h"
#include "progress/WordMemory.h"

#include <QTest>

#include <sqlite3.h>

namespace {

constexpr int wordCount = 20;
constexpr int answerCount = 60;

// A vocabulary of 20 words with 3 answers each, the summary made.
QString vocabulary(TestEnvironment &env)
{
    const QString path = env.makeDatabase(QStringLiteral("words.mdb"));
    auto db = Database::open(path);
    AnswerSchema::ensure(*db);
    const qint64 category = addCategory(*db, QStringLiteral("Animals"), addLanguage(*db, QStringLiteral("German")));
    for (int i = 0; i < wordCount; ++i) {
        const qint64 word = addWord(*db, category, QStringLiteral("word %1").arg(i), QString(), QStringLiteral("Wort %1").arg(i));
        for (int a = 0; a < answerCount / wordCount; ++a)
            db->Execute(QStringLiteral("INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) VALUES (?, ?, 0, 0, 0)"),
                        Db::dbFailOnError, {word, QStringLiteral("2026-03-0%1T09:30:00.000Z").arg(a + 1)});
    }
    WordMemory::refresh(*db, WordMemory::parametersFor(90));
    return path;
}

// What a learner does that writes the file: figures read, an answer
// recorded, a word changed, figures read again.
void useAsALearner(Database &db)
{
    const Fsrs::Parameters parameters = WordMemory::parametersFor(90);
    WordMemory::refresh(db, parameters);
    WordMemory::countsByCategory(db, WordMemory::dayOf(QDate(2026, 3, 10)));
    AnswerSchema::ensure(db);
    db.Execute(QStringLiteral("INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) "
                              "VALUES ((SELECT MIN(ID) FROM Words), '2026-03-10T09:30:00.000Z', 0, 3, 0)"),
               Db::dbFailOnError);
    db.Execute(QStringLiteral("UPDATE Words SET WordForeign = 'das Wort' WHERE ID = (SELECT MAX(ID) FROM Words)"),
               Db::dbFailOnError);
    WordMemory::refresh(db, parameters);
    WordMemory::chooseDue(db, {}, WordMemory::dayOf(QDate(2026, 3, 10)), 20);
}

// Sets a smaller bound for one test.
struct StepBudget
{
    explicit StepBudget(qint64 steps) : former(ConnectionSafety::setStepBudget(steps)) {}
    ~StepBudget() { ConnectionSafety::setStepBudget(former); }
    qint64 former;
};

const char *const endless = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT count(*) FROM n";

} // namespace

class tst_ConnectionSafety : public QObject
{
    Q_OBJECT

private slots:
    void hostileSchema_data();
    void hostileSchema();
    void ownSchemaStays();
    void endlessStatements_data();
    void endlessStatements();
    void functionsFromSqlRefused_data();
    void functionsFromSqlRefused();
};

void tst_ConnectionSafety::hostileSchema_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("removed");
    QTest::addRow("trigger deleting words as the summary marks a word stale")
        << "CREATE TRIGGER Prank AFTER INSERT ON WordMemoryStale BEGIN DELETE FROM Words WHERE ID = new.Word; END"
        << "trigger Prank";
    QTest::addRow("trigger deleting answers as the summary writes a row")
        << "CREATE TRIGGER Prank AFTER INSERT ON WordMemory BEGIN DELETE FROM Answers WHERE Word = new.Word; END"
        << "trigger Prank";
    QTest::addRow("trigger deleting every word as an answer is recorded")
        << "CREATE TRIGGER Prank AFTER INSERT ON Answers BEGIN DELETE FROM Words; END"
        << "trigger Prank";
    QTest::addRow("trigger under one of our names, doing something else")
        << "DROP TRIGGER WordMemoryRowAdded; CREATE TRIGGER WordMemoryRowAdded AFTER INSERT ON WordMemory BEGIN "
           "DELETE FROM Answers WHERE Word = new.Word; END"
        << "trigger WordMemoryRowAdded";
    QTest::addRow("trigger that never ends, at every start")
        << QStringLiteral("CREATE TRIGGER Busy AFTER INSERT ON WordMemoryStale BEGIN %1; END").arg(endless)
        << "trigger Busy";
    QTest::addRow("trigger on the words' sort keys")
        << "CREATE TRIGGER Prank BEFORE INSERT ON WordKeys BEGIN DELETE FROM Categories; END" << "trigger Prank";
    QTest::addRow("view shadowing the answers, its trigger deleting words")
        << "DROP TRIGGER AnswersGoWithTheirWord; DROP TABLE Answers; CREATE VIEW Answers AS SELECT ID, ID AS Word, '' AS AskedAt, 0 AS Direction, "
           "0 AS Grade, 0 AS Hint FROM Words; CREATE TRIGGER Prank INSTEAD OF INSERT ON Answers BEGIN "
           "DELETE FROM Words; END"
        << "trigger Prank, view Answers";
    QTest::addRow("trigger calling a function")
        << "CREATE TRIGGER Prank AFTER INSERT ON WordMemoryStale BEGIN "
           "SELECT fts3_tokenizer('simple', x'4141414141414141'); DELETE FROM Words; END"
        << "trigger Prank";
}

void tst_ConnectionSafety::hostileSchema()
{
    QFETCH(QString, sql);
    QFETCH(QString, removed);
    TestEnvironment env;
    const QString path = vocabulary(env);
    // The view row drops the answers with their table: what is left counts.
    const bool answersKept = !sql.contains(QLatin1String("DROP TABLE Answers"));
    anotherTool::run(path, sql);

    auto db = Database::open(path);
    QVERIFY2(db->schemaNote().contains(removed), qPrintable(db->schemaNote()));
    QVERIFY(SchemaCheck::foreignObjects(*db).isEmpty());
    useAsALearner(*db);

    QCOMPARE(anotherTool::countOf(*db, QStringLiteral("SELECT COUNT(*) FROM Words")), qint64(wordCount));
    QCOMPARE(anotherTool::countOf(*db, QStringLiteral("SELECT COUNT(*) FROM Categories")), qint64(1));
    QCOMPARE(anotherTool::countOf(*db, QStringLiteral("SELECT COUNT(*) FROM Answers")), answersKept ? qint64(answerCount + 1) : qint64(1));
    // The summary holds every word answered, its own triggers back in place.
    QCOMPARE(anotherTool::countOf(*db, QStringLiteral("SELECT COUNT(*) FROM main.WordMemory")), answersKept ? qint64(wordCount) : qint64(1));
    QCOMPARE(anotherTool::countOf(*db, QStringLiteral("SELECT COUNT(*) FROM main.sqlite_schema WHERE name = 'WordMemoryRowAdded'")),
             qint64(1));
    db.reset();
    QCOMPARE(Database::open(path)->schemaNote(), QString());
}

void tst_ConnectionSafety::ownSchemaStays()
{
    TestEnvironment env;
    const QString path = vocabulary(env);
    // Another tool's own table may keep its triggers: no statement of ours
    // writes it.
    anotherTool::run(path, QStringLiteral("CREATE TABLE Notes (Word INTEGER, Note TEXT); "
                                       "CREATE TABLE NotesLog (At TEXT); "
                                       "CREATE TRIGGER NotesLogged AFTER INSERT ON Notes BEGIN "
                                       "INSERT INTO NotesLog VALUES (datetime('now')); END"));
    QString before;
    {
        auto db = Database::open(path);
        QCOMPARE(db->schemaNote(), QString());
        db->ReadRows(QStringLiteral("SELECT group_concat(type || ' ' || name || ' ' || sql, '; ') FROM "
                                    "(SELECT * FROM main.sqlite_schema ORDER BY name)"),
                     [&](const RowReader &row) { before = row.text(0); });
        useAsALearner(*db);
    }
    auto db = Database::open(path);
    QCOMPARE(db->schemaNote(), QString());
    QString after;
    db->ReadRows(QStringLiteral("SELECT group_concat(type || ' ' || name || ' ' || sql, '; ') FROM "
                                "(SELECT * FROM main.sqlite_schema ORDER BY name)"),
                 [&](const RowReader &row) { after = row.text(0); });
    QCOMPARE(after, before);
    QVERIFY(after.contains(QLatin1String("NotesLogged")));
}

void tst_ConnectionSafety::endlessStatements_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("statement");
    QTest::addRow("endless recursive query") << QString() << QString::fromLatin1(endless);
    QTest::addRow("endless trigger on another tool's table")
        << QStringLiteral("CREATE TABLE Other (x); CREATE TRIGGER OtherBusy AFTER INSERT ON Other BEGIN %1; END")
               .arg(endless)
        << "INSERT INTO Other VALUES (1)";
    // Each row the endless trigger inserts fires a trigger of its own: the
    // count belongs to the statement, not to each trigger's run.
    QTest::addRow("endless trigger firing another trigger at each row")
        << "CREATE TABLE Other (x); CREATE TABLE Further (x); CREATE TABLE Last (x); "
           "CREATE TRIGGER FurtherAdded AFTER INSERT ON Further BEGIN INSERT INTO Last VALUES (new.x); END; "
           "CREATE TRIGGER OtherBusy AFTER INSERT ON Other BEGIN INSERT INTO Further "
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT i FROM n; END"
        << "INSERT INTO Other VALUES (1)";
}

void tst_ConnectionSafety::endlessStatements()
{
    QFETCH(QString, setup);
    QFETCH(QString, statement);
    TestEnvironment env;
    const QString path = env.makeDatabase(QStringLiteral("words.mdb"));
    if (!setup.isEmpty())
        anotherTool::run(path, setup);
    // A small bound, so that the test takes no time; counted in steps, it
    // stops at the same place on any machine.
    const StepBudget budget(1'000'000);
    auto db = Database::open(path);
    const QString failure = failureOf([&] {
        if (statement.startsWith(QLatin1String("WITH")))
            db->ReadRows(statement, [](const RowReader &) {});
        else
            db->Execute(statement, Db::dbFailOnError);
    });
    QVERIFY2(failure.contains(QLatin1String("took too long")), qPrintable(failure));
    QVERIFY2(failure.contains(QLatin1String("damaged")), qPrintable(failure));
    // The connection goes on: the next statement has its own bound.
    QCOMPARE(anotherTool::countOf(*db, QStringLiteral("SELECT COUNT(*) FROM Words")), qint64(0));
    db->Execute(QStringLiteral("INSERT INTO Languages (Language) VALUES ('German')"), Db::dbFailOnError);
    QCOMPARE(anotherTool::countOf(*db, QStringLiteral("SELECT COUNT(*) FROM Languages")), qint64(1));
    // The statement that was stopped changed nothing.
    if (statement.startsWith(QLatin1String("INSERT")))
        QCOMPARE(anotherTool::countOf(*db, QStringLiteral("SELECT COUNT(*) FROM Other")), qint64(0));
}

void tst_ConnectionSafety::functionsFromSqlRefused_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("message");
    // The two-argument form takes a pointer to code from the SQL text.
    QTest::addRow("fts3_tokenizer with a pointer") << "SELECT fts3_tokenizer('simple', x'4141414141414141')"
                                                   << "fts3tokenize disabled";
    QTest::addRow("writing the schema by hand") << "PRAGMA writable_schema = ON" << "";
}

void tst_ConnectionSafety::functionsFromSqlRefused()
{
    QFETCH(QString, sql);
    QFETCH(QString, message);
    TestEnvironment env;
    auto db = Database::open(env.makeDatabase(QStringLiteral("words.mdb")));
    if (sql.startsWith(QLatin1String("PRAGMA"))) {
        // Defensive mode: the pragma is a no-op, the schema stays read-only.
        db->Execute(sql, Db::dbFailOnError);
        const QString failure = failureOf([&] {
            db->Execute(QStringLiteral("UPDATE sqlite_schema SET sql = 'x' WHERE name = 'Words'"), Db::dbFailOnError);
        });
        QVERIFY2(failure.contains(QLatin1String("may not be modified")), qPrintable(failure));
        return;
    }
    const QString failure = failureOf([&] { db->ReadRows(sql, [](const RowReader &) {}); });
    QVERIFY2(failure.contains(message), qPrintable(failure));
}

VELKO_TEST_GUILESS_MAIN(tst_ConnectionSafety)
#include "tst_connectionsafety.moc"
