// The main window's costly moments, timed in-process on a loaded database:
//   bench_window teststart  --db FILE [--sizes 10,100,1000] [--repeat N] [--note TEXT]
//   bench_window answer     --db FILE [--answers N]
//   bench_window categories --db FILE [--repeat N]
//   bench_window refresh    --db FILE [--repeat N]
//   bench_window memory     --db FILE [--answers N]
//   bench_window gridmemory --db FILE
//   bench_window keysmemory --db FILE
// Each prints its rows of the result table ("ROW|..."); wall times are
// medians, as the machine may be busy with other work.
#include "bench/BenchSupport.h"

#include "app/Failure.h"
#include "db/Database.h"
#include "quiz/basStack.h"
#include "ui/WidgetResources.h"
#include "categories/CategoryTree.h"
#include "quiz/TestRun.h"
#include "quiz/TestTab.h"
#include "window/frmGlobal.h"
#include "words/WordList.h"
#include "words/WordGrid.h"
#include "words/WordRowsModel.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QThread>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QListView>
#include <QListWidget>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTreeWidgetItem>
#include <cmath>
#include <cstdio>

namespace {

struct Options
{
    QString mode;
    QString db;
    QList<int> sizes{10, 100, 1000}; // categories chosen for each test start
    int repeat = 7;
    int answers = 200;
    QString note; // added to the figures' names
};

[[noreturn]] void usage(const char *why)
{
    std::fprintf(stderr,
                 "%s\nusage: bench_window teststart|answer|categories|refresh|memory --db FILE "
                 "[--sizes A,B,C] [--repeat N] [--answers N] [--note TEXT]\n",
                 why);
    std::exit(2);
}

Options parse(const QStringList &args)
{
    Options options;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        auto value = [&]() -> QString {
            if (i + 1 >= args.size())
                usage("a value is missing");
            return args.at(++i);
        };
        if (arg == QLatin1String("--db")) {
            options.db = value();
        } else if (arg == QLatin1String("--sizes")) {
            options.sizes.clear();
            for (const QString &size : value().split(QLatin1Char(',')))
                options.sizes << size.toInt();
        } else if (arg == QLatin1String("--repeat")) {
            options.repeat = qMax(1, value().toInt());
        } else if (arg == QLatin1String("--note")) {
            options.note = value();
        } else if (arg == QLatin1String("--answers")) {
            options.answers = qMax(1, value().toInt());
        } else if (options.mode.isEmpty() && !arg.startsWith(QLatin1Char('-'))) {
            options.mode = arg;
        } else {
            usage("unknown argument");
        }
    }
    if (options.mode.isEmpty() || options.db.isEmpty())
        usage("a mode and a database are needed");
    return options;
}

QString count(qint64 n)
{
    if (n >= 1000 && n % 1000 == 0)
        return QStringLiteral("%1k").arg(n / 1000);
    return QString::number(n);
}

// The least any test start must do: read the words of the chosen
// categories through QtSql, forward only, each field as a string, with the
// plainest statement that finds them.
QString floorStatement(const QVector<qint32> &ids)
{
    QStringList list;
    for (const qint32 id : ids)
        list << QString::number(id);
    return QStringLiteral("SELECT * FROM Words WHERE Category IN (%1)").arg(list.join(QLatin1Char(',')));
}

qint64 readRows(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(sql))
        qFatal("floor query failed: %s", qPrintable(query.lastError().text()));
    const QSqlRecord record = query.record();
    const int english = record.indexOf(QStringLiteral("WordEnglish"));
    const int article = record.indexOf(QStringLiteral("Article"));
    const int foreign = record.indexOf(QStringLiteral("WordForeign"));
    qint64 rows = 0;
    qint64 letters = 0;
    while (query.next()) {
        letters += query.value(english).toString().size();
        letters += query.value(article).toString().size();
        letters += query.value(foreign).toString().size();
        ++rows;
    }
    return letters >= 0 ? rows : 0;
}

// Starts a test; false, with the error report's text in `error`, when the
// program reported a failure (answered Abort, which ends the program).
bool tryStart(BenchWindow &bench, QString *error)
{
    try {
        bench.w().test().cmdStartStop_Click();
        bench.settle();
    } catch (const ProgramEnded &) {
        *error = bench.dialogs.lastPrompt;
        return false;
    }
    if (!bench.w().testRun().running()) {
        *error = bench.dialogs.lastPrompt;
        return false;
    }
    return true;
}

