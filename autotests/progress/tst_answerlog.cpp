// Recorded answers: the Answers table, adding it to an older file, keeping
// answers in step with their words, replaying them into weights and reading
// the statistics.
#include "common/TestEnvironment.h"
#include "common/TestMain.h"

#include "app/Failure.h"
#include "db/Database.h"
#include "db/Statements.h"
#include "progress/AnswerLog.h"
#include "progress/Progress.h"
#include "progress/Statistics.h"
#include "quiz/basStack.h"

#include <QTest>
#include <ctime>
#include <memory>

using Grade = AnswerCheck::Grade;
// Lets replay_data() use a list of verdicts as a column, since QTest carries column values by
// metatype.
Q_DECLARE_METATYPE(QVector<Progress::Verdict>)

namespace {
// Times lie in March 2026. Minutes serve as a running number in the loops below, so a loop must
// stay under 60 turns or QTime becomes invalid.
QDateTime utc(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), Qt::UTC);
}

// The query must name its result column v. The field is read without checking for a row, so a
// plain SELECT has to be sure of a match; an aggregate such as COUNT(*) yields one row even from
// an empty table.
QVariant scalar(Database &db, const QString &sql)
{
    auto rs = db.OpenRecordset(sql, Db::dbOpenSnapshot);
    return rs->Field(QStringLiteral("v"));
}

// The Answers table's objects as SQLite stores them, by name.
QMap<QString, QString> answerObjects(Database &db)
{
    // A QMap keeps its keys sorted, so olderFileGainsTheTable() can compare keys() with a fixed
    // list whatever order the objects were created in.
    QMap<QString, QString> out;
    // SQLite's tbl_name for a trigger is the table it is attached to. The trigger that clears
    // answers acts on the deletion of words, so it is asked for by its own name as well.
    auto rs = db.OpenRecordset(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE tbl_name = 'Answers' "
                                              "OR name = 'AnswersGoWithTheirWord'"),
                               Db::dbOpenSnapshot);
    // The definitions are compared as whole texts, so spacing and an IF NOT EXISTS clause are
    // taken out first. What still differs is a difference in the table, index or trigger itself.
    for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext())
        out.insert(rs->Field(QStringLiteral("name")).toString(),
                   rs->Field(QStringLiteral("sql")).toString().remove(QStringLiteral("IF NOT EXISTS ")).simplified());
    return out;
}

// A file as the program made them before answers were recorded.
std::shared_ptr<Database> olderDatabase(const TestEnvironment &env)
{
    std::shared_ptr<Database> db = Database::open(env.makeDatabase(QStringLiteral("old.mdb")));
    // The trigger needs its own DROP: dropping a table takes along the triggers attached to that
    // table, not those on other tables that merely mention it.
    db->Execute(QStringLiteral("DROP TRIGGER AnswersGoWithTheirWord"));
    db->Execute(QStringLiteral("DROP TABLE Answers"));
    return db;
}

// Two categories of two words each in one language, in a fresh file. Members are built in the
// order declared, so env must stay before db, and db before the numbers that the add functions
// return; on the way out the database goes before the environment that made its file.
struct Fixture
{
    TestEnvironment env;
    std::shared_ptr<Database> db{Database::open(env.makeDatabase())};
    qint32 german = addLanguage(*db, QStringLiteral("German"));
    qint32 animals = addCategory(*db, QStringLiteral("Animals"), german);
    qint32 house = addCategory(*db, QStringLiteral("House"), german);
    // Has to stay the first word added: keptAnswersStayWithTheirFile() counts on the first word of
    // another file getting the same number.
    qint32 dog = addWord(*db, animals, QStringLiteral("dog"), QStringLiteral("der"), QStringLiteral("Hund"));
    qint32 cat = addWord(*db, animals, QStringLiteral("cat"), QStringLiteral("die"), QStringLiteral("Katze"));
    qint32 door = addWord(*db, house, QStringLiteral("door"), QStringLiteral("die"), QStringLiteral("Tür"));
    qint32 roof = addWord(*db, house, QStringLiteral("roof"), QStringLiteral("das"), QStringLiteral("Dach"));

    // Writes answers straight away: (word, time, grade[, hint]).
    void answer(qint64 word, const QDateTime &at, Grade grade, bool hint = false, int direction = 0)
    {
        // A new log for each call, flushed at once, so rows are inserted in the order of the calls
        // whatever time they carry. Tests use this to write a later answer before an earlier one.
        AnswerLog log;
        log.attach(db);
        log.record({word, at, direction, grade, hint});
        log.flush();
    }
    // Counts rows in the file. A verdict that a log still keeps does not show here until it is
    // flushed.
    int answersOf(qint64 word)
    {
        return scalar(*db, QStringLiteral("SELECT COUNT(*) AS v FROM Answers WHERE Word = %1").arg(word)).toInt();
    }
};
} // namespace

// A test that needs a database makes its own, so no test sees another's rows and they can run
// singly. QTest runs a slot once for each row of the slot of the same name ending in _data, and
// initTestCase() once before them all.
class tst_answerlog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void verdictsAreWrittenOnFlush();
    void markCorrect_data();
    void markCorrect();
    void withdraw_data();
    void withdraw();
    void storedGradesReplay_data();
    void storedGradesReplay();
    void failedFlushWritesNothing();
    void lockThatPassesLosesNothing();
    void anotherProgramMeanwhile_data();
    void anotherProgramMeanwhile();
    void flushWaitsForAnotherCommandsTransaction();
    void keptAnswersStayWithTheirFile_data();
    void keptAnswersStayWithTheirFile();
    void olderFileGainsTheTable();
    void answersGoWithTheirWord_data();
    void answersGoWithTheirWord();
    void replay_data();
    void replay();
    void weightsFollowTimeNotInsertOrder();
    void resumeQueuesLightestFirst();
    void statisticsCounts();
    void knownAndShaky_data();
    void knownAndShaky();
    void statisticsDaysAndHardest();
    void statisticsWithoutTable();
};

