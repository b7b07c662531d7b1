// Recorded answers at scale: keeping and writing one verdict, answering in
// the window, and opening the statistics, on a vocabulary to which this
// program adds `--answers` made-up answers over the last year.
//   bench_progress --db FILE [--answers N] [--repeat N]
#include "bench/BenchSupport.h"

#include "app/Failure.h"
#include "db/Database.h"
#include "progress/AnswerLog.h"
#include "progress/DueRecompute.h"
#include "progress/Progress.h"
#include "progress/Statistics.h"
#include "progress/WordMemory.h"
#include "progress/frmStatistics.h"
#include "ui/WidgetResources.h"
#include "progress/Practice.h"
#include "quiz/TestRun.h"
#include "quiz/TestTab.h"
#include "window/frmGlobal.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// The settings of one run. The defaults make a million answers and take the quick measurements 11
// times; the slower ones run qMax(3, repeat / 3) times, so 3 by default and 10 with --repeat 30.
struct Options
{
    // The vocabulary to start from. main copies it into a temporary folder and works on the copy,
    // so the answers are not added to this file.
    QString db;
    int answers = 1000000;
    int repeat = 11;
};

// Reads the arguments as pairs of a name and a value. A pair with another name is skipped whole,
// and without --db the process ends here with code 2. main calls this before it makes its
// temporary folder, because std::exit does not run the destructors of main's locals.
Options parse(const QStringList &args)
{
    Options options;
    // The bound i + 1 keeps the value's index within the list, so a name left without a value at
    // the end is ignored: "--db a.mdb --repeat" keeps repeat at 11.
    for (qsizetype i = 0; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--db"))
            options.db = args.at(i + 1);
        else if (args.at(i) == QLatin1String("--answers"))
            options.answers = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("--repeat"))
            options.repeat = args.at(i + 1).toInt();
    }
    if (options.db.isEmpty()) {
        std::fprintf(stderr, "usage: bench_progress --db FILE [--answers N] [--repeat N]\n");
        std::exit(2);
    }
    return options;
}

// Numbers for the row titles, grouped the English way whatever the machine's locale: 1000000
// becomes "1,000,000".
QString count(qint64 n)
{
    return QLocale(QLocale::English).toString(n);
}

// Reads a single number; the query has to name its column v, as in "COUNT(*) AS v".
qint64 scalar(Database &db, const QString &sql)
{
    auto rs = db.OpenRecordset(sql, Db::dbOpenSnapshot);
    return rs->Field(QStringLiteral("v")).toLongLong();
}

// Answers spread over every word and the last 365 days, made by SQLite in one
// statement: 60 % right, the rest spread over the other grades.
void addAnswers(Database &db, int answers)
{
    // The largest ID, not the number of words: the remainder plus 1 below yields numbers from 1 up
    // to this one, whether or not a word has that ID.
    const qint64 words = scalar(db, QStringLiteral("SELECT MAX(ID) AS v FROM Words"));
    db.Execute(QStringLiteral("BEGIN"));
    // The large multiplier scatters neighbouring i over the words. The age of answer i is a whole
    // number of 1000-second steps, up to 31,536 of them (365 days), plus i % 997 seconds that stay
    // within the step. With 1,000,000 answers, i = 1 is 31535 * 1000 + 1 = 31,535,001 seconds old
    // and the last is 9 seconds old. QString::arg replaces only a % followed directly by a digit,
    // so the strftime codes and the spaced remainder operators stay as they are.
    db.Execute(QStringLiteral(
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                   "INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) "
                   "SELECT (i * 2654435761) % %2 + 1, "
                   "strftime('%Y-%m-%dT%H:%M:%fZ', 'now', '-' || ((%1 - i) * 31536 / %1 * 1000 + i % 997) || ' seconds'), "
                   "i % 2, CASE WHEN (i * 40503) % 10 < 6 THEN 0 ELSE (i * 40503) % 10 - 6 END, (i % 7 = 0) FROM n")
                   .arg(answers)
                   .arg(words),
               Db::dbFailOnError);
    db.Execute(QStringLiteral("COMMIT"));
}

