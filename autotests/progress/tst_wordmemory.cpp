// The per-word memory summary: kept in step with the Answers table whatever
// another tool does to the file, computed aside for a file that cannot take
// it, and what it gives: the due words of a test, the due counts, the
// forecast and the retention of the statistics.  "Today" is always given.
#include "common/TestEnvironment.h"
#include "common/FullDisk.h"
#include "common/TestMain.h"

#include "app/Failure.h"
#include "db/Database.h"
#include "progress/AnswerLog.h"
#include "progress/Statistics.h"
#include "progress/WordMemory.h"

#include <QScopeGuard>
#include <QTest>
#include <ctime>
#include <memory>

namespace wordmemory_test {
using MGrade = AnswerCheck::Grade;

// The figures depend on how long ago a word was answered, so the day is fixed instead of read from
// the clock. The 30 days of the statistics, counted back from it, run from 1 to 30 March.
const QDate today(2026, 3, 30);

// Local noon of a day, as AskedAt holds it: the day is the same in any zone.
QString askedAt(const QDate &day, int minute = 0)
{
    // The minute only orders answers of one day: minute 5 sorts after minute 0 in AskedAt while
    // the day stays the same. It has to stay within 0 to 59, as QTime is invalid beyond that.
    return AnswerLog::timeText(QDateTime(day, QTime(12, minute), Qt::LocalTime).toUTC());
}

// The same moment as askedAt() gives for minute 0, but as a QDateTime, for the calls that take a
// time and not the stored text.
QDateTime noonOf(const QDate &day)
{
    return QDateTime(day, QTime(12, 0), Qt::LocalTime).toUTC();
}

// Each row becomes one string, its cells joined by a space in the order of the SELECT.
// expectedRows() builds its strings in the same form, so the two lists can be compared whole.
QStringList columnOf(Database &db, const QString &sql)
{
    QStringList out;
    db.ReadRows(sql, [&](const RowReader &row) {
        QStringList cells;
        for (int c = 0; c < row.columnNames().size(); ++c)
            cells << row.value(c).toString();
        out << cells.join(QLatin1Char(' '));
    });
    return out;
}

// Gives the first cell of the last row read, and 0 when there is no row. It therefore serves for
// any single integer, not just a COUNT, but cannot tell a missing row from a stored 0.
qint64 countOf(Database &db, const QString &sql)
{
    qint64 v = 0;
    db.ReadRows(sql, [&](const RowReader &row) { v = row.integer(0); });
    return v;
}

// A fresh database for one test: five words in Animals, three in House, none answered yet. Members
// are initialised in the order they are declared, so each id is there before the next line needs
// it, and env outlives db, whose file it holds. The order in which the words are added matters
// too: new words are expected back in that order.
struct MemoryFixture
{
    TestEnvironment env;
    std::shared_ptr<Database> db{Database::open(env.makeDatabase())};
    qint32 german = addLanguage(*db, QStringLiteral("German"));
    qint32 animals = addCategory(*db, QStringLiteral("Animals"), german);
    qint32 house = addCategory(*db, QStringLiteral("House"), german);
    qint32 dog = addWord(*db, animals, QStringLiteral("dog"), QStringLiteral("der"), QStringLiteral("Hund"));
    qint32 cat = addWord(*db, animals, QStringLiteral("cat"), QStringLiteral("die"), QStringLiteral("Katze"));
    qint32 bird = addWord(*db, animals, QStringLiteral("bird"), QStringLiteral("der"), QStringLiteral("Vogel"));
    qint32 fish = addWord(*db, animals, QStringLiteral("fish"), QStringLiteral("der"), QStringLiteral("Fisch"));
    qint32 horse = addWord(*db, animals, QStringLiteral("horse"), QStringLiteral("das"), QStringLiteral("Pferd"));
    qint32 door = addWord(*db, house, QStringLiteral("door"), QStringLiteral("die"), QStringLiteral("Tür"));
    qint32 roof = addWord(*db, house, QStringLiteral("roof"), QStringLiteral("das"), QStringLiteral("Dach"));
    qint32 wall = addWord(*db, house, QStringLiteral("wall"), QStringLiteral("die"), QStringLiteral("Wand"));
    // Both refresh() in the tests and the replay in expectedRows() take these. A test that changes
    // them must refresh again before it compares the rows.
    Fsrs::Parameters parameters = Fsrs::Parameters::defaults();