void tst_answerlog::initTestCase()
{
    // Days are local days: pin the zone so the day boundaries are known.
    qputenv("TZ", "UTC");
    // qputenv() changes the environment; tzset() makes the C library read the zone from it again.
    tzset();
}

void tst_answerlog::verdictsAreWrittenOnFlush()
{
    Fixture f;
    AnswerLog log;
    log.attach(f.db);
    // Direction, grade and hint are all non-zero here, so a column left at zero or swapped with
    // another would show in the checks below.
    log.record({f.dog, utc(2, 9, 30).addMSecs(125), 1, Grade::WrongArticle, true});
    QCOMPARE(log.pending(), 1);
    QCOMPARE(f.answersOf(f.dog), 0); // kept, not yet written

    log.flush();
    QCOMPARE(log.pending(), 0);
    auto rs = f.db->OpenRecordset(QStringLiteral("SELECT * FROM Answers"), Db::dbOpenSnapshot);
    QCOMPARE(rs->RecordCount(), 1);
    QCOMPARE(rs->Field(QStringLiteral("Word")).toLongLong(), f.dog);
    // Times are stored as UTC text with milliseconds. With the fields running from year to
    // millisecond at a fixed width, sorting the text sorts the answers by time.
    QCOMPARE(rs->Field(QStringLiteral("AskedAt")).toString(), QStringLiteral("2026-03-02T09:30:00.125Z"));
    QCOMPARE(rs->Field(QStringLiteral("Direction")).toInt(), 1);
    // The grades go into the file as numbers: Correct is 0, WrongCase 1, WrongArticle 2, Wrong 3
    // and Almost 4. Renumbering the enum would change the meaning of answers already stored, and
    // the tests here spell the numbers out.
    QCOMPARE(rs->Field(QStringLiteral("Grade")).toInt(), 2);
    QCOMPARE(rs->Field(QStringLiteral("Hint")).toInt(), 1);
}

void tst_answerlog::markCorrect_data()
{
    QTest::addColumn<bool>("flushFirst");
    QTest::addRow("still kept") << false;
    QTest::addRow("already written") << true;
}

void tst_answerlog::markCorrect()
{
    QFETCH(bool, flushFirst);
    Fixture f;
    AnswerLog log;
    log.attach(f.db);
    // record() returns a number for the verdict, and that number still finds it after the flush.
    // One row of the data corrects a verdict in memory, the other a row in the table, and both
    // must end with the same two grades.
    const qint64 first = log.record({f.dog, utc(2, 9), 0, Grade::Wrong, false});
    const qint64 second = log.record({f.cat, utc(2, 9, 1), 0, Grade::WrongCase, false});
    QCOMPARE(log.lastRecorded(), second);
    if (flushFirst)
        log.flush();

    QVERIFY(log.markCorrect(second));
    // Writes the corrected verdict in the row where nothing was flushed before; the checks that
    // follow are then the same for both rows.
    log.flush();
    QCOMPARE(scalar(*f.db, QStringLiteral("SELECT Grade AS v FROM Answers WHERE Word = %1").arg(f.cat)).toInt(), 0);
    // The neighbour keeps its 3, which shows that the correction reached one answer and not the
    // whole batch.
    QCOMPARE(scalar(*f.db, QStringLiteral("SELECT Grade AS v FROM Answers WHERE Word = %1").arg(f.dog)).toInt(), 3);
    QVERIFY(first != second);
    QVERIFY(!log.markCorrect(second + 1));
}

void tst_answerlog::withdraw_data()
{
    QTest::addColumn<int>("answers");
    QTest::addColumn<int>("withdrawn"); // 1-based, in the order recorded
    QTest::addColumn<bool>("flushFirst");
    QTest::addColumn<bool>("newTestBetween");
    QTest::addColumn<bool>("found");
    QTest::addRow("still kept") << 3 << 3 << false << false << true;
    QTest::addRow("already written") << 3 << 3 << true << false << true;
    // The number must still lead to its row after 39 later answers, so the log has to remember
    // more than the latest one.
    QTest::addRow("the first of many written") << 40 << 1 << true << false << true;
    QTest::addRow("kept, after a new test began") << 3 << 2 << false << true << true;
    // newTest() is what makes the difference: with it, a written answer can no longer be taken
    // back, while the row above shows that a verdict still kept can.
    QTest::addRow("written in an earlier test") << 3 << 2 << true << true << false;
    QTest::addRow("a number never given") << 3 << 4 << true << false << false;
}

