// The statistics window's figures: the day of an answer, read one way for the
// statistics and the summary whichever tool wrote the time, and the charts'
// scales.
#include "common/MainWindow.h"
#include "common/TestEnvironment.h"
#include "common/TestMain.h"

#include "db/Database.h"
#include "progress/AnswerLog.h"
#include "progress/DueRecompute.h"
#include "progress/LocalDays.h"
#include "progress/Statistics.h"
#include "progress/WordMemory.h"
#include "progress/frmStatistics.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <ctime>
#include <memory>
#include <sqlite3.h>

namespace statistics_test {
using SGrade = AnswerCheck::Grade;

// Changing the variable alone isn't enough: tzset() makes the C library read TZ again. The zone
// belongs to the whole process, so it outlives the caller, and cleanup() sets UTC again after each
// test. Call this before any local time is built or read.
void useZone(const QByteArray &zone)
{
    qputenv("TZ", zone);
    tzset();
}

// SQLite's own reading of a text's local day, or -1 where it reads none.
qint64 sqliteDay(const QString &text)
{
    // A fresh database in memory for each call: nothing is carried from one text or zone to the
    // next.
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_stmt *stmt = nullptr;
    // A Julian day begins at noon, so midnight falls on a half. Adding 0.5 before the cast drops
    // the time of day and gives the number QDate::toJulianDay() uses: midnight on 2 March 2026 is
    // 2461101.5, which becomes 2461102, as does every later time that day.
    sqlite3_prepare_v2(db, "SELECT CAST(julianday(?1, 'localtime') + 0.5 AS INTEGER)", -1, &stmt, nullptr);
    // The length is in bytes, two for each UTF-16 unit. Giving it, rather than -1, binds a NUL
    // inside the text along with what follows it, which one row of localDays_data() needs.
    sqlite3_bind_text16(stmt, 1, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
    qint64 day = -1;
    // julianday() gives NULL for a text it can't read, and the cast keeps it NULL. Without the
    // type check it would come back as day 0 instead of -1.
    if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL)
        day = sqlite3_column_int64(stmt, 0);
    // The statement goes first: sqlite3_close() refuses to close a connection that still has one
    // open.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return day;
}

// How another tool may have written the time of an answer.
enum class Form { Program, SqliteNow, SqliteSubsecond, Offset, JulianDay };

// Writes one instant in the given form. The instant stays the same across the forms, give or take
// the fraction of a second a form can hold, so a reader must find the same local day in each of
// them.
QString timeIn(Form form, const QDateTime &at)
{
    const QDateTime utc = at.toUTC();
    switch (form) {
    case Form::Program:
        return AnswerLog::timeText(utc);
    case Form::SqliteNow:
        return utc.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case Form::SqliteSubsecond:
        return utc.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    case Form::Offset:
        // The date in this text may differ from both the local and the UTC one: 23:30 on 1 March
        // in UTC is written as 05:00 on 2 March, +05:30. A reader that takes just the first ten
        // characters gets the wrong day.
        return at.toOffsetFromUtc(5 * 3600 + 30 * 60).toString(Qt::ISODate);
    case Form::JulianDay:
        // toJulianDay() names the day by its noon, so half a day is taken off to reach midnight
        // before the fraction is added: 21:30 on 2 March 2026 is 2461102 - 0.5 + 0.89583333 =
        // 2461102.39583333. Eight decimals are finer than a millisecond, and 'f' keeps the number
        // free of an exponent, a form that is not read.
        return QString::number(utc.date().toJulianDay() - 0.5 + utc.time().msecsSinceStartOfDay() / 86400000.0, 'f', 8);
    }
    return {};
}

// A new database with one language, one category and ten unanswered words. The order of the
// members matters: each initializer uses the ones above it, and on destruction this handle on the
// database goes before the environment it was made in.
struct StatisticsFixture
{
    TestEnvironment env;
    std::shared_ptr<Database> db{Database::open(env.makeDatabase())};
    qint64 german = addLanguage(*db, QStringLiteral("German"));
    qint64 animals = addCategory(*db, QStringLiteral("Animals"), german);
    QVector<qint64> words;