void start(BenchWindow &bench)
{
    QString error;
    if (!tryStart(bench, &error))
        qFatal("the test did not start: %s", qPrintable(error));
}

void stop(BenchWindow &bench)
{
    bench.w().test().cmdStartStop_Click();
    bench.settle();
}

int testStart(const Options &options)
{
    BenchWindow bench(options.db);
    QSqlDatabase floorDb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("floor"));
    floorDb.setDatabaseName(bench.databasePath());
    if (!floorDb.open())
        qFatal("cannot open the database for the floor: %s", qPrintable(floorDb.lastError().text()));

    struct Point
    {
        qint64 n;
        Timing time;
    };
    QList<Point> points;
    for (qsizetype size = 0; size < options.sizes.size(); ++size) {
        const int categories = options.sizes.at(size);
        bench.chooseCategories(categories);
        const QVector<qint32> ids = bench.chosenCategories();
        const QString sql = floorStatement(ids);
        const bool judged = size == options.sizes.size() - 1;
        Timings starts, floors;
        qint64 n = 0;
        Timing lastFloor;
        QString error;
        // The first round only warms the caches.
        for (int r = 0; r <= options.repeat && error.isEmpty(); ++r) {
            const Timing floor = lastFloor = measure([&] { n = readRows(floorDb, sql); });
            bool started = false;
            const Timing time = measure([&] { started = tryStart(bench, &error); });
            if (!started)
                break;
            stop(bench);
            if (r > 0) {
                floors.add(floor);
                starts.add(time);
            }
        }
        QString figure = QStringLiteral("test start, %1 words in %2 categories").arg(count(n), count(ids.size()));
        if (!options.note.isEmpty())
            figure += QStringLiteral(" (%1)").arg(options.note);
        if (!error.isEmpty()) {
            printRow({figure, QStringLiteral("error: ") + error, ms(lastFloor), QStringLiteral("-"),
                      judged ? QStringLiteral("<= 3x floor") : QStringLiteral("-"), QStringLiteral("NO")});
            continue;
        }
        if (n != bench.w().testRun().stack().lastTestWord() + 1)
            qFatal("the test holds %d words, the floor read %lld", bench.w().testRun().stack().lastTestWord() + 1, n);
        const Timing time = starts.median();
        const Timing floor = floors.median();
        printRow({figure, ms(time), ms(floor), ratioText(time, floor),
                  judged ? QStringLiteral("<= 3x floor") : QStringLiteral("-"),
                  judged ? yesNo(time.cpu <= 3 * floor.cpu) : QStringLiteral("-")});
        points << Point{n, time};
    }
    // n log n from one size to the next.
    for (qsizetype i = 1; i < points.size(); ++i) {
        const Point a = points.at(i - 1), b = points.at(i);
        const double grown = b.time.cpu / a.time.cpu;
        const double nLogN = (b.n * std::log(double(b.n))) / (a.n * std::log(double(a.n)));
        printRow({QStringLiteral("test start growth %1 -> %2").arg(count(a.n), count(b.n)),
                  QStringLiteral("%1 (wall %2)").arg(ratioText(grown), ratioText(b.time.wall / a.time.wall)),
                  QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("<= %1 (n log n)").arg(ratioText(nLogN)),
                  yesNo(grown <= nLogN)});
    }
    floorDb = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("floor"));
    return 0;
}

// What the user types for answer `i`: mostly right, sometimes wrong in one
// of the three ways, so the word lands at the back or part way in.
QString typedAnswer(int i, const basStack::TestWord &word, const QString &correct)
{
    switch (i % 10) {
    case 1:
    case 5:
        return QStringLiteral("xyz"); // wrong
    case 3:
        return correct.toUpper() == correct ? correct.toLower() : correct.toUpper(); // letter case
    case 7:
        return QStringLiteral("la ") + word.WordForeign; // article
    default:
        return correct;
    }
}

// Answers `answers` words; returns the time of each, handler and repaint.
Timings answer(BenchWindow &bench, int answers)
{
    frmGlobal &w = bench.w();
    auto *answerBox = bench.control<QLineEdit>("txtWordForeign");
    Timings times;
    for (int i = 0; i < answers; ++i) {
        qint32 index = w.testRun().wordOnShow().value_or(0);
        const QString correct = w.test().ArticleWordForeign(index);
        answerBox->setText(typedAnswer(i, w.testRun().stack().testWords().at(index), correct));
        bench.settle();
        times.add(measure([&] {
            int keyAscii = 13;
            w.test().txtWordForeign_KeyPress(keyAscii);
            bench.settle();
        }));
    }
    return times;
}

