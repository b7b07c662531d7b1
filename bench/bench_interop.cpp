// Import and export at full size: a tab-separated file of every word
// imported into an empty database, against its floor (the same rows put in
// by one bare prepared INSERT in one transaction), and the round trip of
// every word through TSV (and of one language through KVTML), compared
// field by field.  Then the shapes that were once quadratic: a CSV line of
// quotes against a plain file of its size, and splitting articles with a
// database of 60,000 of them against reading them once.  Last, a
// 1,000,000-row file imported as --import does, in a process of its own so
// that its peak memory is the import's alone.
#include "app/Failure.h"
#include "bench/BenchReport.h"
#include "db/Database.h"
#include "interop/CommandLine.h"
#include "interop/Exporter.h"
#include "interop/ImportTable.h"
#include "interop/Importer.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <sqlite3.h>

#include <cstdio>

namespace {

// A word with its names instead of row IDs, since two databases may number the same rows
// differently. The defaulted comparison covers all five fields.
struct Word
{
    QString language, category, english, article, foreign;
    bool operator==(const Word &) const = default;
};

// Rows come in ID order, so two databases compare equal only when their languages, categories and
// words were also created in the same order. An empty onlyLanguage keeps every row.
QVector<Word> readAll(const QString &path, const QString &onlyLanguage = QString())
{
    auto db = Database::open(path);
    auto rs = db->OpenRecordset(QStringLiteral("SELECT Languages.Language AS L, Categories.Category AS C, "
                                               "Words.WordEnglish AS E, Words.Article AS A, Words.WordForeign AS F "
                                               "FROM Words JOIN Categories ON Words.Category = Categories.ID "
                                               "JOIN Languages ON Categories.Language = Languages.ID "
                                               "ORDER BY Languages.ID, Categories.ID, Words.ID"),
                                Db::dbOpenSnapshot);
    QVector<Word> words;
    for (; !rs->EOF_(); rs->MoveNext()) {
        // A Null article reads as an empty string here, so the comparison does not tell Null from
        // empty; bareInsert turns an empty one back into Null.
        Word w{rs->Field(QStringLiteral("L")).toString(), rs->Field(QStringLiteral("C")).toString(),
               rs->Field(QStringLiteral("E")).toString(), rs->Field(QStringLiteral("A")).toString(),
               rs->Field(QStringLiteral("F")).toString()};
        if (onlyLanguage.isEmpty() || w.language == onlyLanguage)
            words << w;
    }
    return words;
}

QString freshCopy(const QString &templatePath, const QString &folder, const QString &name)
{
    const QString target = folder + QLatin1Char('/') + name;
    // QFile::copy refuses an existing target, and the runs use the same names again, so the copy
    // of the run before is removed first.
    QFile::remove(target);
    if (!QFile::copy(templatePath, target))
        throw Failure(QStringLiteral("cannot copy the template to ") + target);
    return target;
}

// The floor: the same rows, already in memory, through one prepared INSERT.
void bareInsert(const QString &path, const QVector<Word> &words)
{
    // Bare SQLite calls, without the program's database layer, so that the time is close to what
    // the engine itself needs for the rows. Opening, commit and closing all happen inside and
    // count towards the floor.
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw Failure(QStringLiteral("cannot open ") + path);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    // The INSERT below uses category 1, which relies on the database being a fresh copy of an
    // empty template, where the first language and the first category get ID 1. All words go into
    // this one category, whatever their own is.
    sqlite3_exec(db, "INSERT INTO Languages (Language) VALUES ('L')", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "INSERT INTO Categories (Category, Language) VALUES ('C', 1)", nullptr, nullptr, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Words (Category, WordEnglish, Article, WordForeign) VALUES (1, ?, ?, ?)", -1,
                       &stmt, nullptr);
    for (const Word &w : words) {
        // SQLite takes the length in bytes, so the count of UTF-16 units is doubled: "Hund" is 4
        // units and 8 bytes. SQLITE_TRANSIENT makes SQLite copy the text before the call returns.
        sqlite3_bind_text16(stmt, 1, w.english.utf16(), int(w.english.size() * 2), SQLITE_TRANSIENT);
        if (w.article.isEmpty())
            sqlite3_bind_null(stmt, 2);
        else
            sqlite3_bind_text16(stmt, 2, w.article.utf16(), int(w.article.size() * 2), SQLITE_TRANSIENT);
        sqlite3_bind_text16(stmt, 3, w.foreign.utf16(), int(w.foreign.size() * 2), SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) != SQLITE_DONE)
            throw Failure(QString::fromUtf8(sqlite3_errmsg(db)));
        // A statement must be reset before new values can be bound and it can run again. Each run
        // binds all three parameters, so nothing carries over from the previous word.
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void importFile(const QString &database, const QString &file, bool split)
{
    // The whole path of an import: open, parse, choose, split, store. Callers put this function
    // inside measure(), so opening the database and reading the file are part of the import time.
    auto db = Database::open(database);
    const ImportTable table = readImportFile(file);
    ImportChoices choices = defaultChoices(table);
    choices.splitArticles = split;
    ArticleSplitter splitter;
    // The splitter learns articles from two sources, those stored for the chosen language and
    // those found in the file itself. It has to know them before prepareWords runs. Without
    // splitting it stays empty.
    if (split) {
        splitter.addArticles(articlesOfLanguage(*db, choices.language));
        splitter.addArticles(fileArticles(table, choices));
    }
    storeWords(*db, prepareWords(table, choices, splitter), false);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as a failure too, as a truncated input would make the timings
    // meaningless.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw Failure(QStringLiteral("cannot write ") + path);
}

// A word list of about `size` bytes, as a spreadsheet writes it.
QByteArray plainCsv(qsizetype size)
{
    // Whole lines are added until the size is reached, so the result can be longer than asked for
    // by less than one line. The running number keeps the rows distinct.
    QByteArray bytes;
    for (int i = 0; bytes.size() < size; ++i)
        bytes += "dog " + QByteArray::number(i) + ",der Hund " + QByteArray::number(i) + "\n";
    return bytes;
}

// One line of `a "` pairs: each quote stands inside a field, where it is a letter.
QByteArray quotePairs(qsizetype size)
{
    QByteArray bytes;
    bytes.reserve(size + 1);
    // A pair takes 3 bytes, so 1048576 bytes hold 349525 pairs (1048575 bytes) and the final line
    // break makes the size exact. There is no comma and no earlier line break, so all of it is a
    // single field.
    while (bytes.size() + 3 <= size)
        bytes += "a \"";
    return bytes + "\n";
}

// The reader on a hostile shape against a plain word list of the same size.
void readerRow(const QString &figure, const QString &hostile, const QString &plain, int runs)
{
    Timings hostileTimes, plainTimes;
    // Plain and hostile files take turns, so a slow spell of the machine weighs on both sides
    // instead of on one.
    for (int r = 0; r < runs; ++r) {
        plainTimes.add(measure([&] { readImportFile(plain); }));
        hostileTimes.add(measure([&] { readImportFile(hostile); }));
    }
    // The goal is judged on the medians of the CPU time, which waiting for a core does not
    // inflate: with a floor of 10 ms, 29 ms passes and 30 ms does not.
    const Timing measured = hostileTimes.median();
    const Timing floor = plainTimes.median();
    printRow({figure, ms(measured), ms(floor), ratioText(measured, floor), QStringLiteral("< 3x a plain file"),
              yesNo(measured.cpu < 3 * floor.cpu)});
}

// A database whose words of one language use `count` distinct articles.
void manyArticles(const QString &path, int count)
{
    // Needs a fresh copy of the empty template, because the words refer to category 1 and that
    // category to language 1.
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw Failure(QStringLiteral("cannot open ") + path);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "INSERT INTO Languages (Language) VALUES ('German')", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "INSERT INTO Categories (Category, Language) VALUES ('Many', 1)", nullptr, nullptr, nullptr);
    sqlite3_stmt *stmt = nullptr;
    // ?1 stands in all three places, so one bind fills the English word, the article and the
    // foreign word.
    sqlite3_prepare_v2(db, "INSERT INTO Words (Category, WordEnglish, Article, WordForeign) VALUES (1, ?1, ?1, ?1)", -1,
                       &stmt, nullptr);
    for (int i = 0; i < count; ++i) {
        // The running number makes every article distinct: a count of 60000 gives art0 to
        // art59999.
        const QByteArray text = "art" + QByteArray::number(i);
        sqlite3_bind_text(stmt, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(stmt) != SQLITE_DONE)
            throw Failure(QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The floor of a split: reading the language's articles once, by one bare statement.
void readArticles(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT DISTINCT Languages.Language, Words.Article FROM Words "
                           "JOIN Categories ON Words.Category = Categories.ID "
                           "JOIN Languages ON Categories.Language = Languages.ID "
                           "WHERE Words.Article IS NOT NULL AND Words.Article <> ''",
                       -1, &stmt, nullptr);
    // Adding up the lengths makes the loop fetch each article, not just step over the rows. The
    // sum is also the error check: after a failed open or prepare no row arrives, it stays 0, and
    // the function throws.
    qsizetype bytes = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        bytes += sqlite3_column_bytes16(stmt, 1);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    if (bytes == 0)
        throw Failure(QStringLiteral("no articles read"));
}

// A word list of `rows` rows with a header row, as a spreadsheet saves it.
void writeRows(const QString &path, int rows)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw Failure(QStringLiteral("cannot write ") + path);
    // Rows gather in a buffer that is written whenever it passes 1 MiB and once more after the
    // last row. That avoids a write call per row without holding the whole file in memory.
    QByteArray chunk = "English\tGerman\n";
    for (int i = 0; i < rows; ++i) {
        chunk += "dog " + QByteArray::number(i) + "\tder Hund " + QByteArray::number(i) + "\n";
        if (chunk.size() > (1 << 20) || i + 1 == rows) {
            if (file.write(chunk) != chunk.size())
                throw Failure(QStringLiteral("cannot write ") + path);
            chunk.clear();
        }
    }
}

// The child: one --import, then "peak MB|wall ms|cpu ms|exit code" on stdout.
int importChild(const QString &database, const QString &file)
{
    // The command line's own output goes into strings, because stdout may carry nothing but the
    // one result line that millionRow takes apart.
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    int code = 0;
    const Timing timing = measure([&] {
        code = CommandLine::run({QStringLiteral("velko-vocabulary"), QStringLiteral("--database"), database,
                                 QStringLiteral("--import"), file, QStringLiteral("--language"),
                                 QStringLiteral("German")},
                                out, err);
    });
    // Read after the import, the peak covers all of it. The order of the four fields must match
    // the indexes used in millionRow.
    std::printf("%.1f|%.1f|%.1f|%d\n", peakMemoryMB(), timing.wall, timing.cpu, code);
    std::fflush(stdout);
    // The parent passes this process's stderr on, so the reason for a failed import still reaches
    // the terminal.
    if (code != 0)
        std::fprintf(stderr, "%s\n", qPrintable(errText));
    return code;
}

// `rows` rows imported by a child process, `runs` times: peak and time.
void millionRow(const QString &templatePath, const QString &folder, int rows, int runs)
{
    const QString file = folder + QStringLiteral("/rows.tsv");
    // The file is written once and shared by all runs, while each run gets an empty database, so
    // that no import finds the rows of an earlier one.
    writeRows(file, rows);
    Timings times;
    QVector<double> peaks;
    for (int r = 0; r < runs; ++r) {
        const QString database = freshCopy(templatePath, folder, QStringLiteral("rows.mdb"));
        QProcess child;
        // Only stderr is passed through; stdout stays with QProcess, where the result line is read
        // from below.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The program starts itself again. main() recognises the child by its first argument and
        // by the exact count of three, so both places have to change together.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--import-child"), database, file});
        // -1 waits without a time limit, since a large import may outlast the default of 30
        // seconds. The wait also returns false when the child could not be started.
        if (!child.waitForFinished(-1) || child.exitCode() != 0)
            throw Failure(QStringLiteral("the import of %1 rows failed").arg(rows));
        // A line such as "98.3|4100.0|3900.5|0" gives peak, wall, CPU and exit code. The last
        // field is only counted, as the exit code was already taken from the process.
        const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split('|');
        if (fields.size() != 4)
            throw Failure(QStringLiteral("the import child said nothing"));
        peaks << fields.at(0).toDouble();
        times.add({fields.at(1).toDouble(), fields.at(2).toDouble()});
    }
    QFile::remove(file);
    // The memory goal is judged on the median of the peaks, so a single odd run does not decide
    // it.
    const double peak = median(peaks);
    printRow({QStringLiteral("--import of %1 rows: peak memory").arg(rows), QStringLiteral("%1 MB").arg(peak, 0, 'f', 1),
              QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("< 150 MB"), yesNo(peak < 150)});
    printRow({QStringLiteral("--import of %1 rows: time").arg(rows), ms(times.median()), QStringLiteral("-"),
              QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")});
}

int differences(const QVector<Word> &a, const QVector<Word> &b)
{
    // Words are compared by position, so one lost row also counts against the rows that moved up:
    // x, y, z against x, z gives 1 for the length and 1 for the second place, 2 in all. Zero still
    // means identical lists.
    int count = int(qAbs(a.size() - b.size()));
    for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
        count += !(a.at(i) == b.at(i));
    return count;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Checked before the options are read, because the child gets bare paths that the loop below
    // would not recognise.
    if (argc == 4 && qstrcmp(argv[1], "--import-child") == 0)
        return importChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    QString source;
    QString templatePath;
    int runs = 5;
    int rows = 1000000;
    bool onlyRows = false;
    const QStringList args = app.arguments();
    // Every option takes a value, so the loop stops before the last argument, and ++i steps over
    // the value. An unknown argument, or an option at the end without its value, is passed over
    // silently.
    for (qsizetype i = 1; i + 1 < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--db"))
            source = args.at(++i);
        else if (args.at(i) == QLatin1String("--template"))
            templatePath = args.at(++i);
        else if (args.at(i) == QLatin1String("--runs"))
            runs = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--rows"))
            rows = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--only-rows"))
            onlyRows = args.at(++i) == QLatin1String("yes");
    }
    // The template is always needed, but the source only for the parts that --only-rows yes leaves
    // out.
    if ((source.isEmpty() && !onlyRows) || templatePath.isEmpty()) {
        std::fprintf(stderr, "usage: bench_interop --db VOCABULARY.mdb --template vkVocabulary.tem [--runs N] "
                             "[--rows N] [--only-rows yes]\n");
        return 2;
    }
    try {
        // Inside the try block, so that leaving it in any way, an exception included, deletes the
        // temporary folder with its databases and word lists.
        QTemporaryDir dir;
        if (onlyRows) {
            millionRow(templatePath, dir.path(), rows, runs);
            return 0;
        }
        // Read once and used twice: as the rows for the floor, which needs them in memory, and as
        // what the re-imported database is compared with.
        const QVector<Word> words = readAll(source);
        const QString tsv = dir.filePath(QStringLiteral("all.tsv"));
        Timings exportTimes, importTimes, floorTimes;
        for (int r = 0; r < runs; ++r) {
            // The export has to come first in each run, as the import further down reads the file
            // it writes.
            exportTimes.add(measure([&] {
                auto db = Database::open(source);
                exportTsv(*db, tsv, {ExportSelection::Everything, 0});
            }));
            // Copying the template happens outside the timed calls, for the floor and the import
            // alike.
            const QString floorDb = freshCopy(templatePath, dir.path(), QStringLiteral("floor.mdb"));
            floorTimes.add(measure([&] { bareInsert(floorDb, words); }));
            const QString target = freshCopy(templatePath, dir.path(), QStringLiteral("target.mdb"));
            importTimes.add(measure([&] { importFile(target, tsv, false); }));
        }
        // The database of the last run is still there, since freshCopy clears it only at the start
        // of the next.
        const QString target = dir.filePath(QStringLiteral("target.mdb"));
        const int tsvDiff = differences(readAll(target), words);

        // One language through KVTML.
        const QString language = words.isEmpty() ? QString() : words.first().language;
        const QString kvtml = dir.filePath(QStringLiteral("one.kvtml"));
        const QString kvtmlDb = freshCopy(templatePath, dir.path(), QStringLiteral("kvtml.mdb"));
        Timing kvtmlExport, kvtmlImport;
        {
            // The database is opened outside the timing here, so this figure covers the export
            // alone, whereas the TSV export includes opening.
            auto db = Database::open(source);
            const QList<LanguageName> names = languageNames(*db);
            kvtmlExport = measure([&] { exportKvtml(*db, kvtml, {ExportSelection::Language, names.first().id}); });
        }
        // Measured once and not `runs` times, so these two times are single samples. This import
        // has article splitting switched on, unlike the TSV one.
        kvtmlImport = measure([&] { importFile(kvtmlDb, kvtml, true); });
        const QVector<Word> oneLanguage = readAll(source, language);
        const int kvtmlDiff = differences(readAll(kvtmlDb), oneLanguage);

        const Timing import = importTimes.median();
        const Timing floor = floorTimes.median();
        // The goal is an absolute CPU time; the ratio to the bare INSERT is shown but does not
        // decide the verdict.
        printRow({QStringLiteral("import %1 rows from TSV").arg(words.size()), ms(import), ms(floor),
                  ratioText(import, floor), QStringLiteral("< 2000 ms cpu"), yesNo(import.cpu < 2000)});
        printRow({QStringLiteral("export %1 words to TSV").arg(words.size()), ms(exportTimes.median()), QStringLiteral("-"),
                  QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")});
        // Any difference at all fails the goal, as the imported words must match field by field
        // and in the same order.
        printRow({QStringLiteral("TSV round trip, %1 words").arg(words.size()),
                  QStringLiteral("%1 differences").arg(tsvDiff), QStringLiteral("-"), QStringLiteral("-"),
                  QStringLiteral("0"), yesNo(tsvDiff == 0)});
        printRow({QStringLiteral("KVTML round trip, %1 words of %2").arg(oneLanguage.size()).arg(language),
                  QStringLiteral("%1 differences; export %2, import %3").arg(kvtmlDiff).arg(ms(kvtmlExport), ms(kvtmlImport)),
                  QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("0"), yesNo(kvtmlDiff == 0)});

        // Shapes that once cost out of all proportion: a field looked over
        // again at every quote (a 2 MB line took 122 s), and the articles
        // searched as a list (--split-articles with 60,000 took 35 s).
        for (const qsizetype size : {qsizetype(1) << 20, qsizetype(2) << 20}) {
            // The size goes into the name, so the files of both passes exist side by side.
            // Doubling the size shows how the time grows: linear reading takes about twice as
            // long, a quadratic one about four times.
            const QString plain = dir.filePath(QStringLiteral("plain%1.csv").arg(size));
            const QString quotes = dir.filePath(QStringLiteral("quotes%1.csv").arg(size));
            writeFile(plain, plainCsv(size));
            writeFile(quotes, quotePairs(size));
            // Shifting right by 20 turns the byte count back into 1 or 2 for the label.
            readerRow(QStringLiteral("read a %1 MB CSV line of 'a \"' pairs").arg(size >> 20), quotes, plain, runs);
        }
        {
            const int count = 60000;
            const QString many = freshCopy(templatePath, dir.path(), QStringLiteral("articles.mdb"));
            manyArticles(many, count);
            const QString twoWords = dir.filePath(QStringLiteral("two.tsv"));
            // art59999 is the last article manyArticles stores, the worst case for a search from
            // the front, and "die" is not among the stored ones. With only two rows to import, the
            // time is mostly the handling of the articles.
            writeFile(twoWords, "English\tGerman\ndog\tart59999 Hund\ncat\tdie Katze\n");
            Timings split, floorRead;
            for (int r = 0; r < runs; ++r) {
                // Reading the stored articles once is the least a split can do, so it serves as
                // the floor for the whole import.
                floorRead.add(measure([&] { readArticles(many); }));
                split.add(measure([&] { importFile(many, twoWords, true); }));
            }
            const Timing measured = split.median();
            const Timing floor = floorRead.median();
            printRow({QStringLiteral("--split-articles, 2 words, %1 articles in the file").arg(count), ms(measured),
                      ms(floor), ratioText(measured, floor), QStringLiteral("< 3x reading the articles once"),
                      yesNo(measured.cpu < 3 * floor.cpu)});
        }
        millionRow(templatePath, dir.path(), rows, runs);
        // The exit code reflects the TSV round trip alone; the other goals are reported in the ok
        // column of their rows.
        return tsvDiff == 0 ? 0 : 1;
    } catch (const Failure &failure) {
        // Failures from any step above end up here, after the rows already printed, which printRow
        // has flushed.
        std::fprintf(stderr, "bench_interop: %s\n", failure.what());
        return 1;
    }
}