    StatisticsFixture()
    {
        for (int i = 0; i < 10; ++i)
            words << addWord(*db, animals, QStringLiteral("word%1").arg(i), QVariant(), QStringLiteral("Wort%1").arg(i));
    }
    // Inserts the row with plain SQL, so that AskedAt holds exactly the text given, in whatever
    // form. Direction and Hint are always 0 here.
    void answer(qint64 word, const QString &askedAt, SGrade grade)
    {
        db->Execute(QStringLiteral("INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) VALUES (?, ?, 0, ?, 0)"),
                    Db::dbFailOnError, {word, askedAt, int(grade)});
    }
};

// A fixed day handed to Statistics::read() as the present, so that the counts below don't depend
// on when the test runs.
const QDate today(2026, 3, 30);

// The result depends on the zone in force, so useZone() has to come first where the test sets one.
QDateTime localTime(const QDate &day, int hour, int minute = 0)
{
    return QDateTime(day, QTime(hour, minute), Qt::LocalTime);
}

// The count axes of a chart of the window: (its title, min, max, ticks).
QVector<QVariantList> countAxes(QWidget &window, const char *chart)
{
    // Stays empty where the view or its scene is missing. The caller expects exactly one axis, so
    // a missing chart fails there rather than passing unseen.
    QVector<QVariantList> axes;
    auto *view = window.findChild<QGraphicsView *>(QLatin1String(chart));
    if (!view || !view->scene())
        return axes;
    for (QGraphicsItem *item : view->scene()->items()) {
        // Charts and axes are recognised by class name and read through their properties, so no
        // chart header is needed here.
        QGraphicsObject *object = item->toGraphicsObject();
        if (!object || !object->inherits("QChart"))
            continue;
        for (QObject *axis : object->findChildren<QObject *>()) {
            if (!axis->inherits("QValueAxis"))
                continue;
            // The title tells a count axis from other value axes. If the window's titles change,
            // these two must change with them, or no axis is found.
            const QString title = axis->property("titleText").toString();
            if (title == QLatin1String("answers") || title == QLatin1String("words"))
                axes.append({title, axis->property("min"), axis->property("max"), axis->property("tickCount")});
        }
    }
    return axes;
}

// One line of text for each word of the summary, in word order, so that two states can be compared
// as a whole. Nine significant digits hide differences in the last bits of the floating-point
// columns. The loop's 13 must match the number of columns selected.
QStringList summaryRows(Database &db)
{
    QStringList rows;
    db.ReadRows(QStringLiteral("SELECT Word, printf('%.9g', Stability), printf('%.9g', Difficulty), LastDay, DueDay, FirstDay, "
                               "Reviews, Lapses, Answers, Wrong, LastGrade, LastAsked, RightLast3 FROM main.WordMemory ORDER BY Word"),
                [&](const RowReader &row) {
                    QStringList cells;
                    for (int c = 0; c < 13; ++c)
                        cells << row.text(c);
                    rows << cells.join(QLatin1Char(' '));
                });
    return rows;
}

// The words still marked for recomputing. An empty set means that none is waiting; the difference
// between two calls shows what a step marked or finished.
QSet<qint64> staleWords(Database &db)
{
    QSet<qint64> words;
    db.ReadRows(QStringLiteral("SELECT Word FROM main.WordMemoryStale"), [&](const RowReader &row) { words.insert(row.integer(0)); });
    return words;
}

} // namespace statistics_test

class tst_statistics : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each test and after each of its data rows, failed ones included. The tests that
    // set no zone count their days in UTC because of it.
    void cleanup() { statistics_test::useZone("UTC"); }
    void localDays_data();
    void localDays();
    void everyFormGivesTheSameFigures_data();
    void everyFormGivesTheSameFigures();
    void firstOfADayIsTheFirstRecorded();
    void gradesNotStoredByTheProgram_data();
    void gradesNotStoredByTheProgram();
    void categoriesCountAsTheTestTab();
    void retentionChangeInParts_data();
    void retentionChangeInParts();
    void retentionChangeLeavesTheWindowAnswering();
    void countsAreWholeNumbers_data();
    void countsAreWholeNumbers();
};