// The statistics' figures as they were read before the per-word summary:
// each word's last three answers by a subquery of its own, the hardest words
// grouped from every answer, the days' answers by SQLite's local time.  Kept
// here only as the "before" figure.
void statisticsBeforeSummary(Database &db)
{
    // Last is NULL for a word without answers, which the second sum counts and the third passes
    // over. Right3 counts grade 0 among the latest three answers, so it is 3 only when there are
    // three and all have that grade; a word with two such answers gives 2. The empty callbacks
    // drop the rows, since only the time of reading them matters.
    db.ReadRows(QStringLiteral("SELECT COUNT(*), SUM(Last IS NULL), SUM(Last <> 0), SUM(Right3 = 3) FROM (SELECT "
                               "(SELECT Grade FROM Answers WHERE Answers.Word = Words.ID "
                               "ORDER BY AskedAt DESC, ID DESC LIMIT 1) AS Last, "
                               "(SELECT COUNT(*) FROM (SELECT Grade FROM Answers WHERE Answers.Word = Words.ID "
                               "ORDER BY AskedAt DESC, ID DESC LIMIT 3) WHERE Grade = 0) AS Right3 FROM Words)"),
                [](const RowReader &) {});
    db.ReadRows(QStringLiteral("SELECT Word, COUNT(*) AS Wrong FROM Answers WHERE Grade <> 0 GROUP BY Word "
                               "ORDER BY Wrong DESC, Word LIMIT 20"),
                [](const RowReader &) {});
    // 29 days back and today make 30 local days.
    const QDate first = QDate::currentDate().addDays(-29);
    db.ReadRows(QStringLiteral("SELECT date(AskedAt, 'localtime') AS Day, Grade, COUNT(*) AS N FROM Answers "
                               "WHERE AskedAt >= ? AND Word IN (SELECT ID FROM Words) GROUP BY Day, Grade"),
                {AnswerLog::timeText(first.startOfDay())}, [](const RowReader &) {});
}

// The per-word memory summary: built once, then what reads it.
void memorySummary(const QString &path, const Options &options)
{
    // The order of the steps matters: the old queries, the one full build, the reads that rely on
    // it, the retention changes, then the new answers. The pointer is shared because DueRecompute
    // and AnswerLog::attach are both handed it.
    std::shared_ptr<Database> db = Database::open(path);
    const qint64 words = scalar(*db, QStringLiteral("SELECT COUNT(*) AS v FROM Words"));
    const qint64 answers = scalar(*db, QStringLiteral("SELECT COUNT(*) AS v FROM Answers"));
    const QString scale = QStringLiteral("%1 words, %2 answers").arg(count(words), count(answers));
    const Fsrs::Parameters parameters = WordMemory::parametersFor(90);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Taken from the one reading of the clock above, so every run asks about the same local day,
    // even when the benchmark passes midnight.
    const qint64 today = WordMemory::dayOf(now.toLocalTime().date());

    Timings before;
    for (int r = 0; r < qMax(3, options.repeat / 3); ++r)
        before.add(measure([&] { statisticsBeforeSummary(*db); }));
    printRow({QStringLiteral("before: statistics figures as read without the summary, %1").arg(scale), ms(before.median()),
              QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("report"), QStringLiteral("-")});

    // A single timing, not a median: later calls start from the summary this one leaves behind.
    const Timing rebuild = measure([&] { WordMemory::refresh(*db, parameters); });
    printRow({QStringLiteral("memory summary built from every answer (once), %1").arg(scale), ms(rebuild),
              QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("< 30 s"), yesNo(rebuild.cpu < 30000)});

    Timings counts, choice, statistics;
    for (int r = 0; r < options.repeat; ++r) {
        // The refresh is part of the timed work here and in the choice below, so each figure
        // covers bringing the summary up to date as well as reading it.
        counts.add(measure([&] {
            WordMemory::refresh(*db, parameters);
            WordMemory::countsByCategory(*db, today);
        }));
        choice.add(measure([&] {
            WordMemory::refresh(*db, parameters);
            WordMemory::chooseDue(*db, {}, today, 20);
        }));
    }
    for (int r = 0; r < qMax(3, options.repeat / 3); ++r)
        statistics.add(measure([&] { Statistics::read(*db, {}, now, parameters); }));
    printRow({QStringLiteral("due counts of every category, %1").arg(scale), ms(counts.median()), QStringLiteral("-"),
              QStringLiteral("-"), QStringLiteral("< 100 ms"), yesNo(counts.median().cpu < 100)});
    printRow({QStringLiteral("due words of every category chosen for a test, %1").arg(scale), ms(choice.median()),
              QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("report"), QStringLiteral("-")});
    printRow({QStringLiteral("after: statistics figures with forecast and retention, every word, %1").arg(scale),
              ms(statistics.median()), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("< 200 ms"),
              yesNo(statistics.median().cpu < 200)});

    // A new retention recomputes every due day: in one go as a read does
    // it, and in the parts the Options tab runs between turns of the event
    // loop, of which the longest is what the window waits at most.
    const Timing oneGo = measure([&] { WordMemory::refresh(*db, WordMemory::parametersFor(85)); });
    printRow({QStringLiteral("retention change, every due day in one go, %1").arg(scale), ms(oneGo), QStringLiteral("-"),
              QStringLiteral("-"), QStringLiteral("report"), QStringLiteral("-")});
    // The refresh above left the summary at 85, so going back to 90 gives the parts a retention
    // change of their own to make. It also leaves the summary at the parameters used after the 100
    // new answers, whose timing would otherwise include another retention change.
    DueRecompute recompute(db, parameters);
    Timings parts;
    // step says whether work remains; the last call, which returns false, is timed and counted as
    // a part too.
    for (bool more = true; more;)
        parts.add(measure([&] { more = recompute.step(); }));
    double all = 0;
    for (const double part : parts.wall)
        all += part;
    printRow({QStringLiteral("retention change in parts, the longest of %1 parts, %2").arg(parts.wall.size()).arg(scale),
              ms(parts.slowest()), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("< 16 ms"),
              yesNo(parts.slowest().cpu < 16)});
    printRow({QStringLiteral("retention change in parts, all of them, %1").arg(scale), ms(all), QStringLiteral("-"),
              QStringLiteral("-"), QStringLiteral("report"), QStringLiteral("-")});

    // A test's worth of answers makes their words stale: the next read
    // recomputes them.
    AnswerLog log;
    log.attach(db);
    // The factor 997 spreads the answers over the IDs from 1 to the number of words: with 100,000
    // words, i = 99 gives 98,704, and all 100 words differ.
    for (int i = 0; i < 100; ++i)
        log.record({1 + i * 997 % words, now, 0, AnswerCheck::Grade::Correct, false});
    // The refresh reads the database, so the kept answers have to be written before it is timed.
    log.flush();
    const Timing stale = measure([&] { WordMemory::refresh(*db, parameters); });
    printRow({QStringLiteral("memory summary after 100 new answers, %1").arg(scale), ms(stale), QStringLiteral("-"),
              QStringLiteral("-"), QStringLiteral("report"), QStringLiteral("-")});
}