// Taking an answer back leaves the table with only what was finally counted.
void tst_answerlog::withdraw()
{
    QFETCH(int, answers);
    QFETCH(int, withdrawn);
    QFETCH(bool, flushFirst);
    QFETCH(bool, newTestBetween);
    QFETCH(bool, found);
    Fixture f;
    AnswerLog log;
    log.attach(f.db);
    QList<qint64> numbers;
    // The answer to be taken back is the cat's and the rest are the dog's, so the two counts tell
    // whether the right row went. When withdrawn is beyond answers, all of them are the dog's.
    for (int i = 0; i < answers; ++i)
        numbers << log.record({i == withdrawn - 1 ? f.cat : f.dog, utc(2, 9, i), 0, Grade::Wrong, false});
    if (flushFirst)
        log.flush();
    if (newTestBetween)
        log.newTest();

    // One past the last number given stands for a number the log does not know.
    const qint64 number = withdrawn <= answers ? numbers.at(withdrawn - 1) : numbers.constLast() + 1;
    QCOMPARE(log.withdraw(number), found);
    log.flush();
    // The condition reads as (found || withdrawn > answers) ? 0 : 1. The cat keeps a row just in
    // the case "written in an earlier test", where the answer exists but can't be taken back.
    QCOMPARE(f.answersOf(f.cat), found || withdrawn > answers ? 0 : 1);
    // Normally one of the answers was the cat's: 40 answers leave 39 for the dog. In the row with
    // 3 answers and number 4 there is no cat, so it is 3 - 1 + 1 = 3.
    QCOMPARE(f.answersOf(f.dog), answers - 1 + (withdrawn > answers ? 1 : 0));
    // Once is enough: the number is gone.
    QVERIFY(!log.withdraw(number));
}

void tst_answerlog::storedGradesReplay_data()
{
    QTest::addColumn<QVariantList>("grades");
    QTest::addColumn<float>("weight");
    QTest::addRow("almost keeps the weight") << QVariantList{3, 4} << 0.5f;
    // Wrong gives 0.5, almost leaves it there, and right makes it 0.5 * 1.5 = 0.75.
    QTest::addRow("almost, then right") << QVariantList{3, 4, 0} << 0.75f;
    // Step by step: 0 stays at the cap of 1, 1 gives 0.75, 2 gives 0.5625, 3 gives 0.28125, and 4
    // changes nothing.
    QTest::addRow("every grade") << QVariantList{0, 1, 2, 3, 4} << 0.28125f;
    // Values this program never writes: another tool's, a later version's.
    QTest::addRow("an unknown number counts as wrong") << QVariantList{5} << 0.5f;
    QTest::addRow("a negative number counts as wrong") << QVariantList{-1} << 0.5f;
    QTest::addRow("a huge number counts as wrong") << QVariantList{2147483647} << 0.5f;
    // This row and the two after it would pass for right answers if the stored value were simply
    // turned into an int, since NULL, a word and 0.25 all become 0, the number of Correct. The
    // expected 0.5 demands that the reader look at the value's type first.
    QTest::addRow("NULL counts as wrong") << QVariantList{QVariant()} << 0.5f;
    QTest::addRow("a text counts as wrong") << QVariantList{QStringLiteral("right")} << 0.5f;
    QTest::addRow("a fraction counts as wrong") << QVariantList{0.25} << 0.5f;
}

void tst_answerlog::storedGradesReplay()
{
    QFETCH(QVariantList, grades);
    QFETCH(float, weight);
    Fixture f;
    AnswerSchema::ensure(*f.db);
    // Inserted by SQL because a Grade handed to the log could not be NULL, a text or a fraction.
    // timeText() gives the times the log's own form, and one minute per row makes the replay
    // follow the order of the list.
    for (int i = 0; i < grades.size(); ++i)
        f.db->Execute(QStringLiteral("INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) VALUES (?, ?, 0, ?, 0)"),
                      Db::dbFailOnError, {f.dog, AnswerLog::timeText(utc(2, 9, i)), grades.at(i)});
    QCOMPARE(Progress::weightsOfCategories(*f.db, {f.animals}).value(f.dog), weight);
}

void tst_answerlog::failedFlushWritesNothing()
{
    Fixture f;
    // The dog's answer is recorded first, so its row is already in when the cat's is refused.
    // RAISE(ABORT) undoes just the statement that failed; that the dog's row is gone too, as
    // checked below, needs a rollback of the whole flush.
    f.db->Execute(QStringLiteral("CREATE TRIGGER refuseCats BEFORE INSERT ON Answers WHEN new.Word = %1 "
                                 "BEGIN SELECT RAISE(ABORT, 'no cats'); END")
                      .arg(f.cat));
    AnswerLog log;
    log.attach(f.db);
    log.record({f.dog, utc(2, 9), 0, Grade::Correct, false});
    log.record({f.cat, utc(2, 9, 1), 0, Grade::Correct, false});
    try {
        log.flush();
        // Reached when flush() returns instead of throwing. A refusal by the database is a Failure
        // with SQLite's text, unlike a lock held by someone else, for which flush() returns false.
        QFAIL("the flush went through");
    } catch (const Failure &failure) {
        QCOMPARE(failure.message(), QStringLiteral("no cats"));
    }
    QCOMPARE(f.answersOf(f.dog), 0); // one transaction: all or nothing
    QCOMPARE(log.pending(), 0);      // and not tried again with every later answer

    // The log stays usable after the failure: a new verdict is written alone, without the two that
    // were given up.
    log.record({f.dog, utc(2, 9, 2), 0, Grade::Correct, false});
    log.flush();
    QCOMPARE(f.answersOf(f.dog), 1);
}