void tst_statistics::localDays_data()
{
    using namespace statistics_test;
    // An AskedAt text in a zone, the local day it gives (none: not read), and
    // whether SQLite's julianday(text, 'localtime') gives the same.
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<bool>("sqliteToo");
    // The last argument is left out where SQLite must agree. The name goes through "%s" so that a
    // percent sign in it would not be taken for a format.
    const auto row = [](const char *name, const char *zone, const QString &text, const QDate &day, bool sqlite = true) {
        QTest::addRow("%s", name) << QByteArray(zone) << text << day << sqlite;
    };
    // An invalid date stands for a text that is not read; localDays() turns it into -1, the value
    // sqliteDay() gives for NULL.
    const QDate none;
    row("as the program writes it", "UTC", "2026-03-02T09:30:00.000Z", QDate(2026, 3, 2));
    row("late in the UTC day", "UTC", "2026-03-02T23:59:59.999Z", QDate(2026, 3, 2));
    row("as datetime('now') writes it", "UTC", "2026-03-02 23:59:59", QDate(2026, 3, 2));
    row("with milliseconds, space between", "UTC", "2026-03-02 09:30:00.123", QDate(2026, 3, 2));
    row("minutes without seconds", "UTC", "2026-03-02 09:30", QDate(2026, 3, 2));
    // 59.9994 seconds come to 59.999 in milliseconds and stay in the day. In the next row
    // 59.99999999 comes to 60.000, which is midnight of 3 March.
    row("a fraction under the next millisecond", "UTC", "2026-03-02T23:59:59.9994Z", QDate(2026, 3, 2));
    row("a fraction that rounds to the next day", "UTC", "2026-03-02T23:59:59.99999999Z", QDate(2026, 3, 3));
    // 400 digits go beyond the range of a double, which ends near 1.8e308, so reading them as one
    // number and dividing by a power of ten would not work. Only the program's reading is checked
    // here.
    row("a fraction of 400 digits", "UTC", QStringLiteral("2026-03-02T09:30:00.") + QString(400, QChar(u'9')), QDate(2026, 3, 2), false);
    row("spaces and T's between date and time", "UTC", "2026-03-02 TT 09:30", QDate(2026, 3, 2));
    row("a date alone is midnight UTC", "UTC", "2026-03-02", QDate(2026, 3, 2));
    // Midnight UTC is 19:00 of the evening before in New York, five hours behind in winter.
    row("a date alone, west of Greenwich", "America/New_York", "2026-03-02", QDate(2026, 3, 1));
    // The offset is subtracted to reach UTC: 00:30 at +02:00 is 22:30 on 1 March. Below, 22:00 at
    // -05:00 is 03:00 on 3 March, and 05:00 at +05:30 is 23:30 on 1 March.
    row("an offset east, before UTC's midnight", "UTC", "2026-03-02T00:30:00+02:00", QDate(2026, 3, 1));
    row("an offset west, after UTC's midnight", "UTC", "2026-03-02T22:00:00-05:00", QDate(2026, 3, 3));
    row("an offset in half hours", "UTC", "2026-03-02T05:00:00+05:30", QDate(2026, 3, 1));
    row("spaces around the offset", "UTC", "2026-03-02 09:30:00 +02:00 ", QDate(2026, 3, 2));
    row("a lower-case z", "UTC", "2026-03-02T09:30:00z", QDate(2026, 3, 2));
    row("hour 24 is the next midnight", "UTC", "2026-03-02T24:00:00Z", QDate(2026, 3, 3));
    // Days up to 31 are taken in any month and run over into the next one: 31 February is three
    // days past the 28th, so 3 March in 2026. Day 32 is refused further down.
    row("the 31st of April is the 1st of May", "UTC", "2026-04-31T12:00:00Z", QDate(2026, 5, 1));
    row("the 31st of February", "UTC", "2026-02-31 12:00:00", QDate(2026, 3, 3));
    row("a leap day", "UTC", "2028-02-29T12:00:00.000Z", QDate(2028, 2, 29));
    row("a time alone is on 1 January 2000", "UTC", "12:00:00", QDate(2000, 1, 1));
    row("a Julian day as julianday() writes it", "UTC", "2461102.39583333", QDate(2026, 3, 2));
    // 2461101.5 is midnight UTC on 2 March, 19:00 on 1 March in New York.
    row("a Julian day at midnight UTC", "America/New_York", "2461101.5", QDate(2026, 3, 1));
    row("a text ends at a NUL", "UTC", QStringLiteral("2026-03-02T09:30:00Z") + QChar(u'\0') + QStringLiteral("x"),
        QDate(2026, 3, 2));
    // Local midnight in zones with summer time and odd offsets.
    row("summer, just before midnight in Berlin", "Europe/Berlin", "2026-07-01T21:59:59Z", QDate(2026, 7, 1));
    // Berlin is two hours ahead in summer and one in winter, so local midnight is 22:00 UTC here
    // and 23:00 UTC in the next row.
    row("summer, midnight in Berlin", "Europe/Berlin", "2026-07-01T22:00:00Z", QDate(2026, 7, 2));
    row("winter, midnight in Berlin", "Europe/Berlin", "2026-01-01T23:00:00Z", QDate(2026, 1, 2));
    // Three and a half hours behind UTC: local midnight falls at 03:30 UTC, so an offset in whole
    // hours would get one of these two rows wrong.
    row("just before midnight in St. John's", "America/St_Johns", "2026-03-03T03:29:59Z", QDate(2026, 3, 2));
    row("midnight in St. John's", "America/St_Johns", "2026-03-03T03:30:00Z", QDate(2026, 3, 3));
    // Tehran's summer time ended at midnight, half past the UTC hour: the
    // offset changes inside the hour.
    row("summer time ends at midnight inside the hour", "Asia/Tehran", "2021-09-21T19:45:00Z", QDate(2021, 9, 21));
    // 19:15 UTC is 23:45 at +04:30. At 19:30 the clock goes back an hour, so 19:45 in the row
    // above is 23:15 at +03:30, still the 21st. One offset taken for the whole UTC hour would make
    // it 00:15 on the 22nd.
    row("the same hour before the change", "Asia/Tehran", "2021-09-21T19:15:00Z", QDate(2021, 9, 21));
    // 10:00 UTC plus fourteen hours is exactly midnight of 3 March.
    row("fourteen hours east", "Pacific/Kiritimati", "2026-03-02T10:00:00Z", QDate(2026, 3, 3));
    row("the first year", "UTC", "0001-01-01T12:00:00.000Z", QDate(1, 1, 1));
    row("the last day", "UTC", "9999-12-31T12:00:00Z", QDate(9999, 12, 31));
    // Noon UTC is already 02:00 on 1 January 10000 there, a year past four digits, so there is no
    // day to give.
    row("past the last day where it is read", "Pacific/Kiritimati", "9999-12-31T12:00:00Z", none);
    // Not read.
    row("empty", "UTC", "", none);
    row("no such month", "UTC", "2026-13-02T09:30:00.000Z", none);
    row("no such day", "UTC", "2026-03-32", none);
    row("hour 25", "UTC", "2026-03-02T25:00", none);
    row("minute 60", "UTC", "2026-03-02T09:60", none);
    row("a leap second", "UTC", "2026-03-02T23:59:60Z", none);
    row("an offset over 14 hours", "UTC", "2026-03-02T09:30:00+15:00", none);
    row("an offset without its colon", "UTC", "2026-03-02T09:30:00+0200", none);
    row("a zone without a time", "UTC", "2026-03-02Z", none);
    row("one-digit month and day", "UTC", "2026-3-2", none);
    row("a dot without a fraction", "UTC", "2026-03-02T09:30:00.Z", none);
    row("something after the time", "UTC", "2026-03-02T09:30:00 yesterday", none);
    row("letters for digits", "UTC", "abcd-ef-ghTij:kl:mn", none);
    // Unicode counts these as digits too, but only the ASCII ones make a date.
    row("wide digits", "UTC", QString::fromUtf8("２０２６-03-02T09:30:00Z"), none);
    // The sign fills the place of a digit, so "-026" has the four characters of a year; a plain
    // conversion to a number would accept it.
    row("a sign before the year", "UTC", "-026-03-02T09:30:00.000Z", none);
    // SQLite reads these, the program does not: they name no answer's time.
    row("now", "UTC", "now", none, false);
    row("year zero", "UTC", "0000-03-02T09:30:00.000Z", none, false);
    row("a number with an exponent", "UTC", "2.461102e6", none, false);
}