    QString nameOf(qint64 id)
    {
        QString name;
        db->ReadRows(QStringLiteral("SELECT WordEnglish FROM Words WHERE ID = ?"), {id},
                     [&](const RowReader &row) { name = row.text(0); });
        return name;
    }
    // Writes straight into the table, without AnswerLog, so a test can give an answer any day,
    // grade and hint. Direction is always 0.
    void answer(qint64 word, const QDate &day, MGrade grade, int minute = 0, bool hint = false)
    {
        db->Execute(QStringLiteral("INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) VALUES (?, ?, 0, ?, ?)"),
                    Db::dbFailOnError, {word, askedAt(day, minute), int(grade), hint ? 1 : 0});
    }
    // dog long overdue, door less, cat least; bird met today; the rest new.
    void usualHistory()
    {
        // Seen from 30 March, the three lie 88, 57 and 20 days back, each with one correct answer,
        // and all three are due. With the bird met today that leaves four words never asked: fish,
        // horse, roof and wall.
        answer(dog, QDate(2026, 1, 1), MGrade::Correct);
        answer(door, QDate(2026, 2, 1), MGrade::Correct);
        answer(cat, QDate(2026, 3, 10), MGrade::Correct);
        answer(bird, today, MGrade::Correct);
    }
    // The file's summary as text, and the one its answers give, replayed
    // here from the answers with days worked out by Qt.
    QStringList summaryRows()
    {
        // The prefix main. matters: SQLite looks up an unqualified name among the temporary tables
        // first, and this has to read the table in the file. Nine significant digits for the two
        // real numbers match the format used in expectedRows().
        return columnOf(*db, QStringLiteral("SELECT Word, printf('%.9g', Stability), printf('%.9g', Difficulty), LastDay, DueDay, "
                                            "FirstDay, Reviews, Lapses, Answers, Wrong, LastGrade, LastAsked, RightLast3 "
                                            "FROM main.WordMemory ORDER BY Word"));
    }
    QStringList expectedRows()
    {
        QMap<qint64, QVector<WordMemory::Answer>> answers;
        // The order is part of the result, because each answer is weighed against the state the
        // earlier ones left. Answers with the same AskedAt fall back on their ID, the order in
        // which they were added.
        db->ReadRows(QStringLiteral("SELECT Word, AskedAt, Grade, Hint FROM Answers ORDER BY Word, AskedAt, ID"),
                     [&](const RowReader &row) {
                         // The day is the local one, not the date written in the text: 23:30 UTC
                         // on 2 March is already 3 March one hour east of UTC.
                         const QDate day = QDateTime::fromString(row.text(1), Qt::ISODateWithMs).toLocalTime().date();
                         answers[row.integer(0)].append(
                             {day.toJulianDay(), int(row.integer(2)), row.integer(3) != 0, row.text(1)});
                     });
        QStringList out;
        // QMap walks its keys in ascending order, which matches the ORDER BY Word of
        // summaryRows(). A word without answers has no entry here, so the summary must have no row
        // for it either.
        for (auto it = answers.cbegin(); it != answers.cend(); ++it) {
            const WordMemory::Summary s = WordMemory::summarize(it.value(), parameters);
            // The thirteen places stand in the column order of the SELECT in summaryRows(). A
            // column added to one has to be added to the other at the same place.
            out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12 %13")
                       .arg(it.key())
                       .arg(QString::asprintf("%.9g", s.state.stability), QString::asprintf("%.9g", s.state.difficulty))
                       .arg(s.state.lastDay)
                       .arg(s.state.dueDay)
                       .arg(s.firstDay)
                       .arg(s.state.reviews)
                       .arg(s.state.lapses)
                       .arg(s.answers)
                       .arg(s.wrong)
                       .arg(s.lastGrade)
                       .arg(s.lastAsked)
                       .arg(s.rightLast3);
        }
        return out;
    }
    // Counts the words still noted in the file as needing a new summary. The query fails if the
    // table is not there, so call it only after a refresh() that returned Source::File.
    int stale() { return int(countOf(*db, QStringLiteral("SELECT COUNT(*) FROM main.WordMemoryStale"))); }
    bool fileHasSummary()
    {
        // The pattern covers tables, views, indexes and triggers alike, so a false answer means
        // nothing with a name beginning that way is in the file.
        return countOf(*db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'WordMemory%'")) > 0;
    }
};

// The due day of a word after these answers, as the scheduler gives it.
qint64 dueAfter(const QVector<std::pair<QDate, Fsrs::Rating>> &answers, const Fsrs::Parameters &parameters)
{
    // Starts from the state of a word never reviewed and feeds each result into the next review,
    // so the answers must be given oldest first. It goes to the scheduler directly, without
    // WordMemory, and so gives an independent figure to compare with.
    Fsrs::State state;
    for (const auto &[day, rating] : answers)
        state = Fsrs::review(state, day.toJulianDay(), rating, parameters);
    return state.dueDay;
}

} // namespace wordmemory_test
using namespace wordmemory_test;
Q_DECLARE_METATYPE(WordMemory::Source)

class tst_wordmemory : public QObject
{
    Q_OBJECT
private slots:
    void summaryFollowsAnotherTool_data();
    void summaryFollowsAnotherTool();
    void summaryFollowsTheProgramsAnswers();
    void hostileFile_data();
    void hostileFile();
    void hostileAnswers_data();
    void hostileAnswers();
    void anotherProgramHoldsTheFile_data();
    void anotherProgramHoldsTheFile();
    void fullDisk();
    void fileWithoutAnswers();
    void dueDayFollowsRetention_data();
    void dueDayFollowsRetention();
    void dueChoice_data();
    void dueChoice();
    void nothingDue();
    void dueOrder_data();
    void dueOrder();
    void dayOfAnAnswer_data();
    void dayOfAnAnswer();
    void statisticsFigures();
};

void tst_wordmemory::summaryFollowsAnotherTool_data()
{
    // Statements another SQLite tool runs on the file once the summary is
    // built; %1 is the dog, %2 the cat.
    QTest::addColumn<QStringList>("statements");
    QTest::addRow("answer added") << QStringList{
        "INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) VALUES (%1, '2026-03-29T10:00:00.000Z', 0, 3, 0)"};
    QTest::addRow("answer of a word never asked added") << QStringList{
        "INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) SELECT ID, '2026-03-29T10:00:00.000Z', 0, 0, 0 "
        "FROM Words WHERE WordEnglish = 'roof'"};
    QTest::addRow("answer of a word that is a text added") << QStringList{
        "INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) VALUES ('x', '2026-03-29T10:00:00.000Z', 0, 0, 0)",
        "UPDATE Answers SET Word = 'y' WHERE Word = 'x'", "UPDATE Answers SET Word = %2 WHERE Word = 'y'"};
    QTest::addRow("answer deleted") << QStringList{"DELETE FROM Answers WHERE Word = %1 AND Grade = 3"};
    QTest::addRow("every answer deleted") << QStringList{"DELETE FROM Answers"};
    QTest::addRow("grade changed") << QStringList{"UPDATE Answers SET Grade = 3 WHERE Word = %2"};
    QTest::addRow("answer moved to another word") << QStringList{"UPDATE Answers SET Word = %2 WHERE Word = %1"};
    QTest::addRow("word deleted") << QStringList{"DELETE FROM Words WHERE ID = %1"};
    QTest::addRow("summary row deleted") << QStringList{"DELETE FROM WordMemory WHERE Word = %1"};
    QTest::addRow("summary emptied") << QStringList{"DELETE FROM WordMemory"};
    QTest::addRow("summary row changed") << QStringList{"UPDATE WordMemory SET Stability = 999, LastDay = 0"};
    QTest::addRow("summary row added") << QStringList{
        "INSERT INTO WordMemory (Word, Stability, LastDay) SELECT ID, 'plenty', NULL FROM Words WHERE WordEnglish = 'wall'"};
    QTest::addRow("summary dropped") << QStringList{"DROP TABLE WordMemory"};
    QTest::addRow("stale list dropped") << QStringList{"DROP TABLE WordMemoryStale"};
    QTest::addRow("trigger dropped, answer added") << QStringList{
        "DROP TRIGGER WordMemoryAnswerAdded",
        "INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) VALUES (%1, '2026-03-29T10:00:00.000Z', 0, 0, 0)"};
    QTest::addRow("word missing from the stale list") << QStringList{"INSERT INTO WordMemoryStale (Word) VALUES (987654)"};
}

void tst_wordmemory::summaryFollowsAnotherTool()
{
    QFETCH(QStringList, statements);
    MemoryFixture f;
    f.answer(f.dog, QDate(2026, 3, 1), MGrade::Correct);
    f.answer(f.dog, QDate(2026, 3, 5), MGrade::Wrong);
    // The minute puts this after the wrong answer of the same day; at the same minute only the IDs
    // would order the two.
    f.answer(f.dog, QDate(2026, 3, 5), MGrade::Correct, 5);
    f.answer(f.cat, QDate(2026, 3, 7), MGrade::Almost, 0, true);
    f.answer(f.door, QDate(2026, 3, 8), MGrade::WrongArticle);
    // The first refresh builds the summary in the file. The statements that follow need its tables
    // and triggers to be there, since some of them change or drop these.
    QCOMPARE(WordMemory::refresh(*f.db, f.parameters), WordMemory::Source::File);
    QCOMPARE(f.summaryRows(), f.expectedRows());
    QCOMPARE(f.summaryRows().size(), 3);

    {
        // A second connection plays the other tool while the first one stays open, so the first
        // has to notice changes it did not make. The block closes the tool before the next
        // refresh.
        std::unique_ptr<Database> tool = Database::open(f.db->fileName());
        // replace() changes the string it is called on, so each statement is copied first and the
        // data row stays as it was.
        for (const QString &statement : statements)
            tool->Execute(QString(statement).replace(QLatin1String("%1"), QString::number(f.dog))
                              .replace(QLatin1String("%2"), QString::number(f.cat)),
                          Db::dbFailOnError);
    }
    QCOMPARE(WordMemory::refresh(*f.db, f.parameters), WordMemory::Source::File);
    // What is right is worked out anew from the answers now in the file, so the data rows need no
    // expected values of their own.
    QCOMPARE(f.summaryRows(), f.expectedRows());
    QCOMPARE(f.stale(), 0);
}

// The program's own answers go through AnswerLog: the next read has them.
void tst_wordmemory::summaryFollowsTheProgramsAnswers()
{
    MemoryFixture f;
    // Refreshing before there are any answers puts the empty summary in place, so the answers
    // recorded next have something to be noted in.
    WordMemory::refresh(*f.db, f.parameters);
    QVERIFY(f.summaryRows().isEmpty());
    AnswerLog log;
    log.attach(f.db);
    log.record({f.dog, noonOf(QDate(2026, 3, 1)), 0, MGrade::Correct, false});
    log.record({f.dog, noonOf(QDate(2026, 3, 3)), 0, MGrade::Wrong, false});
    log.flush();
    // Two answers, but one word: the list holds the dog once. The count also shows that recording
    // only marks the word, and that the summary is worked out at the next refresh.
    QCOMPARE(f.stale(), 1);
    WordMemory::refresh(*f.db, f.parameters);
    QCOMPARE(f.summaryRows(), f.expectedRows());
    QCOMPARE(f.summaryRows().size(), 1);
    // The spaces at both ends keep the match to whole cells; without them the 2 could be the end
    // of a longer number, such as the day before it. The answers of 1 and 3 March make two
    // reviews, the wrong one being the single lapse.
    QVERIFY(f.summaryRows().first().contains(QLatin1String(" 2 1 2 1 3 "))); // reviews, lapses, answers, wrong, last grade
}

void tst_wordmemory::hostileFile_data()
{
    // What another tool, or an earlier version, left in the file before the
    // program read it; %1 is the dog.
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("kept"); // "file": under its own names, "aside": under names of ours beside
                                       // another program's, "memory": computed for the connection
    QTest::addRow("a table of that name with other columns")
        << QStringList{"CREATE TABLE WordMemory (Word TEXT, Note TEXT)", "INSERT INTO WordMemory VALUES ('x', 'y')"} << "aside";
    QTest::addRow("a view of that name") << QStringList{"CREATE VIEW WordMemory AS SELECT ID AS Word FROM Words"} << "aside";
    QTest::addRow("a stale list of another kind") << QStringList{"CREATE TABLE WordMemoryStale (Word TEXT, Why TEXT)"}
                                                  << "aside";
    QTest::addRow("a retention of another shape") << QStringList{"CREATE TABLE WordMemoryRetention (Percent TEXT)"}
                                                  << "aside";
    QTest::addRow("both sets of names taken")
        << QStringList{"CREATE TABLE WordMemory (Note TEXT)", "CREATE TABLE vkWordMemory (Note TEXT)"} << "memory";
    QTest::addRow("both sets taken, a trigger of ours left on them") << QStringList{
        "CREATE TABLE WordMemory (Note TEXT)", "CREATE TABLE vkWordMemory (Note TEXT)",
        "CREATE TRIGGER WordMemoryAnswerAdded AFTER INSERT ON Answers BEGIN DELETE FROM WordMemory WHERE Word = new.Word; END"}
        << "memory";
    // The summary as an earlier version of the program left it.
    QTest::addRow("a summary of an earlier version") << QStringList{
        "CREATE TABLE WordMemory (Word INTEGER PRIMARY KEY, Stability REAL, Difficulty REAL, LastDay INTEGER, "
        "FirstDay INTEGER, Reviews INTEGER, Lapses INTEGER, Answers INTEGER, Wrong INTEGER, LastGrade INTEGER, "
        "LastAsked TEXT, RightLast3 INTEGER)",
        "CREATE TABLE WordMemoryStale (Word INTEGER PRIMARY KEY)",
        "CREATE TRIGGER WordMemoryAnswerAdded AFTER INSERT ON Answers BEGIN DELETE FROM WordMemory WHERE Word = new.Word; "
        "INSERT OR IGNORE INTO WordMemoryStale (Word) VALUES (new.Word); END",
        "INSERT INTO WordMemory (Word, Stability, LastDay) VALUES (%1, 1000, 0)"} << "file";
    QTest::addRow("a trigger missing, an answer of a text word") << QStringList{
        "CREATE TABLE WordMemoryStale (Word INTEGER PRIMARY KEY)",
        "INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) VALUES ('x', '2026-03-01T10:00:00.000Z', 0, 0, 0)"}
        << "file";
    QTest::addRow("answers without a word or a date") << QStringList{
        "INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) VALUES (NULL, '2026-03-01T10:00:00.000Z', 0, 0, 0)",
        "INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) VALUES (%1, NULL, 0, 0, 0)",
        "INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) VALUES (%1, 'yesterday-ish', 0, 0, 0)"} << "file";
    QTest::addRow("grades and hints out of range") << QStringList{
        "INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) VALUES (%1, '2026-03-02T10:00:00.000Z', 0, 99, 'x')",
        "INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) VALUES (%1, '2026-03-03T10:00:00.000Z', 0, -1, NULL)",
        "INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) VALUES (%1, '2026-03-04T10:00:00.000Z', 0, 'good', 2)"}
        << "file";
    QTest::addRow("answers dated ahead and behind") << QStringList{
        "INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) VALUES (%1, '9999-12-31T10:00:00.000Z', 0, 0, 0)",
        "INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) VALUES (%1, '0001-01-01T10:00:00.000Z', 0, 3, 0)"}
        << "file";
}

// Nothing a hostile file holds stops the program reading its figures, and
// nothing of ours is made to depend on a table that is not ours.  What does
// not fit is dealt with at the first read, and the learner told once: the
// next read finds a summary current, and does not even write to the file.
void tst_wordmemory::hostileFile()
{
    QFETCH(QStringList, statements);
    QFETCH(QString, kept);
    MemoryFixture f;
    f.usualHistory();
    const QString before = QStringLiteral("SELECT name, sql FROM sqlite_master WHERE name NOT LIKE '%WordMemory%' "
                                          "OR name IN ('WordMemory', 'WordMemoryStale', 'WordMemoryRetention') ORDER BY name");
    for (const QString &statement : statements)
        f.db->Execute(QString(statement).replace(QLatin1String("%1"), QString::number(f.dog)), Db::dbFailOnError);
    const QStringList othersObjects = columnOf(*f.db, before);
    const WordMemory::Source source = kept == QLatin1String("memory") ? WordMemory::Source::Memory : WordMemory::Source::File;

    QString notice;
    QCOMPARE(WordMemory::refresh(*f.db, f.parameters, today.toJulianDay(), &notice), source);
    QCOMPARE(notice.isEmpty(), kept == QLatin1String("file"));
    const auto checkFigures = [&] {
        const auto counts = WordMemory::countsByCategory(*f.db, today.toJulianDay());
        QCOMPARE(counts.value(f.animals).words, 5);
        QCOMPARE(counts.value(f.animals).fresh, 2); // fish, horse
        QCOMPARE(counts.value(f.house).fresh, 2);   // roof, wall
        QCOMPARE(counts.value(f.house).due, 1);     // door
        const Statistics s = Statistics::read(*f.db, {}, noonOf(today), f.parameters);
        QCOMPARE(s.words, 8);
    };
    checkFigures();

    // Once: the next read, with another program writing meanwhile, reads
    // the file's summary as it is and says nothing more.
    {
        std::unique_ptr<Database> other = Database::open(f.db->fileName());
        other->Execute(QStringLiteral("BEGIN IMMEDIATE"));
        notice.clear();
        QCOMPARE(WordMemory::refresh(*f.db, f.parameters, today.toJulianDay(), &notice), source);
        QCOMPARE(notice.isEmpty(), kept != QLatin1String("memory"));
        checkFigures();
        other->Execute(QStringLiteral("ROLLBACK"));
    }
    // Another program's objects are as it left them, and its inserts,
    // even of a word that is a text, still go in; so do ours.
    if (kept != QLatin1String("file"))
        QCOMPARE(columnOf(*f.db, before), othersObjects);
    std::unique_ptr<Database> tool = Database::open(f.db->fileName());
    tool->Execute(QStringLiteral("INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) "
                                 "VALUES ('x', '2026-03-29T10:00:00.000Z', 0, 0, 0)"),
                  Db::dbFailOnError);
    AnswerLog log;
    log.attach(f.db);
    log.record({f.fish, noonOf(today), 0, MGrade::Correct, false});
    log.flush();
    QCOMPARE(WordMemory::refresh(*f.db, f.parameters, today.toJulianDay()), source);
    QCOMPARE(WordMemory::countsByCategory(*f.db, today.toJulianDay()).value(f.animals).fresh, 1);
}

void tst_wordmemory::hostileAnswers_data()
{
    // Rows another tool adds to the dog's answers: (AskedAt, Grade) as SQL
    // values; "today" stands for today at noon.  What the dog's summary then
    // says: its answers counted wrong, its last grade, and within how many
    // days of today it falls due.
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("wrong");
    QTest::addColumn<int>("lastGrade");
    QTest::addColumn<int>("dueWithin");
    const QString wrongToday = QStringLiteral("today, 3");
    QTest::addRow("grades NULL") << QStringList{"today, NULL", "today, NULL", "today, NULL"} << 3 << 3 << 1;
    QTest::addRow("grades a text") << QStringList{"today, 'good'", "today, 'right'", "today, ''"} << 3 << 3 << 1;
    QTest::addRow("a grade with a fraction") << QStringList{"today, 0.5"} << 1 << 3 << 1;
    QTest::addRow("grades past the last") << QStringList{"today, 5", "today, 99", "today, -1"} << 3 << 3 << 1;
    QTest::addRow("one answer a year ahead, then wrong ones today")
        << QStringList{"'2027-03-30T12:00:00.000Z', 0", wrongToday, wrongToday, wrongToday} << 3 << 3 << 1;
    QTest::addRow("right answers as the program writes them") << QStringList{"today, 0", "today, 0"} << 0 << 0 << 9999;
}

// An answer row the program would never write counts as wrong, and one dated
// ahead of today counts on today, in the order given: a word is never taken
// as known on the strength of rows it cannot read.
void tst_wordmemory::hostileAnswers()
{
    QFETCH(QStringList, rows);
    QFETCH(int, wrong);
    QFETCH(int, lastGrade);
    QFETCH(int, dueWithin);
    MemoryFixture f;
    for (QString row : rows) {
        row.replace(QLatin1String("today"), QStringLiteral("'%1'").arg(askedAt(today)));
        f.db->Execute(QStringLiteral("INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) VALUES (%1, %2, 0, %3, 0)")
                          .arg(f.dog)
                          .arg(row.section(QLatin1Char(','), 0, 0), row.section(QLatin1Char(','), 1)),
                      Db::dbFailOnError);
    }
    QCOMPARE(WordMemory::refresh(*f.db, f.parameters, today.toJulianDay()), WordMemory::Source::File);
    QCOMPARE(countOf(*f.db, QStringLiteral("SELECT Wrong FROM WordMemory WHERE Word = %1").arg(f.dog)), wrong);
    QCOMPARE(countOf(*f.db, QStringLiteral("SELECT LastGrade FROM WordMemory WHERE Word = %1").arg(f.dog)), lastGrade);
    QCOMPARE(countOf(*f.db, QStringLiteral("SELECT LastDay FROM WordMemory WHERE Word = %1").arg(f.dog)), today.toJulianDay());
    const qint64 due = countOf(*f.db, QStringLiteral("SELECT DueDay FROM WordMemory WHERE Word = %1").arg(f.dog));
    if (dueWithin < 9999)
        QVERIFY2(due - today.toJulianDay() <= dueWithin, qPrintable(QString::number(due - today.toJulianDay())));
    const Statistics s = Statistics::read(*f.db, {f.animals}, noonOf(today), f.parameters);
    QCOMPARE(s.known, 0); // never three right in a row
    QCOMPARE(s.shaky, wrong > 0 ? 1 : 0);
}

void tst_wordmemory::anotherProgramHoldsTheFile_data()
{
    // What the summary was before another program took the file's write
    // lock, and where the next read finds it meanwhile.
    QTest::addColumn<QString>("before"); // "none", "current", "stale": the cat answered since, "retention": another one
    QTest::addColumn<WordMemory::Source>("meanwhile");
    QTest::addRow("no summary yet") << "none" << WordMemory::Source::Memory;
    // Reading a current summary needs no write.
    QTest::addRow("summary current") << "current" << WordMemory::Source::File;
    QTest::addRow("a word stale") << "stale" << WordMemory::Source::Memory;
    QTest::addRow("another retention") << "retention" << WordMemory::Source::Memory;
}

// A file the program cannot write now keeps giving its figures and is left as
// it was; the reads do not wait out the other program.  Once it can be
// written, the file gets its own summary.
void tst_wordmemory::anotherProgramHoldsTheFile()
{
    QFETCH(QString, before);
    QFETCH(WordMemory::Source, meanwhile);
    MemoryFixture f;
    f.usualHistory();
    if (before != QLatin1String("none"))
        QCOMPARE(WordMemory::refresh(*f.db, f.parameters, today.toJulianDay()), WordMemory::Source::File);
    if (before == QLatin1String("stale"))
        f.answer(f.cat, today, MGrade::Wrong);
    if (before == QLatin1String("retention"))
        f.parameters = WordMemory::parametersFor(80);
    const QStringList file = before == QLatin1String("none") ? QStringList() : f.summaryRows();
    {
        std::unique_ptr<Database> other = Database::open(f.db->fileName());
        other->Execute(QStringLiteral("BEGIN IMMEDIATE"));
        other->Execute(QStringLiteral("UPDATE Words SET WordForeign = 'Hündchen' WHERE ID = %1").arg(f.dog));
        QCOMPARE(WordMemory::refresh(*f.db, f.parameters, today.toJulianDay()), meanwhile);
        // The figures are those of every answer, wherever they come from.
        QCOMPARE(columnOf(*f.db, QStringLiteral("SELECT Word, printf('%.9g', Stability), printf('%.9g', Difficulty), "
                                                "LastDay, DueDay, FirstDay, Reviews, Lapses, Answers, Wrong, LastGrade, "
                                                "LastAsked, RightLast3 FROM WordMemory ORDER BY Word")),
                 f.expectedRows());
        const WordMemory::DueChoice choice = WordMemory::chooseDue(*f.db, {}, today.toJulianDay(), 20);
        QCOMPARE(choice.due, before == QLatin1String("stale") ? 2 : 3); // the cat is due tomorrow
        QCOMPARE(choice.newToday, 1);
        QCOMPARE(Statistics::read(*f.db, {}, noonOf(today), f.parameters).neverAsked, 4);
        other->Execute(QStringLiteral("ROLLBACK"));
    }
    QCOMPARE(f.fileHasSummary(), before != QLatin1String("none"));
    if (before != QLatin1String("none"))
        QCOMPARE(f.summaryRows(), file);

    QCOMPARE(WordMemory::refresh(*f.db, f.parameters, today.toJulianDay()), WordMemory::Source::File);
    QVERIFY(f.fileHasSummary());
    QCOMPARE(f.summaryRows(), f.expectedRows());
}

// The first summary of a file on a full disk: nothing of it reaches the
// file, which stays whole, the figures come from the connection's own copy,
// and once there is room the file gets its summary.
void tst_wordmemory::fullDisk()
{
    MemoryFixture f;
    f.usualHistory();
    // One mebibyte has to hold the copied database and still leave room for the summary once the
    // filling is removed.
    SmallDisk disk(f.env.path(QStringLiteral("disk")), 1024 * 1024);
    if (!disk.mounted())
        QSKIP("no right to mount a small file system here");
    const QString onDisk = QDir(f.env.path(QStringLiteral("disk"))).filePath(QStringLiteral("vkVocabulary.mdb"));
    QVERIFY(QFile::copy(f.db->fileName(), onDisk));
    // The old connection is given up and the fixture works on the copy from now on. The word ids
    // stay valid because the file was copied whole.
    f.db = Database::open(onDisk);
    // The disk is filled only after the copy is made and opened, so the first thing to run out of
    // room is the refresh.
    QVERIFY(disk.fill());

    QCOMPARE(WordMemory::refresh(*f.db, f.parameters), WordMemory::Source::Memory);
    const WordMemory::DueChoice choice = WordMemory::chooseDue(*f.db, {}, today.toJulianDay(), 20);
    QCOMPARE(choice.due, 3);
    QCOMPARE(Statistics::read(*f.db, {}, noonOf(today), f.parameters).neverAsked, 4);
    QVERIFY(!f.fileHasSummary());
    // SQLite answers this with the single row "ok" when it finds no damage, so the failed attempt
    // must not have left a half-written page behind.
    QCOMPARE(columnOf(*f.db, QStringLiteral("PRAGMA integrity_check")), QStringList{QStringLiteral("ok")});

    disk.empty();
    QCOMPARE(WordMemory::refresh(*f.db, f.parameters), WordMemory::Source::File);
    QCOMPARE(f.summaryRows(), f.expectedRows());
}

void tst_wordmemory::fileWithoutAnswers()
{
    MemoryFixture f;
    f.db->Execute(QStringLiteral("DROP TRIGGER AnswersGoWithTheirWord"));
    f.db->Execute(QStringLiteral("DROP TABLE Answers"));
    QCOMPARE(WordMemory::refresh(*f.db, f.parameters), WordMemory::Source::NoAnswers);
    const WordMemory::DueChoice choice = WordMemory::chooseDue(*f.db, {f.house}, today.toJulianDay(), 20);
    // Without answers each word counts as new, so the three of the house come in the order they
    // were added, well under the cap of 20.
    QCOMPARE(choice.words, (QVector<qint64>{f.door, f.roof, f.wall}));
    const Statistics s = Statistics::read(*f.db, {}, noonOf(today), f.parameters);
    QCOMPARE(s.neverAsked, 8);
    // The forecast keeps its full length with a zero for each day, so whoever draws it needs no
    // special case for a file without answers.
    QCOMPARE(s.forecast, QVector<int>(Statistics::forecastDays, 0));
    QVERIFY(!f.fileHasSummary());
    // Reading must not create what is absent: neither the summary nor the Answers table is in the
    // file afterwards.
    QVERIFY(!AnswerSchema::exists(*f.db));
}

void tst_wordmemory::dueDayFollowsRetention_data()
{
    QTest::addColumn<int>("retention");
    // The test demands that the rows differ from those of the default parameters, so a retention
    // giving the same rows as the defaults would fail here.
    for (const int retention : {70, 80, 95, 99})
        QTest::addRow("%d %%", retention) << retention;
}

// The due days are the scheduler's at the desired retention: a summary built
// for another one is recomputed when read with this one.
void tst_wordmemory::dueDayFollowsRetention()
{
    QFETCH(int, retention);
    MemoryFixture f;
    f.usualHistory();
    f.answer(f.dog, QDate(2026, 3, 20), MGrade::Almost);
    f.answer(f.cat, QDate(2026, 3, 28), MGrade::Wrong);
    WordMemory::refresh(*f.db, f.parameters);
    const QStringList before = f.summaryRows();
    // No answer changes between the two refreshes, only the parameters, so the summary has to be
    // recognised as out of date by what it was computed for.
    f.parameters = WordMemory::parametersFor(retention);
    QCOMPARE(WordMemory::refresh(*f.db, f.parameters), WordMemory::Source::File);
    QCOMPARE(f.summaryRows(), f.expectedRows());
    QVERIFY(f.summaryRows() != before);
    // The dog's due day as the scheduler gives it at this retention.
    using R = Fsrs::Rating;
    // Grades become ratings on the way: Correct counts as Good and Almost as Hard. The days are
    // the two on which the dog was answered above.
    const std::array<Fsrs::Answer, 2> dog{{{QDate(2026, 1, 1).toJulianDay(), R::Good},
                                           {QDate(2026, 3, 20).toJulianDay(), R::Hard}}};
    const qint64 due = Fsrs::replay(dog, f.parameters).dueDay;
    QCOMPARE(countOf(*f.db, QStringLiteral("SELECT DueDay FROM WordMemory WHERE Word = %1").arg(f.dog)), due);
}

void tst_wordmemory::dueChoice_data()
{
    QTest::addColumn<QString>("categories"); // "all", "animals", "house"
    QTest::addColumn<int>("newPerDay");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<bool>("freshLeft");
    // Most overdue first, then the new words in the order they were added;
    // the bird, first answered today, counts against the day's new words.
    QTest::addRow("all categories, room for every new word")
        << "all" << 20 << QStringList{"dog", "door", "cat", "fish", "horse", "roof", "wall"} << false;
    // Of the cap of 3 the bird has used one, so two new words are left to give, fish and horse.
    // Roof and wall have to wait, which is what freshLeft tells.
    QTest::addRow("all categories, new words capped")
        << "all" << 3 << QStringList{"dog", "door", "cat", "fish", "horse"} << true;
    QTest::addRow("the day's new words met already") << "all" << 1 << QStringList{"dog", "door", "cat"} << true;
    // The bird already exceeds a cap of 0; the remainder must count as none, not as minus one. Due
    // words are not held back by the cap.
    QTest::addRow("no new words") << "all" << 0 << QStringList{"dog", "door", "cat"} << true;
    QTest::addRow("one category") << "house" << 20 << QStringList{"door", "roof", "wall"} << false;
    // The bird belongs to the other category but still uses one of the 2, so only the roof is
    // given and the wall is left.
    QTest::addRow("one category, cap shared with the others") << "house" << 2 << QStringList{"door", "roof"} << true;
}

void tst_wordmemory::dueChoice()
{
    QFETCH(QString, categories);
    QFETCH(int, newPerDay);
    QFETCH(QStringList, words);
    QFETCH(bool, freshLeft);
    MemoryFixture f;
    f.usualHistory();
    // An empty list of categories stands for all of them, not for none.
    const QVector<qint64> ids = categories == QLatin1String("all")       ? QVector<qint64>{}
                                : categories == QLatin1String("animals") ? QVector<qint64>{f.animals}
                                                                         : QVector<qint64>{f.house};
    // chooseDue() is given no scheduler parameters, so the due days it goes by are those worked
    // out here. The refresh has to come first.
    WordMemory::refresh(*f.db, f.parameters);
    const WordMemory::DueChoice choice = WordMemory::chooseDue(*f.db, ids, today.toJulianDay(), newPerDay);
    QStringList names;
    for (const qint64 id : choice.words)
        names << f.nameOf(id);
    QCOMPARE(names, words);
    // This is 1 in the rows for the house too, as the new words of the day are counted over all
    // categories.
    QCOMPARE(choice.newToday, 1);
    QCOMPARE(choice.freshLeft, freshLeft);
    // The next due day is given only when there is nothing to ask, and each data row has at least
    // one word.
    QVERIFY(!choice.nextDue);
}

// With nothing due and no new word allowed, the first day a word falls due
// is told; with no answered word there is none.
void tst_wordmemory::nothingDue()
{
    MemoryFixture f;
    // These two first answers also use up the two new words allowed below, so neither a due word
    // nor a new one can be chosen.
    f.answer(f.dog, today, MGrade::Correct);
    f.answer(f.cat, today, MGrade::Almost);
    WordMemory::refresh(*f.db, f.parameters);
    const qint64 dogDue = dueAfter({{today, Fsrs::Rating::Good}}, f.parameters);
    const qint64 catDue = dueAfter({{today, Fsrs::Rating::Hard}}, f.parameters);
    // A precondition of the test: if the scheduler put either word on today, the choice below
    // would rightly not be empty.
    QVERIFY(dogDue > today.toJulianDay() && catDue > today.toJulianDay());

    const WordMemory::DueChoice choice = WordMemory::chooseDue(*f.db, {f.animals}, today.toJulianDay(), 2);
    QVERIFY(choice.words.isEmpty());
    QCOMPARE(choice.nextDue, std::min(dogDue, catDue));
    // Bird, fish and horse are still new and only the cap keeps them back, so an empty choice here
    // does not mean that everything has been learnt.
    QVERIFY(choice.freshLeft);
    const WordMemory::DueChoice house = WordMemory::chooseDue(*f.db, {f.house}, today.toJulianDay(), 0);
    QVERIFY(house.words.isEmpty());
    // Dog and cat have due days, but in the other category: the next day is looked for only among
    // the categories asked for.
    QVERIFY(!house.nextDue);
}

void tst_wordmemory::dueOrder_data()
{
    // Each word's answers, "word date grade" (r right, h almost), at local
    // noon; today is 30 March.  The words a "Due words" test asks, with no
    // new words.
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("due");
    // The dog, answered well twice, is the more stable and the longer overdue.
    QTest::addRow("most overdue first, whatever the stability")
        << QStringList{"dog 2026-01-01 r", "dog 2026-01-03 r", "cat 2026-03-01 r"} << QStringList{"dog", "cat"};
    QTest::addRow("due on the same day: the less stable first")
        << QStringList{"dog 2026-03-01 r", "cat 2026-03-01 r", "cat 2026-03-01 r"} << QStringList{"dog", "cat"};
    // Right once: due two days later.
    QTest::addRow("due today") << QStringList{"dog 2026-03-28 r"} << QStringList{"dog"};
    QTest::addRow("due tomorrow") << QStringList{"dog 2026-03-29 r"} << QStringList{};
    QTest::addRow("almost today: due tomorrow") << QStringList{"dog 2026-03-30 h"} << QStringList{};
}

void tst_wordmemory::dueOrder()
{
    QFETCH(QStringList, answers);
    QFETCH(QStringList, due);
    MemoryFixture f;
    for (const QString &answer : answers) {
        const QStringList part = answer.split(QLatin1Char(' '));
        f.answer(part.at(0) == QLatin1String("dog") ? f.dog : f.cat, QDate::fromString(part.at(1), Qt::ISODate),
                 part.at(2) == QLatin1String("r") ? MGrade::Correct : MGrade::Almost);
    }
    WordMemory::refresh(*f.db, f.parameters, today.toJulianDay());
    const WordMemory::DueChoice choice = WordMemory::chooseDue(*f.db, {f.animals}, today.toJulianDay(), 0);
    QStringList names;
    for (const qint64 id : choice.words)
        names << f.nameOf(id);
    QCOMPARE(names, due);
    QCOMPARE(choice.due, due.size());
    QCOMPARE(WordMemory::countsByCategory(*f.db, today.toJulianDay()).value(f.animals).due, due.size());
    QCOMPARE(WordMemory::forecast(*f.db, {f.animals}, today.toJulianDay(), 1), QVector<int>{int(due.size())});
}

void tst_wordmemory::dayOfAnAnswer_data()
{
    // An answer near midnight somewhere: the day it counts on is the
    // learner's, not Greenwich's.
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("askedAt");
    QTest::addColumn<QDate>("day");
    QTest::addRow("east, just after midnight") << QByteArray("XST-10") << "2026-03-01T14:30:00.000Z" << QDate(2026, 3, 2);
    QTest::addRow("east, just before midnight") << QByteArray("XST-10") << "2026-03-01T13:30:00.000Z" << QDate(2026, 3, 1);
    QTest::addRow("west, in the evening") << QByteArray("YST+10") << "2026-03-02T06:00:00.000Z" << QDate(2026, 3, 1);
    QTest::addRow("west, just after midnight") << QByteArray("YST+10") << "2026-03-02T10:30:00.000Z" << QDate(2026, 3, 2);
}

void tst_wordmemory::dayOfAnAnswer()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, askedAt);
    QFETCH(QDate, day);
    const QByteArray old = qgetenv("TZ");
    const bool had = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", zone);
    tzset();
    const auto restore = qScopeGuard([&] {
        if (had)
            qputenv("TZ", old);
        else
            qunsetenv("TZ");
        tzset();
    });
    MemoryFixture f;
    f.db->Execute(QStringLiteral("INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) VALUES (?, ?, 0, 0, 0)"),
                  Db::dbFailOnError, {f.dog, askedAt});
    WordMemory::refresh(*f.db, f.parameters, day.toJulianDay());
    QCOMPARE(columnOf(*f.db, QStringLiteral("SELECT FirstDay, LastDay FROM WordMemory")),
             QStringList{QStringLiteral("%1 %1").arg(day.toJulianDay())});
    QCOMPARE(WordMemory::newWordsOn(*f.db, day.toJulianDay()), 1);
}