// Works on the file as memorySummary left it, so its titles count 100 answers more: 1,000,100 by
// default, if the copied vocabulary held none.
void keepAndWrite(const QString &path, const Options &options)
{
    std::shared_ptr<Database> db = Database::open(path);
    const qint64 words = scalar(*db, QStringLiteral("SELECT COUNT(*) AS v FROM Words"));
    const qint64 answers = scalar(*db, QStringLiteral("SELECT COUNT(*) AS v FROM Answers"));
    const QString scale = QStringLiteral("%1 words, %2 answers").arg(count(words), count(answers));
    AnswerLog log;
    log.attach(db);

    Timings keep;
    for (int i = 0; i < 1000; ++i)
        keep.add(measure([&] { log.record({1 + i % words, QDateTime::currentDateTimeUtc(), 0, AnswerCheck::Grade::Wrong, false}); }));
    // Writes the thousand kept verdicts outside any timing; left waiting, they would be added to
    // the first timed flush below.
    log.flush();
    printRow({QStringLiteral("keep one verdict, %1").arg(scale), ms(keep.median()), QStringLiteral("-"),
              QStringLiteral("-"), QStringLiteral("< 1 ms"), yesNo(keep.median().cpu < 1.0)});

    for (const bool sync : {true, false}) {
        if (!sync)
            db->Execute(QStringLiteral("PRAGMA synchronous = OFF"));
        Timings write;
        for (int r = 0; r < options.repeat; ++r) {
            // Recorded outside the timing, one before each flush, so the figure is that of writing
            // a single verdict.
            log.record({1 + r * 37 % words, QDateTime::currentDateTimeUtc(), 1, AnswerCheck::Grade::Correct, false});
            write.add(measure([&] { log.flush(); }));
        }
        printRow({sync ? QStringLiteral("write one verdict (its own commit), %1").arg(scale)
                       : QStringLiteral("write one verdict, no disk sync (index cost), %1").arg(scale),
                  ms(write.median()), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("report"),
                  QStringLiteral("-")});
    }

    Timings all, ten;
    for (int r = 0; r < qMax(3, options.repeat / 3); ++r) {
        all.add(measure([&] { Statistics::read(*db, {}, QDateTime::currentDateTimeUtc()); }));
        ten.add(measure([&] { Statistics::read(*db, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, QDateTime::currentDateTimeUtc()); }));
    }
    printRow({QStringLiteral("statistics figures, every word, %1").arg(scale), ms(all.median()), QStringLiteral("-"),
              QStringLiteral("-"), QStringLiteral("report"), QStringLiteral("-")});
    printRow({QStringLiteral("statistics figures, 10 categories, %1").arg(scale), ms(ten.median()), QStringLiteral("-"),
              QStringLiteral("-"), QStringLiteral("report"), QStringLiteral("-")});
}