// One reading of an answer's day, and SQLite's on everything it reads too.
void tst_statistics::localDays()
{
    using namespace statistics_test;
    QFETCH(QByteArray, zone);
    QFETCH(QString, text);
    QFETCH(QDate, day);
    QFETCH(bool, sqliteToo);
    // The zone is set before the LocalDays object exists, so no offset it keeps can come from the
    // zone of an earlier row.
    useZone(zone);
    WordMemory::LocalDays days;
    const qint64 expected = day.isValid() ? day.toJulianDay() : -1;
    QCOMPARE(days.of(text), expected);
    QCOMPARE(days.of(text), expected); // the offset kept gives the same day
    if (sqliteToo)
        QCOMPARE(sqliteDay(text), expected);
}

void tst_statistics::everyFormGivesTheSameFigures_data()
{
    using namespace statistics_test;
    // The form travels as an int, which a test data column takes without the enum being registered
    // as a metatype. Form::Program has no row: it is what the others are measured against.
    QTest::addColumn<int>("form");
    QTest::addRow("datetime('now')") << int(Form::SqliteNow);
    QTest::addRow("datetime('now', 'subsec')") << int(Form::SqliteSubsecond);
    QTest::addRow("an offset from UTC") << int(Form::Offset);
    QTest::addRow("julianday('now')") << int(Form::JulianDay);
}