// Another program holding the file past the wait is not a broken file: the
// verdicts stay, open to correction and take-back, and go in at the next
// flush once it lets go.
void tst_answerlog::lockThatPassesLosesNothing()
{
    Fixture f;
    AnswerLog log;
    log.attach(f.db);
    const qint64 first = log.record({f.dog, utc(2, 9), 0, Grade::Wrong, false});
    log.record({f.cat, utc(2, 9, 1), 0, Grade::Wrong, false});
    const qint64 third = log.record({f.door, utc(2, 9, 2), 0, Grade::Wrong, false});
    // A second connection to the same file plays the other program. BEGIN IMMEDIATE takes SQLite's
    // write lock at once, without having to change anything.
    std::unique_ptr<Database> other = Database::open(f.db->fileName());
    other->Execute(QStringLiteral("BEGIN IMMEDIATE"));
    f.db->waitForLocks(false); // the connection's wait, cut short
    QVERIFY(!log.flush());
    QCOMPARE(log.pending(), 3);
    // Both work on verdicts still in memory, so they succeed although the file can't be written at
    // this moment.
    QVERIFY(log.markCorrect(first));
    QVERIFY(log.withdraw(third));
    log.record({f.roof, utc(2, 9, 3), 0, Grade::WrongCase, false});
    // A second refusal must not lose anything either, including the verdict added since the first.
    QVERIFY(!log.flush());
    other->Execute(QStringLiteral("COMMIT"));
    // Back to normal waiting before the flush that is meant to succeed.
    f.db->waitForLocks(true);

    QVERIFY(log.flush());
    QCOMPARE(log.pending(), 0);
    // What remains of four verdicts: the dog corrected from 3 to 0, the cat still 3, the roof 1
    // for the wrong case. The door was withdrawn before it ever reached the file.
    QCOMPARE(scalar(*f.db, QStringLiteral("SELECT group_concat(Word || ' ' || Grade, ',') AS v FROM Answers ORDER BY ID"))
                 .toString(),
             QStringLiteral("%1 0,%2 3,%3 1").arg(f.dog).arg(f.cat).arg(f.roof));
}

void tst_answerlog::anotherProgramMeanwhile_data()
{
    // The log gives two wrong answers for the dog; in between, another
    // program works on a table it made without AUTOINCREMENT (so a deleted
    // row's ID is handed out again).
    QTest::addColumn<bool>("flushFirst");
    QTest::addColumn<QStringList>("other"); // its statements; %1 the dog, %2 the cat
    QTest::addColumn<QString>("then");      // "withdraw" or "markCorrect" the second answer, or "nothing"
    QTest::addColumn<QString>("left");      // the answers then: word grade, by ID
    // The log's answers get the IDs 1 and 2. Deleting row 2 frees its ID, and the cat's answer is
    // given 2 again. A log that went by ID alone would then delete or correct the cat's answer;
    // the rows using this list expect it untouched, with grade 3.
    const QStringList takesTheId{"DELETE FROM Answers WHERE ID = (SELECT MAX(ID) FROM Answers)",
                                 "INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) "
                                 "VALUES (%2, '2026-03-02T09:05:00.000Z', 0, 3, 0)"};
    QTest::addRow("take-back after another answer took the row's ID") << true << takesTheId << "withdraw" << "dog 3,cat 3";
    QTest::addRow("I was right after another answer took the row's ID") << true << takesTheId << "markCorrect"
                                                                        << "dog 3,cat 3";
    QTest::addRow("take-back of a row another program deleted")
        << true << QStringList{"DELETE FROM Answers WHERE ID = (SELECT MAX(ID) FROM Answers)"} << "withdraw" << "dog 3";
    // Here the answers are still in memory when their word goes, so deleting rows along with the
    // word can't catch them. The flush itself has to leave them out, and still report success.
    QTest::addRow("the word deleted before the answers are written")
        << false << QStringList{"DELETE FROM Words WHERE ID = %1"} << "nothing" << "";
    QTest::addRow("the word deleted, then the answer taken back")
        << false << QStringList{"DELETE FROM Words WHERE ID = %1"} << "withdraw" << "";
}

void tst_answerlog::anotherProgramMeanwhile()
{
    QFETCH(bool, flushFirst);
    QFETCH(QStringList, other);
    QFETCH(QString, then);
    QFETCH(QString, left);
    Fixture f;
    // Replaces the program's table by one that has the same columns but no AUTOINCREMENT. This
    // comes before attach(), so the log meets the foreign table from the start.
    f.db->Execute(QStringLiteral("DROP TABLE Answers"));
    f.db->Execute(QStringLiteral("CREATE TABLE Answers (ID INTEGER PRIMARY KEY, Word INTEGER, AskedAt TEXT, "
                                 "Direction INTEGER, Grade INTEGER, Hint INTEGER)"));
    AnswerLog log;
    log.attach(f.db);
    log.record({f.dog, utc(2, 9), 0, Grade::Wrong, false});
    const qint64 second = log.record({f.dog, utc(2, 9, 1), 0, Grade::Wrong, false});
    if (flushFirst)
        QVERIFY(log.flush());
    {
        // The block closes the tool's connection before the log carries on, so no lock of its own
        // can be left to disturb the next flush.
        std::unique_ptr<Database> tool = Database::open(f.db->fileName());
        for (const QString &statement : other)
            tool->Execute(QString(statement)
                              .replace(QLatin1String("%1"), QString::number(f.dog))
                              .replace(QLatin1String("%2"), QString::number(f.cat)),
                          Db::dbFailOnError);
    }
    // The results of the two calls are not checked here; what counts is the table after the flush.
    if (then == QLatin1String("withdraw"))
        log.withdraw(second);
    else if (then == QLatin1String("markCorrect"))
        log.markCorrect(second);
    QVERIFY(log.flush());
    QStringList answers;
    f.db->ReadRows(QStringLiteral("SELECT Word, Grade FROM Answers ORDER BY ID"), [&](const RowReader &row) {
        answers << QStringLiteral("%1 %2").arg(row.integer(0) == f.dog ? "dog" : "cat").arg(row.integer(1));
    });
    QCOMPARE(answers.join(QLatin1Char(',')), left);
    // Nothing of a deleted word is left to count: no summary row, no new word of the day.
    const Statistics s = Statistics::read(*f.db, {}, utc(2, 12));
    // Four words, or three once the dog is deleted.
    QCOMPARE(s.words, left.isEmpty() ? 3 : 4);
    // With the dog deleted, the cat, door and roof remain and none was asked: 3. With answers for
    // dog and cat, door and roof are left: 2. With the dog's alone, it is 3 again.
    QCOMPARE(s.neverAsked, left.isEmpty() ? 3 : left.contains(QLatin1String("cat")) ? 2 : 3);
    QCOMPARE(scalar(*f.db, QStringLiteral("SELECT COUNT(*) AS v FROM WordMemory WHERE Word NOT IN (SELECT ID FROM Words)"))
                 .toInt(),
             0);
}