int oneAnswer(const Options &options)
{
    BenchWindow bench(options.db);
    bench.chooseCategories(bench.control<QListWidget>("lstCategories")->count());
    start(bench);
    if (!bench.control<QWidget>("lstStack")->isVisible())
        qFatal("lstStack is not on show");
    const qint64 n = bench.w().testRun().stack().lastTestWord() + 1;
    const int boxes = bench.dialogs.boxes;
    const Timings times = answer(bench, options.answers);
    if (bench.dialogs.boxes - boxes != options.answers)
        qFatal("expected one box per answer, saw %d", bench.dialogs.boxes - boxes);
    const Timing typical = times.median();
    printRow({QStringLiteral("one answer, %1 words (median of %2)").arg(count(n)).arg(times.wall.size()), ms(typical),
              QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("< 1 ms"), yesNo(typical.cpu < 1.0)});
    printRow({QStringLiteral("one answer, %1 words (slowest)").arg(count(n)), ms(times.slowest()), QStringLiteral("-"),
              QStringLiteral("-"), QStringLiteral("report"), QStringLiteral("-")});
    return 0;
}

int showCategories(const Options &options)
{
    BenchWindow bench(options.db);
    const int categories = bench.control<QListWidget>("lstCategories")->count();
    Timings times;
    for (int r = 0; r <= options.repeat; ++r) {
        const Timing time = measure([&] {
            bench.w().categories().ShowCategories();
            bench.settle();
        });
        if (r > 0)
            times.add(time);
    }
    const Timing typical = times.median();
    printRow({QStringLiteral("ShowCategories, %1 categories").arg(count(categories)), ms(typical), QStringLiteral("-"),
              QStringLiteral("-"), QStringLiteral("< 30 ms"), yesNo(typical.cpu < 30)});
    return 0;
}

// The sort keys of every word made afresh, as at the first open of a file
// that another tool filled: a copy of the file with its keys emptied.
void keysAtOpen(const Options &options)
{
    const QString copy = options.db + QStringLiteral(".keys");
    QFile::remove(copy);
    if (!QFile::copy(options.db, copy))
        qFatal("cannot copy %s", qPrintable(options.db));
    Timings opens;
    for (int r = 0; r <= options.repeat; ++r) {
        {
            QSqlDatabase tool = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("tool"));
            tool.setDatabaseName(copy);
            if (!tool.open())
                qFatal("cannot open the copy");
            QSqlQuery empty(tool);
            // As any tool's UPDATE of the words would leave them.
            if (!empty.exec(QStringLiteral("UPDATE WordKeys SET EnglishKey = NULL, ForeignKey = NULL")))
                qFatal("%s", qPrintable(empty.lastError().text()));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("tool"));
        const Timing open = measure([&] { Database::open(copy); });
        if (r > 0)
            opens.add(open);
    }
    QFile::remove(copy);
    const Timing typical = opens.median();
    printRow({QStringLiteral("open, every sort key of 100k words to fill"), ms(typical), QStringLiteral("-"),
              QStringLiteral("-"), QStringLiteral("< 500 ms"), yesNo(typical.cpu < 500)});
}