// The same answers written by another tool give the same figures as the
// program's own, in the summary (known, due) and in the days shown.
void tst_statistics::everyFormGivesTheSameFigures()
{
    using namespace statistics_test;
    QFETCH(int, form);
    useZone("America/New_York");
    // Each call builds its own database, so the two sets of figures share nothing but the fixed
    // present and the zone.
    const auto figures = [](Form form) {
        StatisticsFixture f;
        // Five words answered right on three days, one of them late in the
        // local evening (the next day in UTC); five answered wrong today.
        for (int i = 0; i < 5; ++i) {
            // The local days are 10, 21 and 29 March, all in summer time, four hours behind UTC.
            // 23:30 is thus 03:30 UTC of the next day: counted by UTC, the answers of 29 March
            // would land on today.
            for (const int back : {20, 9, 1})
                f.answer(f.words.at(i), timeIn(form, localTime(today.addDays(-back), 23, 30)), SGrade::Correct);
            f.answer(f.words.at(5 + i), timeIn(form, localTime(today, 8)), SGrade::Wrong);
        }
        return Statistics::read(*f.db, {}, localTime(today, 12).toUTC());
    };
    // The program's own form is checked against plain numbers first, since two equally empty
    // results would also compare equal.
    const Statistics own = figures(Form::Program);
    QCOMPARE(own.known, 5);
    // Five words with three answers each and five with one: 15 + 5 = 20.
    QCOMPARE(own.answersInDays(), 20);
    // A word's first answer is no review, as there is nothing to recall yet. That leaves the
    // second and third days of five words, 5 x 2 = 10; today's wrong answers are all first ones.
    QCOMPARE(own.reviews, 10);
    const Statistics other = figures(Form(form));
    QCOMPARE(other.known, own.known);
    QCOMPARE(other.shaky, own.shaky);
    QCOMPARE(other.answersInDays(), own.answersInDays());
    QCOMPARE(other.perDay, own.perDay);
    QCOMPARE(other.reviews, own.reviews);
    QCOMPARE(other.recalled, own.recalled);
    QCOMPARE(other.forecast, own.forecast);
    QCOMPARE(other.categories.at(0).due, own.categories.at(0).due);
    // The hardest words' last day too.
    QCOMPARE(own.hardest.size(), 5);
    QCOMPARE(own.hardest.at(0).lastDay, today);
    QCOMPARE(other.hardest.size(), own.hardest.size());
    QCOMPARE(other.hardest.at(0).lastDay, own.hardest.at(0).lastDay);
}

// A review's verdict is the first answer recorded that day, whatever form
// its time was written in (a space sorts before a T).
void tst_statistics::firstOfADayIsTheFirstRecorded()
{
    using namespace statistics_test;
    StatisticsFixture f;
    const qint64 word = f.words.at(0);
    f.answer(word, QStringLiteral("2026-03-10T10:00:00.000Z"), SGrade::Correct);
    f.answer(word, QStringLiteral("2026-03-29T10:00:00.000Z"), SGrade::Wrong);
    // Recorded last and later in the day, yet its text sorts before the row above. Taken in text
    // order it would decide the day, and recalled would be 1.
    f.answer(word, QStringLiteral("2026-03-29 23:00:00"), SGrade::Correct);
    const Statistics s = Statistics::read(*f.db, {}, QDateTime(today, QTime(12, 0), Qt::UTC));
    QCOMPARE(s.answersInDays(), 3);
    // The answer of 10 March is the word's first, and the two of 29 March make one review between
    // them, while all three count as answers.
    QCOMPARE(s.reviews, 1);
    QCOMPARE(s.recalled, 0);
}

void tst_statistics::gradesNotStoredByTheProgram_data()
{
    // A grade another tool wrote, as an SQL value.
    QTest::addColumn<QString>("grade");
    QTest::addRow("NULL") << "NULL";
    QTest::addRow("a text") << "'right'";
    QTest::addRow("a fraction") << "0.5";
    QTest::addRow("out of range") << "99";
    QTest::addRow("negative") << "-1";
}