// The window's import shows its progress inside its write transaction, and
// the recorder's timer can fire there: the verdicts wait, none is lost, and
// the import's transaction is left as it was.
void tst_answerlog::flushWaitsForAnotherCommandsTransaction()
{
    Fixture f;
    AnswerLog log;
    log.attach(f.db);
    log.record({f.dog, utc(2, 9), 0, Grade::Wrong, false});
    // Opened on the log's own connection, not on a second one as in lockThatPassesLosesNothing().
    // SQLite allows no BEGIN inside a transaction, and a COMMIT or ROLLBACK by the flush would end
    // the import's transaction halfway.
    f.db->Execute(QStringLiteral("BEGIN IMMEDIATE"));
    f.db->Execute(QStringLiteral("UPDATE Words SET WordForeign = 'Hund' WHERE ID = ?"), 0, {f.dog});
    QVERIFY(!log.flush());
    QCOMPARE(log.pending(), 1);
    // Still open, so the flush has neither committed nor rolled back the UPDATE before it.
    QVERIFY(f.db->inTransaction());
    f.db->Execute(QStringLiteral("COMMIT"));

    QVERIFY(log.flush());
    QCOMPARE(log.pending(), 0);
    QCOMPARE(f.answersOf(f.dog), 1);
}

void tst_answerlog::keptAnswersStayWithTheirFile_data()
{
    QTest::addColumn<bool>("firstStillOpen");
    QTest::addColumn<bool>("inFirst");
    // A closed file can take nothing; its answers must not go to the next
    // file either, where the same word numbers are other words.
    QTest::addRow("first file open") << true << true;
    // The verdict is lost in this case, and that is the rule: better lost than counted for a
    // different word.
    QTest::addRow("first file closed") << false << false;
}

void tst_answerlog::keptAnswersStayWithTheirFile()
{
    QFETCH(bool, firstStillOpen);
    QFETCH(bool, inFirst);
    Fixture f;
    std::shared_ptr<Database> second = Database::open(f.env.makeDatabase(QStringLiteral("second.mdb")));
    const qint32 birds = addCategory(*second, QStringLiteral("Birds"), addLanguage(*second, QStringLiteral("German")));
    const qint32 owl = addWord(*second, birds, QStringLiteral("owl"), QStringLiteral("die"), QStringLiteral("Eule"));
    // Without equal numbers the test would prove little, because an answer landing in the wrong
    // file would then be easy to tell apart or have no word at all.
    QCOMPARE(owl, f.dog); // the same number, another word

    AnswerLog log;
    log.attach(f.db);
    log.record({f.dog, utc(2, 9), 0, Grade::Wrong, false});
    if (!firstStillOpen)
        f.db->Close();
    // Changing files settles the kept verdicts: they are written to the first file if it is still
    // open and dropped if it is closed. Either way none is pending for the second.
    log.attach(second);
    QCOMPARE(log.pending(), 0);
    log.record({owl, utc(2, 9, 1), 0, Grade::Correct, false});
    log.flush();

    // Each file's answers: "word grade".
    const QString answers = QStringLiteral("SELECT group_concat(Word || ' ' || Grade, ',') AS v FROM Answers");
    QCOMPARE(scalar(*second, answers).toString(), QStringLiteral("%1 0").arg(owl));
    // Opened anew by name, as f.db may be closed. With no answers group_concat() gives NULL, which
    // toString() turns into an empty string, hence the QString() expected for the closed file.
    std::shared_ptr<Database> first = Database::open(f.db->fileName());
    QCOMPARE(scalar(*first, answers).toString(), inFirst ? QStringLiteral("%1 3").arg(f.dog) : QString());
}