void tst_wordmemory::statisticsFigures()
{
    MemoryFixture f;
    // Reviews of the last 30 days: dog's of 5 March (wrong) and 20 March
    // (almost: remembered), door's of 28 March; not the first answers, not
    // dog's second answer of 5 March, not the cat's repeat of its first day,
    // not door's answer before the 30 days.
    f.answer(f.dog, QDate(2026, 3, 1), MGrade::Correct);
    f.answer(f.dog, QDate(2026, 3, 5), MGrade::Wrong);
    f.answer(f.dog, QDate(2026, 3, 5), MGrade::Correct, 5);
    f.answer(f.dog, QDate(2026, 3, 20), MGrade::Almost);
    f.answer(f.cat, QDate(2026, 3, 25), MGrade::Correct);
    f.answer(f.cat, QDate(2026, 3, 25), MGrade::Wrong, 5);
    f.answer(f.door, QDate(2026, 2, 1), MGrade::Correct);
    f.answer(f.door, QDate(2026, 3, 28), MGrade::WrongCase);

    const Fsrs::Parameters parameters = WordMemory::parametersFor(85);
    const Statistics s = Statistics::read(*f.db, {}, noonOf(today), parameters);
    QCOMPARE(s.reviews, 3);
    // The two remembered are the dog's Almost and the door's WrongCase; only the dog's Wrong of 5
    // March counts as forgotten.
    QCOMPARE(s.recalled, 2);
    QCOMPARE(s.targetRetention, 0.85);
    // Day 0 is 1 March, so index 19 is 20 March and index 4 is 5 March. The inner index is the
    // grade, and both answers of 5 March are counted here, though just the first of them is a
    // review.
    QCOMPARE(s.perDay.at(19), (std::array<int, Statistics::gradeCount>{0, 0, 0, 0, 1}));
    QCOMPARE(s.perDay.at(4), (std::array<int, Statistics::gradeCount>{1, 0, 0, 1, 0}));

    using R = Fsrs::Rating;
    const qint64 day = today.toJulianDay();
    // Unlike the review count, the scheduler takes every answer, including the second one of 5
    // March. The ratings follow the grades, with Almost and WrongCase both as Hard.
    const qint64 dogDue = dueAfter({{QDate(2026, 3, 1), R::Good}, {QDate(2026, 3, 5), R::Again},
                                    {QDate(2026, 3, 5), R::Good}, {QDate(2026, 3, 20), R::Hard}},
                                   parameters);
    const qint64 catDue = dueAfter({{QDate(2026, 3, 25), R::Good}, {QDate(2026, 3, 25), R::Again}}, parameters);
    const qint64 doorDue = dueAfter({{QDate(2026, 2, 1), R::Good}, {QDate(2026, 3, 28), R::Hard}}, parameters);
    QVector<int> forecast(Statistics::forecastDays, 0);
    // An overdue word is counted on the first day: due three days ago gives -3, raised to 0. One
    // due in five days goes to index 5, and one due after the last forecast day is left out.
    for (const qint64 due : {dogDue, catDue, doorDue})
        if (due - day < Statistics::forecastDays)
            ++forecast[int(std::max<qint64>(0, due - day))];
    QCOMPARE(s.forecast, forecast);

    // Each category's words known, due and new, sorted by name.
    const auto isDue = [&](qint64 due) { return due <= day ? 1 : 0; };
    QCOMPARE(s.categories.size(), 2);
    const Statistics::Category &animals = s.categories.at(0);
    QCOMPARE(animals.name, QStringLiteral("German - Animals"));
    QCOMPARE(animals.words, 5);
    QCOMPARE(animals.fresh, 3);
    QCOMPARE(animals.due, isDue(dogDue) + isDue(catDue));
    // Of the five animals only dog and cat have been answered; whichever of them is not due is
    // known, so known, due and new add up to all the words.
    QCOMPARE(animals.known, 2 - animals.due);
    const Statistics::Category &house = s.categories.at(1);
    QCOMPARE(house.name, QStringLiteral("German - House"));
    QCOMPARE(house.fresh, 2);
    QCOMPARE(house.due, isDue(doorDue));

    const Statistics only = Statistics::read(*f.db, {f.house}, noonOf(today), parameters);
    QCOMPARE(only.categories.size(), 1);
    // Limited to the house, only the door's answer of 28 March remains; its first one, of 1
    // February, is no review and lies before the 30 days.
    QCOMPARE(only.reviews, 1);
    QCOMPARE(only.recalled, 1);
    // Hardest words come from the summary: most wrong answers first.
    QCOMPARE(s.hardest.size(), 3);
    QCOMPARE(s.hardest.at(0).english, QStringLiteral("dog"));
    // The Wrong and the Almost are both counted, so an Almost is a wrong answer here although it
    // counts as remembered in the retention.
    QCOMPARE(s.hardest.at(0).wrong, 2);
    QCOMPARE(s.hardest.at(0).lastGrade, int(MGrade::Almost));
}

VELKO_TEST_GUILESS_MAIN(tst_wordmemory)
#include "tst_wordmemory.moc"