// Anything but a grade the program writes counts as wrong, in the chart of
// the days and in the true retention alike: a NULL read as 0 was "correct".
void tst_statistics::gradesNotStoredByTheProgram()
{
    using namespace statistics_test;
    QFETCH(QString, grade);
    StatisticsFixture f;
    const qint64 word = f.words.at(0);
    // The second answer can only count as a review if there is one before it, so a right one is
    // recorded first.
    f.answer(word, QStringLiteral("2026-03-10T10:00:00.000Z"), SGrade::Correct);
    f.db->Execute(QStringLiteral("INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) "
                                 "VALUES (?, '2026-03-29T10:00:00.000Z', 0, %1, 0)").arg(grade),
                  Db::dbFailOnError, {word});
    const Statistics s = Statistics::read(*f.db, {}, QDateTime(today, QTime(12, 0), Qt::UTC));
    QCOMPARE(s.answersInDays(), 2);
    // The last entry of perDay is today, 30 March, so the one before it is 29 March, the day of
    // the odd grade. Inside a day the counts are indexed by grade.
    const auto &day = s.perDay.at(Statistics::dayCount - 2);
    QCOMPARE(day.at(int(SGrade::Wrong)), 1);
    QCOMPARE(day.at(int(SGrade::Correct)), 0);
    QCOMPARE(s.reviews, 1);
    QCOMPARE(s.recalled, 0);
}

// The statistics count each category's words as the Test tab's list does
// (WordMemory::countsByCategory): read in their own pass over the words, the
// two must not drift apart.
void tst_statistics::categoriesCountAsTheTestTab()
{
    using namespace statistics_test;
    StatisticsFixture f;
    // A second category, so that counts put under the wrong one would show. Its words follow the
    // ten of Animals at indexes 10 to 13.
    const qint64 house = addCategory(*f.db, QStringLiteral("House"), f.german);
    for (int i = 0; i < 4; ++i)
        f.words << addWord(*f.db, house, QStringLiteral("h%1").arg(i), QVariant(), QStringLiteral("H%1").arg(i));
    const SGrade grades[] = {SGrade::Correct, SGrade::Wrong, SGrade::Almost, SGrade::WrongArticle};
    // Word i gets i % 5 answers, so words 0, 5 and 10 stay fresh and the others have one to four.
    // The days run from 59 to 12 days ago, none in the future: word 9's last is -60 + 39 + 9 =
    // -12. The grades rotate: word 9 gets Wrong, Almost, WrongArticle, Correct.
    for (int i = 0; i < f.words.size(); ++i)
        for (int a = 0; a < i % 5; ++a)
            f.answer(f.words.at(i), AnswerLog::timeText(QDateTime(today.addDays(-60 + 13 * a + i), QTime(10, 0), Qt::UTC)),
                     grades[(i + a) % 4]);
    const Statistics s = Statistics::read(*f.db, {}, QDateTime(today, QTime(12, 0), Qt::UTC));
    // Takes the day as a number where read() takes an instant. The two name the same day because
    // the zone is UTC here.
    const auto counts = WordMemory::countsByCategory(*f.db, today.toJulianDay());
    QCOMPARE(s.categories.size(), 2);
    int shaky = 0, known = 0;
    for (const Statistics::Category &category : s.categories) {
        const WordMemory::CategoryCounts c = counts.value(category.id);
        QCOMPARE(category.words, c.words);
        QCOMPARE(category.due, c.due);
        QCOMPARE(category.fresh, c.fresh);
        // A category's known words are held against known(), the total further down against the
        // sum of rightThree.
        QCOMPARE(category.known, c.known());
        shaky += c.shaky;
        known += c.rightThree;
    }
    QCOMPARE(s.shaky, shaky);
    QCOMPARE(s.known, known);
    // Guards the comparisons above: they would also hold if every count were 0.
    QVERIFY(s.shaky > 0 && s.categories.at(0).due > 0 && s.categories.at(0).fresh > 0);
    // Limiting the read to one category must leave that category's own figures as they were.
    const Statistics one = Statistics::read(*f.db, {house}, QDateTime(today, QTime(12, 0), Qt::UTC));
    QCOMPARE(one.categories.size(), 1);
    QCOMPARE(one.categories.at(0).words, counts.value(house).words);
    QCOMPARE(one.categories.at(0).due, counts.value(house).due);
}

void tst_statistics::retentionChangeInParts_data()
{
    QTest::addColumn<int>("words");   // rows marked in a part
    QTest::addColumn<int>("answers"); // answers recomputed in a part
    QTest::addRow("a word a part") << 1 << 1;
    QTest::addRow("a few rows a part") << 3 << 7;
    // Well above the ten words and their 1 + 2 + ... + 10 = 55 answers, so neither limit is
    // reached.
    QTest::addRow("all in one part each") << 1000 << 100000;
}