void tst_answerlog::olderFileGainsTheTable()
{
    TestEnvironment env;
    std::shared_ptr<Database> old = olderDatabase(env);
    const qint32 language = addLanguage(*old, QStringLiteral("French"));
    const qint32 category = addCategory(*old, QStringLiteral("Food"), language);
    QList<qint32> words;
    // Words that were there before the table is added; the checks below make sure that adding it
    // leaves their number and order alone.
    for (int i = 0; i < 5; ++i)
        words << addWord(*old, category, QStringLiteral("w%1").arg(i), QStringLiteral("le"), QStringLiteral("m%1").arg(i));
    QVERIFY(!AnswerSchema::exists(*old));

    AnswerLog log;
    log.attach(old);
    log.record({words.at(2), utc(2, 9), 0, Grade::Wrong, false});
    log.flush();

    QVERIFY(AnswerSchema::exists(*old));
    QCOMPARE(scalar(*old, QStringLiteral("SELECT COUNT(*) AS v FROM Words")).toInt(), 5);
    QCOMPARE(scalar(*old, QStringLiteral("SELECT group_concat(WordEnglish, ',') AS v FROM Words")).toString(),
             QStringLiteral("w0,w1,w2,w3,w4"));
    QCOMPARE(scalar(*old, QStringLiteral("SELECT COUNT(*) AS v FROM Answers")).toInt(), 1);

    // The same table, indexes and trigger as a file made from the template,
    // so other tools and later versions see one shape.
    std::shared_ptr<Database> fresh = Database::open(env.makeDatabase(QStringLiteral("fresh.mdb")));
    const QMap<QString, QString> added = answerObjects(*old);
    // Checked by name first, because two empty maps would also be equal in the comparison that
    // follows.
    QCOMPARE(added.keys(), QStringList({"Answers", "AnswersByTime", "AnswersByWord", "AnswersGoWithTheirWord"}));
    QCOMPARE(added, answerObjects(*fresh));

    // A second time changes nothing.
    AnswerSchema::ensure(*old);
    QCOMPARE(answerObjects(*old), added);
}

void tst_answerlog::answersGoWithTheirWord_data()
{
    QTest::addColumn<bool>("olderFile");
    QTest::addColumn<QString>("how");
    // Each way of deleting is tried on both kinds of file, as the trigger comes from the template
    // in one and is added by the program in the other.
    for (const bool older : {false, true}) {
        const char *file = older ? "older file" : "template";
        QTest::addRow("%s, word deleted", file) << older << "word";
        QTest::addRow("%s, category deleted", file) << older << "category";
    }
}

void tst_answerlog::answersGoWithTheirWord()
{
    QFETCH(bool, olderFile);
    QFETCH(QString, how);
    TestEnvironment env;
    std::shared_ptr<Database> db =
        olderFile ? olderDatabase(env) : std::shared_ptr<Database>(Database::open(env.makeDatabase()));
    const qint32 language = addLanguage(*db, QStringLiteral("German"));
    const qint32 gone = addCategory(*db, QStringLiteral("Gone"), language);
    const qint32 kept = addCategory(*db, QStringLiteral("Kept"), language);
    const qint32 a = addWord(*db, gone, QStringLiteral("a"), QString(), QStringLiteral("A"));
    const qint32 b = addWord(*db, gone, QStringLiteral("b"), QString(), QStringLiteral("B"));
    const qint32 c = addWord(*db, kept, QStringLiteral("c"), QString(), QStringLiteral("C"));
    AnswerLog log;
    log.attach(db);
    // All five answers carry the same time, so the checks sort by ID, which follows the order
    // recorded here.
    for (const qint32 word : {a, b, c, a, c})
        log.record({word, utc(2, 9), 0, Grade::Wrong, false});
    log.flush();

    if (how == QLatin1String("word")) {
        // Plain SQL, with no call to the log: the file itself has to drop both of a's answers,
        // leaving b, c, c.
        db->Execute(QStringLiteral("DELETE FROM Words WHERE ID = ?"), Db::dbFailOnError, {a});
        QCOMPARE(scalar(*db, QStringLiteral("SELECT group_concat(Word, ',') AS v FROM Answers ORDER BY ID")).toString(),
                 QStringLiteral("%1,%2,%3").arg(b).arg(c).arg(c));
    } else {
        // The words go before their category. Taking a and b out removes three of the five
        // answers, and the two of c, in the other category, stay.
        db->Execute(Statements::deleteWordsOfCategory(QString::number(gone)), Db::dbFailOnError);
        db->Execute(Statements::deleteCategory(QString::number(gone)), Db::dbFailOnError);
        QCOMPARE(scalar(*db, QStringLiteral("SELECT group_concat(Word, ',') AS v FROM Answers ORDER BY ID")).toString(),
                 QStringLiteral("%1,%2").arg(c).arg(c));
    }
}

void tst_answerlog::replay_data()
{
    QTest::addColumn<QVector<Progress::Verdict>>("verdicts");
    QTest::addColumn<float>("weight");
    // The factors behind the rows: right without a hint 1.5, wrong or right after a hint 0.5,
    // wrong case or wrong article 0.75, almost 1.
    const Progress::Verdict right{Grade::Correct, false}, hinted{Grade::Correct, true}, wrong{Grade::Wrong, false},
        wrongCase{Grade::WrongCase, false}, article{Grade::WrongArticle, false};
    // Worked by hand: start at 1, multiply, never above 1.
    QTest::addRow("never asked") << QVector<Progress::Verdict>{} << 1.0f;
    QTest::addRow("right stays at 1") << QList{right, right} << 1.0f;
    QTest::addRow("wrong halves") << QList{wrong} << 0.5f;
    QTest::addRow("wrong twice") << QList{wrong, wrong} << 0.25f;
    QTest::addRow("wrong then right") << QList{wrong, right} << 0.75f;
    // Shows that the cap is applied after each answer, not once at the end: 1 * 1.5 is cut back to
    // 1 and then halved to 0.5. Capping at the end would give 0.75.
    QTest::addRow("right then wrong") << QList{right, wrong} << 0.5f;
    // 0.5 becomes 0.75, then 1.125, which is cut back to 1.
    QTest::addRow("wrong, right, right caps at 1") << QList{wrong, right, right} << 1.0f;
    QTest::addRow("right after a hint halves") << QList{hinted} << 0.5f;
    QTest::addRow("case and article") << QList{wrongCase, article} << 0.5625f;
    // Halved five times: 1 / 32. A lower limit added to the weights would break this row.
    QTest::addRow("five wrong, no floor") << QList{wrong, wrong, wrong, wrong, wrong} << 0.03125f;
    QTest::addRow("wrong twice then right") << QList{wrong, wrong, right} << 0.375f;
    QTest::addRow("almost keeps the weight") << QList{wrong, Progress::Verdict{Grade::Almost, false}} << 0.5f;
}