// The longest pass of the event loop while the window sits idle after a
// click, as the rest of the category is read: what the user could feel as a
// stall.  CPU time of the window's thread in the pass, so waiting for a
// core, or work on other threads, does not count.
Timing longestPass(int forMs)
{
    QElapsedTimer idle;
    idle.start();
    Timing worst;
    while (idle.elapsed() < forMs) {
        const Timing pass = measureThisThread([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
        if (pass.cpu > worst.cpu)
            worst = pass;
        QThread::usleep(500);
    }
    return worst;
}

// One sort order: 0 by the English word, 1 by the foreign word.
void refreshWordsSorted(const Options &options, int sortOrder)
{
    BenchWindow bench(options.db);
    frmGlobal &w = bench.w();
    w.words().optSort_Click(sortOrder);
    const QString by = sortOrder == 0 ? QStringLiteral("by English") : QStringLiteral("by foreign word");
    WordGrid *grid = bench.control<WordGrid>("grdWords");
    QTreeWidgetItem *node = bench.firstCategoryNode();
    if (!node)
        qFatal("the database has no category");
    // The floor: the grid's own statement on the program's connection (with
    // its collation), through a bare query, up to the rows a first screen
    // needs; the sort of the whole category happens before the first row.
    QSqlDatabase connection = w.dbVocabulary()->connection();
    auto firstRows = [&]() -> qint64 {
        QSqlQuery query(connection);
        if (!query.exec(w.datWords().RecordSource()))
            qFatal("the grid's statement failed: %s", qPrintable(query.lastError().text()));
        qint64 letters = 0;
        for (int row = 0; row < 256 && query.next(); ++row) {
            for (int c = 0; c < query.record().count(); ++c)
                letters += query.value(c).toString().size();
        }
        return letters;
    };
    Timings refreshes, floors, ends, stalls, edits, rushedEdits, rushedEnds;
    int rows = 0;
    for (int r = 0; r <= options.repeat; ++r) {
        const Timing refresh = measure([&] {
            w.words().RefreshWords(CategoryTree::nodeKey(node));
            bench.settle();
        });
        if (!grid->isVisible() || grid->model()->rowCount() == 0)
            qFatal("the grid shows no rows");
        // A word saved at once after the click, while most of the category
        // is still unread, and one saved once the pauses have read it all.
        auto *wordRows = qobject_cast<WordRowsModel *>(grid->model());
        if (!wordRows)
            qFatal("the grid's model is not the word rows");
        const int foreign = wordRows->fieldIndex(QStringLiteral("WordForeign"));
        const auto save = [&](int edit) {
            return measure([&] {
                wordRows->setData(wordRows->index(edit, foreign), QStringLiteral("Wort %1").arg(r));
                if (!wordRows->submitPending())
                    qFatal("the edit was not saved: %s", qPrintable(wordRows->lastError()));
                bench.settle();
            });
        };
        // Ctrl+End, as the user reaches the last word.
        const auto toTheEnd = [&] {
            grid->setFocus();
            return measure([&] {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
                QCoreApplication::sendEvent(grid, &press);
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_End, Qt::ControlModifier);
                QCoreApplication::sendEvent(grid, &release);
                bench.settle();
            });
        };
        const Timing stall = longestPass(1500);
        const Timing edit = save(1);
        const Timing end = toTheEnd();
        rows = grid->model()->rowCount();
        if (grid->currentIndex().row() < rows - 2)
            qFatal("Ctrl+End stopped at row %d of %d", grid->currentIndex().row(), rows);
        const Timing floor = measure(firstRows);
        w.words().RefreshWords(CategoryTree::nodeKey(node));
        bench.settle();
        const Timing rushed = save(0);
        // Ctrl+End at once after a click: the last row is known only once
        // every row is read.
        w.words().RefreshWords(CategoryTree::nodeKey(node));
        bench.settle();
        const Timing rushedEnd = toTheEnd();
        if (r > 0) {
            rushedEnds.add(rushedEnd);
            refreshes.add(refresh);
            floors.add(floor);
            ends.add(end);
            stalls.add(stall);
            edits.add(edit);
            rushedEdits.add(rushed);
        }
    }
    const int words = rows - 1; // and the blank row for a new word
    const Timing refresh = refreshes.median();
    const Timing floor = floors.median();
    const Timing end = ends.median();
    printRow({QStringLiteral("RefreshWords, %1 words %2, first rows shown").arg(count(words), by), ms(refresh), ms(floor),
              ratioText(refresh, floor), QStringLiteral("< 20 ms"), yesNo(refresh.cpu < 20)});
    const Timing rushed = rushedEdits.median();
    printRow({QStringLiteral("a word saved at once after it, the rest unread"), ms(rushed), QStringLiteral("-"),
              QStringLiteral("-"), QStringLiteral("< 16 ms"), yesNo(rushed.cpu < 16)});
    const Timing edit = edits.median();
    printRow({QStringLiteral("a word saved 1.5 s after it"), ms(edit), QStringLiteral("-"), QStringLiteral("-"),
              QStringLiteral("< 16 ms"), yesNo(edit.cpu < 16)});
    const Timing stall = stalls.slowest();
    printRow({QStringLiteral("longest pass of the event loop in 1.5 s after it"), ms(stall), QStringLiteral("-"),
              QStringLiteral("-"), QStringLiteral("< 16 ms"), yesNo(stall.cpu < 16)});
    // Anything under a tenth of a second passes for no pause at all.
    printRow({QStringLiteral("Ctrl+End to the last of %1 words").arg(count(words)), ms(end), QStringLiteral("-"),
              QStringLiteral("-"), QStringLiteral("no pause (< 100 ms)"), yesNo(end.cpu < 100)});
    printRow({QStringLiteral("Ctrl+End at once after the click (reads every row first)"), ms(rushedEnds.median()),
              QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("report"), QStringLiteral("-")});
}

int refreshWords(const Options &options)
{
    keysAtOpen(options);
    refreshWordsSorted(options, 0);
    refreshWordsSorted(options, 1);
    return 0;
}

int memory(const Options &options)
{
    BenchWindow bench(options.db);
    const double loaded = peakMemoryMB();
    bench.chooseCategories(bench.control<QListWidget>("lstCategories")->count());
    start(bench);
    const qint64 n = bench.w().testRun().stack().lastTestWord() + 1;
    answer(bench, options.answers);
    const double peak = peakMemoryMB();
    printRow({QStringLiteral("peak memory, window loaded"), QStringLiteral("%1 MB").arg(loaded, 0, 'f', 1),
              QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("report"), QStringLiteral("-")});
    printRow({QStringLiteral("peak memory, %1-word test running").arg(count(n)),
              QStringLiteral("%1 MB").arg(peak, 0, 'f', 1), QStringLiteral("-"), QStringLiteral("-"),
              QStringLiteral("< 150 MB"), yesNo(peak < 150)});
    return 0;
}

// A first open of a file whose sort keys are all to fill (one another tool
// wrote): the peak memory of a process that does only that.
int keysMemory(const Options &options)
{
    const double before = peakMemoryMB();
    Database::open(options.db);
    const double peak = peakMemoryMB();
    printRow({QStringLiteral("peak memory, a first open filling the sort keys"), QStringLiteral("%1 MB").arg(peak, 0, 'f', 1),
              QStringLiteral("%1 MB").arg(before, 0, 'f', 1), QStringLiteral("-"), QStringLiteral("report"),
              QStringLiteral("-")});
    return 0;
}

// The first category on show, read to its end and its last row reached:
// the peak memory of the process.  The file's keys are filled beforehand by
// a process of their own, as by any earlier start: filled here, their peak
// would be this process's.
int gridMemory(const Options &options)
{
    QProcess keys;
    keys.setProcessChannelMode(QProcess::ForwardedChannels);
    keys.start(QCoreApplication::applicationFilePath(), {QStringLiteral("keysmemory"), QStringLiteral("--db"), options.db});
    if (!keys.waitForFinished(-1) || keys.exitStatus() != QProcess::NormalExit || keys.exitCode() != 0)
        qFatal("the sort keys could not be filled");
    const double before = peakMemoryMB();
    BenchWindow bench(options.db);
    frmGlobal &w = bench.w();
    WordGrid *grid = bench.control<WordGrid>("grdWords");
    QTreeWidgetItem *node = bench.firstCategoryNode();
    if (!node)
        qFatal("the database has no category");
    w.words().RefreshWords(CategoryTree::nodeKey(node));
    bench.settle();
    longestPass(2000);
    grid->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QCoreApplication::sendEvent(grid, &press);
    bench.settle();
    const double peak = peakMemoryMB();
    printRow({QStringLiteral("peak memory, %1 words on show, last row reached").arg(count(grid->model()->rowCount() - 1)),
              QStringLiteral("%1 MB").arg(peak, 0, 'f', 1), QStringLiteral("%1 MB").arg(before, 0, 'f', 1),
              QStringLiteral("-"), QStringLiteral("< 45 MiB (47.2 MB)"), yesNo(peak < 47.2)});
    return 0;
}

int run(const Options &options);
} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    initWidgetResources();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velko-VOCABULARY"));
    QApplication::setOrganizationName(QStringLiteral("velko-SOFTWARE"));
    QApplication::setQuitOnLastWindowClosed(false);

    const Options options = parse(QCoreApplication::arguments().mid(1));
    try {
        return run(options);
    } catch (const ProgramEnded &) {
        std::fprintf(stderr, "the program ended itself\n");
        return 1;
    }
}

namespace {
int run(const Options &options)
{
    if (options.mode == QLatin1String("teststart"))
        return testStart(options);
    if (options.mode == QLatin1String("answer"))
        return oneAnswer(options);
    if (options.mode == QLatin1String("categories"))
        return showCategories(options);
    if (options.mode == QLatin1String("refresh"))
        return refreshWords(options);
    if (options.mode == QLatin1String("memory"))
        return memory(options);
    if (options.mode == QLatin1String("gridmemory"))
        return gridMemory(options);
    if (options.mode == QLatin1String("keysmemory"))
        return keysMemory(options);
    usage("unknown mode");
}
} // namespace