// A new retention's due days are worked out in parts of bounded rows, the
// event loop turning between two of them, and end as refresh() makes them
// in one go.
void tst_statistics::retentionChangeInParts()
{
    using namespace statistics_test;
    QFETCH(int, words);
    QFETCH(int, answers);
    StatisticsFixture f;
    QHash<qint64, int> answersOf;
    // Word i gets i + 1 answers, four days apart from 40 days ago, so the words differ in how much
    // work they cost. answersOf keeps that cost for the check of each part.
    for (int i = 0; i < f.words.size(); ++i) {
        for (int a = 0; a <= i; ++a)
            f.answer(f.words.at(i), AnswerLog::timeText(QDateTime(today.addDays(-40 + 4 * a), QTime(9, i), Qt::UTC)),
                     (a + i) % 3 ? SGrade::Correct : SGrade::Wrong);
        answersOf.insert(f.words.at(i), i + 1);
    }
    const Fsrs::Parameters before = WordMemory::parametersFor(90);
    const Fsrs::Parameters after = WordMemory::parametersFor(80);
    // The order matters. The result for the new retention is made in one go and kept, then the
    // summary is taken back to the old one so that there is work left to do in parts. The check
    // that the two differ keeps the final comparison from passing on an unchanged summary.
    WordMemory::refresh(*f.db, after);
    const QStringList expected = summaryRows(*f.db);
    WordMemory::refresh(*f.db, before);
    QVERIFY(summaryRows(*f.db) != expected);

    DueRecompute recompute(f.db, after);
    recompute.setPartSize(words, answers);
    QVector<int> turned;
    QObject turns; // goes first: a turn still waiting is dropped with it
    // The marks as they stood after the last part seen; each part is measured by the difference
    // from them.
    QSet<qint64> stale = staleWords(*f.db);
    QString fault;
    connect(&recompute, &DueRecompute::partDone, this, [&](int part) {
        // The timer set in part 1 must have fired before part 2 reports, and so on. It can fire
        // only when control has returned to the event loop, so a recompute that ran its parts in
        // one loop would be caught here.
        if (part > 1 && !turned.contains(part - 1))
            fault += QStringLiteral("no turn of the event loop before part %1; ").arg(part);
        QTimer::singleShot(0, &turns, [&turned, part] { turned << part; });
        const QSet<qint64> now = staleWords(*f.db);
        // Newly marked words make the set grow, by no more than the limit for a part.
        if (now.size() > stale.size() + words)
            fault += QStringLiteral("part %1 marked %2 rows; ").arg(part).arg(now.size() - stale.size());
        int recomputed = 0;
        // Words gone from the set were finished in this part; their answers add up to its cost.
        for (const qint64 word : stale - now)
            recomputed += answersOf.value(word);
        // A single word may exceed the limit, since a word is not split: with a limit of 1, the
        // word with ten answers still has to be done in one part.
        if ((stale - now).size() > 1 && recomputed > answers)
            fault += QStringLiteral("part %1 recomputed %2 answers; ").arg(part).arg(recomputed);
        stale = now;
    });
    // Connected before the start so that the signal can't be missed.
    QSignalSpy finished(&recompute, &DueRecompute::finished);
    recompute.start();
    QVERIFY(!recompute.parts()); // nothing before the event loop turns
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // At least one part that marks rows and one that recomputes them, even when each fits in one.
    QVERIFY(recompute.parts() >= 2);
    QCOMPARE(summaryRows(*f.db), expected);
    QVERIFY(staleWords(*f.db).isEmpty());
    // Current now: a read has nothing left to do.
    QCOMPARE(WordMemory::refresh(*f.db, after), WordMemory::Source::File);
    QCOMPARE(summaryRows(*f.db), expected);
}