void tst_answerlog::replay()
{
    QFETCH(QVector<Progress::Verdict>, verdicts);
    QFETCH(float, weight);
    QCOMPARE(Progress::replay(verdicts), weight);
}

void tst_answerlog::weightsFollowTimeNotInsertOrder()
{
    Fixture f;
    // Written in this order, asked in the other: right (9:00) then wrong (9:05)
    // leaves 0.5; wrong then right would leave 0.75.
    f.answer(f.dog, utc(2, 9, 5), Grade::Wrong);
    f.answer(f.dog, utc(2, 9, 0), Grade::Correct);
    f.answer(f.cat, utc(2, 9, 0), Grade::Wrong);
    // Right, but after a hint, so it halves again: 0.5 * 0.5 = 0.25 rather than 0.75.
    f.answer(f.cat, utc(2, 9, 1), Grade::Correct, true);
    f.answer(f.door, utc(2, 9, 0), Grade::WrongCase);

    const QHash<qint64, float> animals = Progress::weightsOfCategories(*f.db, {f.animals});
    // The door has an answer too, but its category was not asked for, so it must not appear.
    QCOMPARE(animals.size(), 2);
    QCOMPARE(animals.value(f.dog), 0.5f);
    QCOMPARE(animals.value(f.cat), 0.25f);
    QCOMPARE(Progress::weightsOfCategories(*f.db, {f.animals, f.house}).value(f.door), 0.75f);
}

void tst_answerlog::resumeQueuesLightestFirst()
{
    // No database is needed: resume() takes the weights as a plain map and works on the stack
    // alone.
    basStack::Module stack;
    const QList<std::pair<qint64, QString>> words{{10, "a"}, {11, "b"}, {12, "c"}, {13, "d"}};
    QVector<basStack::TestWord> testWords;
    for (const auto &[id, english] : words) {
        basStack::TestWord word;
        word.ID = id;
        word.WordEnglish = english;
        testWords.append(word);
    }
    stack.setWords(testWords);
    // These are positions in testWords, not word IDs: 2 is c, 0 is a, 3 is d, 1 is b.
    for (const qint32 index : {2, 0, 3, 1}) // the load's random order
        stack.PushWord(index, 1.0f);

    // The weights are keyed by word ID, so resume() must match 11 to b and 13 to d before it can
    // reorder positions. The two words missing from the map keep their weight of 1.
    Progress::resume(stack, {{11, 0.25f}, {13, 0.5f}});

    QStringList order;
    for (const qint32 index : stack.stackEntries())
        order << stack.testWords().at(index).WordEnglish + ' ' + basStack::weightText(stack.testWords().at(index).Weight);
    // Unanswered words keep the load's order among themselves.
    QCOMPARE(order, QStringList({"b  .25", "d  .5", "c  1", "a  1"}));
    // Reordering must not queue a word twice or drop one.
    QCOMPARE(stack.stackCount(), 4);
}

void tst_answerlog::statisticsCounts()
{
    Fixture f;
    // dog: last three right (known); cat: last wrong (shaky); door: right
    // but only twice (neither); roof: never asked.
    for (int i = 0; i < 3; ++i)
        f.answer(f.dog, utc(2, 9, i), Grade::Correct);
    // Written last but asked a day earlier. If the statistics went by insertion order, the dog's
    // latest answer would be wrong and it would count as shaky instead of known.
    f.answer(f.dog, utc(1, 9), Grade::Wrong); // older: not among the last three
    f.answer(f.cat, utc(2, 9, 0), Grade::Correct);
    f.answer(f.cat, utc(2, 9, 1), Grade::WrongArticle);
    f.answer(f.door, utc(2, 9, 0), Grade::Correct);
    f.answer(f.door, utc(2, 9, 1), Grade::Correct);

    struct Row
    {
        QVector<qint64> categories;
        int words, never, shaky, known;
    };
    // No categories means all words. The two single categories add up to the first row: 2 + 2
    // words, 0 + 1 never asked, 1 + 0 shaky, 1 + 0 known.
    const QList<Row> rows{{{}, 4, 1, 1, 1}, {{f.animals}, 2, 0, 1, 1}, {{f.house}, 2, 1, 0, 0}};
    for (const Row &row : rows) {
        const Statistics s = Statistics::read(*f.db, row.categories, utc(2, 12));
        QCOMPARE(s.words, row.words);
        QCOMPARE(s.neverAsked, row.never);
        QCOMPARE(s.shaky, row.shaky);
        QCOMPARE(s.known, row.known);
    }
}

void tst_answerlog::knownAndShaky_data()
{
    // One word's answers, oldest first: r right, w wrong, c wrong case.
    QTest::addColumn<QString>("answers");
    QTest::addColumn<QString>("counted");
    QTest::addRow("never asked") << "" << "never";
    QTest::addRow("right once") << "r" << "neither";
    QTest::addRow("right three times") << "rrr" << "known";
    // Together with the next row this fixes "known" to the last three answers: a fourth right one
    // adds nothing, and a wrong one before them does no harm.
    QTest::addRow("right four times") << "rrrr" << "known";
    QTest::addRow("right three times after a wrong one") << "wrrr" << "known";
    // The latest answer decides "shaky". Here it is right, so the word is not shaky, but the wrong
    // one two places back keeps it from being known.
    QTest::addRow("a wrong one among the last three") << "rwrr" << "neither";
    QTest::addRow("right three times, then wrong") << "rrrw" << "shaky";
    // Any grade but right in last place is enough for "shaky"; a wrong case weighs as much here as
    // a wrong word.
    QTest::addRow("right three times, then wrong case") << "rrrc" << "shaky";
}