void inTheWindow(const QString &path, const Options &options)
{
    BenchWindow bench(path);
    frmGlobal &w = bench.w();
    auto *answer = bench.control<QLineEdit>("txtWordForeign");

    // Opening Test > Statistics over every word: the figures, the charts and the first paint.
    bench.chooseCategories(0);
    Timings open;
    for (int r = 0; r < qMax(3, options.repeat / 3); ++r) {
        // settle is inside the timing so that the work the click leaves to the event loop,
        // painting included, counts as part of opening.
        open.add(measure([&] {
            w.practice().mnuTestStatistics_Click();
            bench.settle();
        }));
        // Each run has to open a window anew, so the old ones go, outside the timing. findChildren
        // returns a list of its own, which deleting the children does not disturb.
        for (frmStatistics *window : w.findChildren<frmStatistics *>())
            delete window;
        bench.settle();
    }
    printRow({QStringLiteral("open Statistics, every word"), ms(open.median()), QStringLiteral("-"), QStringLiteral("-"),
              QStringLiteral("< 200 ms"), yesNo(open.median().cpu < 200)});

    // Answers in a test, each verdict kept for the next write.
    bench.chooseCategories(10);
    w.test().cmdStartStop_Click();
    bench.settle();
    Timings answers;
    // With the default repeat this makes 110 answers. Every third, from the first on, is "xyz" and
    // the others are the text the test itself gives for the word: 37 and 73.
    for (int i = 0; i < options.repeat * 10; ++i) {
        qint32 index = w.testRun().wordOnShow().value_or(0);
        answer->setText(i % 3 ? w.test().ArticleWordForeign(index) : QStringLiteral("xyz"));
        // Lets the window deal with the new text before the clock starts, so that only the key
        // press and what follows it are timed.
        bench.settle();
        answers.add(measure([&] {
            int keyAscii = 13;
            // 13 is the character code of Enter.
            w.test().txtWordForeign_KeyPress(keyAscii);
            bench.settle();
        }));
    }
    printRow({QStringLiteral("one answer in the window, recorded (median of %1)").arg(answers.wall.size()),
              ms(answers.median()), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("< 1 ms"),
              yesNo(answers.median().cpu < 1.0)});
    // Timed before the test is stopped, so that stopping has no part in the figure.
    Timing flush = measure([&] { w.practice().flushAnswers(); });
    printRow({QStringLiteral("write those %1 verdicts in one commit").arg(answers.wall.size()), ms(flush),
              QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("report"), QStringLiteral("-")});
    w.test().cmdStartStop_Click();
}

} // namespace

int main(int argc, char *argv[])
{
    // Has to be set before QApplication is constructed, which is when Qt picks its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    initWidgetResources();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velko-VOCABULARY"));
    QApplication::setOrganizationName(QStringLiteral("velko-SOFTWARE"));
    // Closing or deleting windows between measurements must not ask the application to quit.
    QApplication::setQuitOnLastWindowClosed(false);
    const Options options = parse(QCoreApplication::arguments().mid(1));

    // Declared outside the try block, so it outlives the connections opened there; its destructor
    // deletes the copy on every return from main.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("answers.mdb"));
    try {
        // A failed copy ends the process through qFatal, not through the catch blocks below.
        if (!QFile::copy(options.db, path))
            qFatal("cannot copy %s", qPrintable(options.db));
        // QFile::copy carries over the source's permissions, so the copy of a read-only file could
        // not be written without this.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        {
            // The block closes this connection before the measurements open their own.
            std::unique_ptr<Database> db = Database::open(path);
            // Comes before addAnswers, whose INSERT needs the Answers table to exist.
            AnswerSchema::ensure(*db);
            const Timing made = measure([&] { addAnswers(*db, options.answers); });
            std::fprintf(stderr, "made %d answers in %.0f ms\n", options.answers, made.wall);
        }
        // Goes first because it times the one full build of the summary; the two after it add
        // answers of their own to the same file.
        memorySummary(path, options);
        keepAndWrite(path, options);
        inTheWindow(path, options);
    } catch (const Failure &failure) {
        std::fprintf(stderr, "%s\n", qPrintable(failure.message()));
        return 1;
    } catch (const ProgramEnded &) {
        std::fprintf(stderr, "the program ended itself\n");
        return 1;
    }
    return 0;
}