// A new retention on the Options tab: the window's event loop turns while
// the due days are being worked out, and the due counts follow at the end.
void tst_statistics::retentionChangeLeavesTheWindowAnswering()
{
    using namespace statistics_test;
    MainWindow::Options options;
    options.seed = [](Database &db) {
        const qint64 category = addCategory(db, QStringLiteral("Animals"), addLanguage(db, QStringLiteral("German")));
        // One right answer for each word, dated back from the real clock, a day further for each
        // word.
        for (int i = 0; i < 20; ++i) {
            const qint64 word = addWord(db, category, QStringLiteral("w%1").arg(i), QVariant(), QStringLiteral("W%1").arg(i));
            db.Execute(QStringLiteral("INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) VALUES (?, ?, 0, 0, 0)"),
                       Db::dbFailOnError, {word, AnswerLog::timeText(QDateTime::currentDateTimeUtc().addDays(-i))});
        }
    };
    MainWindow window(options);
    Database &db = window.db();
    // Brings the summary up to date at 90 percent first, so that the words found stale later come
    // from the change to 80 alone.
    WordMemory::refresh(db, WordMemory::parametersFor(90));
    // The retention stored with the summary, as a fraction, and the number of words still to be
    // recomputed. (0.8, 0) is the finished state.
    const auto state = [&] {
        double retention = 0;
        db.ReadRows(QStringLiteral("SELECT Retention FROM main.WordMemoryRetention"),
                    [&](const RowReader &row) { retention = row.value(0).toDouble(); });
        return std::pair<double, int>(retention, int(staleWords(db).size()));
    };
    QVector<std::pair<double, int>> seen;
    QTimer watch;
    // An interval of 0 fires whenever the event loop comes round, so a sample is taken between the
    // parts of the work.
    watch.setInterval(0);
    connect(&watch, &QTimer::timeout, this, [&] { seen << state(); });
    watch.start();
    window.control<QSpinBox>("spnRetention")->setValue(80);
    // Waits for the last sample as well as the live state, so that the samples cover the work to
    // its end. isEmpty() is tested before constLast(), which needs an element.
    QTRY_VERIFY_WITH_TIMEOUT(state() == std::pair(0.8, 0) && !seen.isEmpty() && seen.constLast() == std::pair(0.8, 0), 20000);
    watch.stop();
    // A sample with the new retention and words still stale can only have been taken midway. Had
    // the work been done in one go, the samples would go straight from the old state to the
    // finished one.
    QVERIFY2(std::any_of(seen.cbegin(), seen.cend(), [](const auto &s) { return s.first == 0.8 && s.second > 0; }),
             "the event loop did not turn while the due days were worked out");
}

void tst_statistics::countsAreWholeNumbers_data()
{
    QTest::addColumn<int>("most"); // answers of the busiest day, words due on the busiest day
    // The small counts are the hard ones, where dividing the range evenly soon gives fractions: 0
    // to 1 with five ticks would step by 0.25.
    for (const int most : {1, 2, 3, 4, 5, 6, 7, 11, 17, 99, 1000, 12345})
        QTest::addRow("%d", most) << most;
}

// The charts' count axes have ticks at distinct whole numbers, from 0 to at
// least the largest count, and a handful of them.
void tst_statistics::countsAreWholeNumbers()
{
    using namespace statistics_test;
    QFETCH(int, most);
    // The figures are filled in by hand, with no database, so that the largest count is exactly
    // the one wanted.
    Statistics figures;
    figures.firstDay = QDate::currentDate().addDays(1 - Statistics::dayCount);
    figures.perDay.resize(Statistics::dayCount);
    // Five counts, one for each grade. The busiest day is the last and a single answer sits on the
    // first, so both ends of the range have a bar.
    figures.perDay[Statistics::dayCount - 1] = {most, 0, 0, 0, 0};
    figures.perDay[0] = {0, 0, 0, 1, 0};
    figures.forecast = QVector<int>(Statistics::forecastDays, 0);
    figures.forecast[3] = most;
    // One more than the words due, so the forecast never asks for more words than there are.
    figures.words = most + 1;
    frmStatistics window(figures, QStringLiteral("Categories: German - Animals"), nullptr);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    for (const char *chart : {"chtDays", "chtForecast"}) {
        const QVector<QVariantList> axes = countAxes(window, chart);
        // Also fails where the chart or its titled axis was not found, before the indexes below
        // are used.
        QCOMPARE(axes.size(), 1);
        const double min = axes.at(0).at(1).toDouble();
        const double max = axes.at(0).at(2).toDouble();
        const int ticks = axes.at(0).at(3).toInt();
        QCOMPARE(min, 0.0);
        QVERIFY2(max >= most, qPrintable(QStringLiteral("%1 up to %2").arg(chart).arg(max)));
        // The lower bound also keeps the division below from dividing by zero.
        QVERIFY2(ticks >= 2 && ticks <= 6, qPrintable(QStringLiteral("%1: %2 ticks").arg(chart).arg(ticks)));
        // Ticks are evenly spread, so whole numbers at every tick come down to a whole step from
        // 0: an axis to 8 with five ticks steps by 2 and passes, one to 7 steps by 1.75 and fails.
        const double step = (max - min) / (ticks - 1);
        QVERIFY2(step >= 1 && step == std::floor(step),
                 qPrintable(QStringLiteral("%1: ticks %2 apart").arg(chart).arg(step)));
    }
}

// The moc output is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
VELKO_TEST_MAIN(tst_statistics)
#include "tst_statistics.moc"