void tst_answerlog::knownAndShaky()
{
    QFETCH(QString, answers);
    QFETCH(QString, counted);
    Fixture f;
    for (int i = 0; i < answers.size(); ++i) {
        const QChar a = answers.at(i);
        // One minute per letter, so the string reads in the order of asking. Letters other than r
        // and c count as wrong.
        f.answer(f.dog, utc(2, 9, i), a == 'r' ? Grade::Correct : a == 'c' ? Grade::WrongCase : Grade::Wrong);
    }
    const Statistics s = Statistics::read(*f.db, {f.animals}, utc(2, 12));
    QCOMPARE(s.words, 2);
    // Two when the dog has no answers either, otherwise just the cat.
    QCOMPARE(s.neverAsked, counted == QLatin1String("never") ? 2 : 1); // the cat is never asked
    QCOMPARE(s.shaky, counted == QLatin1String("shaky") ? 1 : 0);
    QCOMPARE(s.known, counted == QLatin1String("known") ? 1 : 0);
}

void tst_answerlog::statisticsDaysAndHardest()
{
    Fixture f;
    // The window ends with the day of this time and includes it: 30 days back from 30 March starts
    // on 1 March, so an entry's place in perDay is the day of the month less one.
    const QDateTime now = utc(30, 12);
    f.answer(f.dog, utc(30, 8), Grade::Correct);
    f.answer(f.dog, utc(30, 9), Grade::Wrong);
    f.answer(f.dog, utc(30, 10), Grade::Wrong);
    f.answer(f.cat, utc(29, 9), Grade::WrongCase);
    f.answer(f.cat, utc(29, 9, 5), Grade::Correct);
    f.answer(f.door, utc(1, 9), Grade::Wrong);    // the first of the 30 days
    f.answer(f.roof, QDateTime(QDate(2026, 2, 28), QTime(23, 59), Qt::UTC), Grade::Wrong); // the day before

    const Statistics s = Statistics::read(*f.db, {}, now);
    QCOMPARE(s.firstDay, QDate(2026, 3, 1));
    QCOMPARE(s.perDay.size(), Statistics::dayCount);
    // The inner index is the stored grade number: one right answer at 0 and two wrong at 3.
    QCOMPARE(s.perDay.at(29), (std::array<int, Statistics::gradeCount>{1, 0, 0, 2}));
    QCOMPARE(s.perDay.at(28), (std::array<int, Statistics::gradeCount>{1, 1, 0, 0}));
    QCOMPARE(s.perDay.at(0), (std::array<int, Statistics::gradeCount>{0, 0, 0, 1}));
    // 3 on the 30th, 2 on the 29th and 1 on the 1st. The roof's answer, one minute before the
    // window opens, is not among them.
    QCOMPARE(s.answersInDays(), 6);

    // Most wrong answers first; ties by the older word; words never wrong left out.
    QCOMPARE(s.hardest.size(), 4);
    // The dog leads with two wrong answers. Cat, door and roof have one each and follow in the
    // order they were added; the roof is listed although its answer lies before the window, so
    // this list is not limited to those days.
    QCOMPARE(s.hardest.at(0).english, QStringLiteral("dog"));
    QCOMPARE(s.hardest.at(0).foreign, QStringLiteral("der Hund"));
    QCOMPARE(s.hardest.at(0).wrong, 2);
    QCOMPARE(s.hardest.at(0).lastGrade, 3);
    QCOMPARE(s.hardest.at(0).lastAsked, utc(30, 10));
    QCOMPARE(s.hardest.at(1).english, QStringLiteral("cat"));
    // The cat's last answer was right, yet it stays in the list for the earlier wrong case.
    QCOMPARE(s.hardest.at(1).lastGrade, 0);
    QCOMPARE(s.hardest.at(2).english, QStringLiteral("door"));
    QCOMPARE(s.hardest.at(3).english, QStringLiteral("roof"));

    const Statistics house = Statistics::read(*f.db, {f.house}, now);
    QCOMPARE(house.hardest.size(), 2);
    // Both house words are among the hardest, but just the door's answer falls within the days.
    QCOMPARE(house.answersInDays(), 1);
}

void tst_answerlog::statisticsWithoutTable()
{
    TestEnvironment env;
    std::shared_ptr<Database> old = olderDatabase(env);
    const qint32 category = addCategory(*old, QStringLiteral("Food"), addLanguage(*old, QStringLiteral("French")));
    addWord(*old, category, QStringLiteral("bread"), QStringLiteral("le"), QStringLiteral("pain"));
    // Without the table the words are still counted, and each passes as never asked; reading must
    // neither fail nor create the table.
    const Statistics s = Statistics::read(*old, {category}, utc(2, 9));
    QCOMPARE(s.words, 1);
    QCOMPARE(s.neverAsked, 1);
    QVERIFY(s.empty());
    QVERIFY(!AnswerSchema::exists(*old)); // reading adds nothing
    // No answers means an empty result, not an entry with weight 1 for the word.
    QVERIFY(Progress::weightsOfCategories(*old, {category}).isEmpty());
}

VELKO_TEST_GUILESS_MAIN(tst_answerlog)
#include "tst_answerlog.moc"
