// Anki packages at scale: a package of 50,000 notes with 1,000,000 reviews
// (and an inline image in every note, so the package itself is about 100 MB)
// read for the preview and imported into an empty vocabulary, each in a
// process of its own so that its peak memory is the reading's alone; then
// the due day of every imported word against FSRS-6 replayed from the
// package's own ratings.
#include "bench/BenchReport.h"

#include "app/Failure.h"
#include "db/Database.h"
#include "interop/AnkiImport.h"
#include "interop/AnkiPackage.h"
#include "interop/Importer.h"
#include "progress/Fsrs.h"
#include "progress/WordMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <zip.h>
#include <zstd.h>

namespace {

// Every fifth note gets two cards, so 50,000 notes make 60,000 cards with about 17 reviews each.
constexpr int noteCount = 50000;
constexpr int reviewCount = 1000000;
constexpr qint64 day = 86400000;
constexpr qint64 start = 1704099600000; // 2024-01-01 09:00 UTC

// Lets through the three codes of a successful exec or step; anything else ends the process with
// SQLite's own message.
void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        qFatal("%s", sqlite3_errmsg(db));
}

// The current layout: schema-18 tables, zstd, meta version 3.
void makePackage(const QString &path)
{
    // The folder goes away with its database when the function returns; only the finished package
    // at `path` remains.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("c.db"));
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &db);
    // One exec runs the whole script. Its BEGIN stays open, so all the inserts below belong to one
    // transaction that ends at the COMMIT. Journal and sync are off because the database is
    // scratch and is never recovered.
    const char *schema =
        "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN;"
        "CREATE TABLE col (id integer PRIMARY KEY, crt, mod, scm, ver, dty, usn, ls, conf, models, decks, dconf, tags);"
        "INSERT INTO col VALUES (1, 0, 0, 0, 18, 0, 0, 0, '', '', '', '', '');"
        "CREATE TABLE notes (id integer PRIMARY KEY, guid text NOT NULL, mid integer NOT NULL, mod integer NOT NULL, "
        "usn integer NOT NULL, tags text NOT NULL, flds text NOT NULL, sfld integer NOT NULL, csum integer NOT NULL, "
        "flags integer NOT NULL, data text NOT NULL);"
        "CREATE TABLE cards (id integer PRIMARY KEY, nid integer NOT NULL, did integer NOT NULL, ord integer NOT NULL, "
        "mod, usn, type, queue, due, ivl, factor, reps, lapses, left, odue, odid integer NOT NULL, flags, data);"
        "CREATE TABLE revlog (id integer PRIMARY KEY, cid integer NOT NULL, usn, ease integer NOT NULL, ivl, lastIvl, "
        "factor, time, type integer NOT NULL);"
        "CREATE TABLE notetypes (id integer NOT NULL PRIMARY KEY, name text NOT NULL, mtime_secs, usn, config blob);"
        "CREATE TABLE fields (ntid integer NOT NULL, ord integer NOT NULL, name text NOT NULL, config blob, "
        "PRIMARY KEY (ntid, ord)) WITHOUT ROWID;"
        "CREATE TABLE decks (id integer PRIMARY KEY NOT NULL, name text NOT NULL, mtime_secs, usn, common, kind);"
        "INSERT INTO notetypes VALUES (1, 'Basic', 0, 0, x''), (2, 'Basic (and reversed card)', 0, 0, x'');"
        "INSERT INTO fields VALUES (1, 0, 'English', x''), (1, 1, 'Foreign', x''), (2, 0, 'English', x''), "
        "(2, 1, 'Foreign', x'');"
        "CREATE INDEX ix_cards_nid ON cards (nid); CREATE INDEX ix_revlog_cid ON revlog (cid);";
    check(sqlite3_exec(db, schema, nullptr, nullptr, nullptr), db);
    sqlite3_stmt *deck = nullptr, *note = nullptr, *card = nullptr, *review = nullptr;
    // The statements can only be prepared once the tables exist. Bound parameters count the
    // question marks, not the columns: in the notes insert, parameter 4 is flds, the seventh
    // column.
    sqlite3_prepare_v2(db, "INSERT INTO decks VALUES (?, ?, 0, 0, x'', x'')", -1, &deck, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO notes VALUES (?, ?, ?, 1, 0, '', ?, 0, 0, 0, '')", -1, &note, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO cards VALUES (?, ?, ?, ?, 0, 0, 2, 2, 0, 1, 2500, 1, 0, 0, 0, 0, 0, '')", -1,
                       &card, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO revlog VALUES (?, ?, 0, ?, 1, 0, 2500, 5000, ?)", -1, &review, nullptr);
    for (int d = 1; d <= 50; ++d) {
        const QByteArray name = QStringLiteral("Deutsch\x1f" "Kapitel %1").arg(d).toUtf8();
        sqlite3_bind_int(deck, 1, d);
        sqlite3_bind_text(deck, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        check(sqlite3_step(deck), db);
        sqlite3_reset(deck);
    }
    // The fixed seed gives the same notes and reviews on each run. Images and reviews draw from
    // this one sequence, so a change to the image loop also changes which cards are reviewed and
    // how.
    QRandomGenerator random(42);
    QVector<std::pair<qint64, int>> cards; // card ID, its note
    for (int n = 1; n <= noteCount; ++n) {
        // 1500 random bytes become 2000 base64 characters, so the notes carry about 100 MB of
        // image text. Random content leaves zstd no repeats to shrink away.
        QByteArray image(1500, Qt::Uninitialized);
        for (char &c : image)
            c = char(random.bounded(256));
        // The literal is split after \x1f because a hex escape takes every hex digit that follows:
        // the "da" of "das" would become part of it. The 0x1f character separates the two fields
        // of the note.
        const QByteArray fields = "the word <b>" + QByteArray::number(n) + "</b>\x1f" "das Wort " + QByteArray::number(n)
                                  + "<img src=\"data:image/png;base64," + image.toBase64() + "\">";
        // Notes 5, 10, 15 and so on use note type 2, which has a second card; the others use type
        // 1.
        const bool reversed = n % 5 == 0;
        sqlite3_bind_int64(note, 1, n);
        const QByteArray guid = "bench-" + QByteArray::number(n);
        sqlite3_bind_text(note, 2, guid.constData(), int(guid.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(note, 3, reversed ? 2 : 1);
        sqlite3_bind_text(note, 4, fields.constData(), int(fields.size()), SQLITE_TRANSIENT);
        check(sqlite3_step(note), db);
        sqlite3_reset(note);
        for (int ord = 0; ord < (reversed ? 2 : 1); ++ord) {
            // Card IDs stay unique because ord is below 10: note 5 has the cards 50 and 51, note 6
            // only 60.
            const qint64 id = qint64(n) * 10 + ord;
            sqlite3_bind_int64(card, 1, id);
            sqlite3_bind_int64(card, 2, n);
            // Gives 1 to 50, the deck IDs inserted above: note 49 goes to deck 50, note 50 to deck
            // 1.
            sqlite3_bind_int(card, 3, 1 + n % 50);
            sqlite3_bind_int(card, 4, ord);
            check(sqlite3_step(card), db);
            sqlite3_reset(card);
            cards.append({id, n});
        }
    }
    // Reviews spread over two years, mostly Good, some of each other rating,
    // and a manual reschedule now and then.
    for (int r = 0; r < reviewCount; ++r) {
        // The step is 730 * 86,400,000 / 1,000,000 = 63,072 ms, without remainder. As `when` is
        // the primary key of revlog, the step must stay above zero; the last review falls just
        // short of 730 days after the start.
        const qint64 when = start + qint64(r) * (730 * day / reviewCount);
        const auto &which = cards.at(random.bounded(int(cards.size())));
        const int roll = random.bounded(100);
        // Rolls 0-9 give rating 1, 10-19 give 2, 20-89 give 3 and 90-98 give 4. Roll 99 is the
        // manual entry, written with rating 0 and type 4 in place of its ease.
        const int ease = roll < 10 ? 1 : roll < 20 ? 2 : roll < 90 ? 3 : 4;
        const bool manual = roll == 99;
        sqlite3_bind_int64(review, 1, when);
        sqlite3_bind_int64(review, 2, which.first);
        sqlite3_bind_int(review, 3, manual ? 0 : ease);
        sqlite3_bind_int(review, 4, manual ? 4 : 1);
        check(sqlite3_step(review), db);
        sqlite3_reset(review);
    }
    // Statements must be finalized before the close, as sqlite3_close refuses a connection that
    // still has some.
    for (sqlite3_stmt *s : {deck, note, card, review})
        sqlite3_finalize(s);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);

    // The file is read back only after commit and close, when everything has been written to it.
    QFile in(file);
    in.open(QIODevice::ReadOnly);
    const QByteArray raw = in.readAll();
    // ZSTD_compressBound is the worst-case size, so the output always fits; the buffer is then cut
    // to the length really written.
    QByteArray packed(qsizetype(ZSTD_compressBound(size_t(raw.size()))), Qt::Uninitialized);
    packed.resize(qsizetype(ZSTD_compress(packed.data(), size_t(packed.size()), raw.constData(), size_t(raw.size()), 3)));
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // The last argument 0 of zip_source_buffer leaves the buffer with the caller. libzip reads it
    // only in zip_close, so `packed` must live unchanged until then.
    const zip_int64_t index = zip_file_add(
        archive, "collection.anki21b", zip_source_buffer(archive, packed.constData(), zip_uint64_t(packed.size()), 0), 0);
    // The entry is already zstd data, so it is stored without a second compression.
    zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    zip_file_add(archive, "meta", zip_source_buffer(archive, "\x08\x03", 2, 0), 0);
    zip_close(archive);
}

// In the child: "preview" or "import" of the package into the database, one line of figures.
int child(const QString &what, const QString &package, const QString &database)
{
    try {
        if (what == QLatin1String("preview")) {
            // Reading the package is inside the timing, as are the choices and the preparation of
            // the words. The database is not opened in this mode.
            const Timing t = measure([&] {
                const ImportTable table = readImportFile(package);
                ImportChoices choices = defaultChoices(table);
                choices.language = QStringLiteral("German");
                prepareWords(table, choices, ArticleSplitter(), 20);
            });
            std::printf("%f %f %f\n", t.wall, t.cpu, peakMemoryMB());
            return 0;
        }
        auto db = Database::open(database);
        // A learner's file has the memory summary and its triggers, which mark the word of every answer added.
        const Fsrs::Parameters parameters = WordMemory::parametersFor(90);
        // Runs before the clock starts, so building the summary is not counted, only what its
        // presence costs the import.
        if (what == QLatin1String("import-summary"))
            WordMemory::refresh(*db, parameters, WordMemory::dayOf(QDate(2026, 6, 1)));
        int stored = 0;
        // Words go one by one from forEachWord to `notes`, and skipped rows are ignored. `notes`
        // is built on `writer`, so it is closed before writer.finish returns the number stored.
        const Timing t = measure([&] {
            const ImportTable table = readImportFile(package);
            ImportChoices choices = defaultChoices(table);
            choices.language = QStringLiteral("German");
            WordWriter writer(*db, false);
            AnkiNoteWriter notes(writer, table, choices);
            forEachWord(table, choices, ArticleSplitter(), [&](ImportWord &word) { notes.add(word); },
                        [](SkippedRow &) {});
            notes.close();
            stored = writer.finish({}).stored;
        });
        // Must be taken before the package is read again below: a peak never falls, and the
        // comparison would be counted as the import's memory.
        const double peak = peakMemoryMB();
        // The due days right after the import against FSRS-6 over the package's ratings.
        const AnkiPackage read = readAnkiPackage(package);
        // Needed in both import modes, since plain "import" has no summary yet. The fixed day lies
        // after the last generated review, at the end of 2025, and keeps the result independent of
        // today's date.
        WordMemory::refresh(*db, parameters, WordMemory::dayOf(QDate(2026, 6, 1)));
        QHash<QString, qint64> due;
        db->ReadRows(QStringLiteral("SELECT AnkiNotes.Guid, WordMemory.DueDay FROM AnkiNotes JOIN WordMemory ON "
                                    "WordMemory.Word = AnkiNotes.Word"),
                     [&](const RowReader &row) { due.insert(row.text(0), row.integer(1)); });
        WordMemory::LocalDays local;
        int same = 0, sameStored = 0, answered = 0;
        for (const AnkiNote &note : read.notes) {
            // Notes that drew no review have no rating to replay, so they are left out of both
            // sides of "same of answered".
            if (note.reviewCount == 0)
                continue;
            ++answered;
            // This `stored` hides the outer word count of the same name, which is the one printed
            // below.
            std::vector<Fsrs::Answer> own, stored;
            // A note's reviews lie next to each other in read.reviews: firstReview 40 with
            // reviewCount 3 means the entries 40, 41 and 42.
            for (qint32 r = note.firstReview; r < note.firstReview + note.reviewCount; ++r) {
                const AnkiReview &review = read.reviews.at(r);
                const qint64 d = local.of(answerTimeText(review.time));
                own.push_back({d, Fsrs::Rating(review.ease)});
                // The second replay takes Easy (4) as Good (3), which shows how many due days
                // would match if Easy were not kept apart.
                stored.push_back({d, Fsrs::Rating(review.ease == 4 ? 3 : review.ease)});
            }
            // Adds 1 when the days agree. A guid without a row in the query gives -1 instead of a
            // due day.
            same += Fsrs::replay(own, parameters).dueDay == due.value(note.guid, -1);
            sameStored += Fsrs::replay(stored, parameters).dueDay == due.value(note.guid, -1);
        }
        // Positions 0 to 6: wall, CPU, peak, words stored, notes answered, equal due days, equal
        // due days with Easy as Good. New figures belong at the end, or the indexes in main shift.
        std::printf("%f %f %f %d %d %d %d\n", t.wall, t.cpu, peak, stored, answered, same, sameStored);
    } catch (const Failure &failure) {
        std::fprintf(stderr, "%s\n", qPrintable(failure.message()));
        return 1;
    }
    return 0;
}

// Starts this same executable again and returns the fields of its output line. It waits without a
// time limit, and simplified() removes the line end so that the last field compares cleanly.
QStringList runChild(const QStringList &arguments)
{
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(), arguments);
    process.waitForFinished(-1);
    if (process.exitCode() != 0)
        qFatal("child failed: %s", process.readAllStandardError().constData());
    return QString::fromLatin1(process.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Tested before anything else, so that a child never builds a package or starts children
    // itself. The five arguments are the program, --child, the mode, the package and the database.
    if (args.size() == 5 && args.at(1) == QLatin1String("--child"))
        return child(args.at(2), args.at(3), args.at(4));

    // --package PATH keeps the package there (made when missing), for a profiler's runs of a child.
    QTemporaryDir dir;
    // Index 0 is the program's name, hence > 0. Without a path after the option, the package goes
    // into the temporary folder.
    const qsizetype named = args.indexOf(QStringLiteral("--package"));
    const QString package = named > 0 && named + 1 < args.size() ? args.at(named + 1) : dir.filePath(QStringLiteral("big.apkg"));
    // An existing package is used as it is, so after a change to makePackage a kept one has to be
    // deleted to be made anew.
    if (!QFileInfo::exists(package))
        makePackage(package);
    const double packageMB = double(QFileInfo(package).size()) / 1e6;
    const QString database = dir.filePath(QStringLiteral("v.mdb"));

    Timings preview, import, importSummary;
    double previewPeak = 0, importPeak = 0;
    // Overwritten by each import; when the rows are printed it holds the import-summary figures of
    // the third run.
    QStringList last;
    // QFile::copy does not overwrite, so the old file goes first. The copy also takes over the
    // template's permissions, so write access is set explicitly.
    const auto freshDatabase = [&] {
        QFile::remove(database);
        QFile::copy(QStringLiteral(VELKO_TEMPLATE), database);
        QFile(database).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    };
    for (int run = 0; run < 3; ++run) {
        freshDatabase();
        const QStringList p = runChild({QStringLiteral("--child"), QStringLiteral("preview"), package, database});
        preview.add({p.at(0).toDouble(), p.at(1).toDouble()});
        previewPeak = std::max(previewPeak, p.at(2).toDouble());
        last = runChild({QStringLiteral("--child"), QStringLiteral("import"), package, database});
        import.add({last.at(0).toDouble(), last.at(1).toDouble()});
        importPeak = std::max(importPeak, last.at(2).toDouble());
        // The plain import has just filled the file. The preview before it left the file
        // untouched, so those two share one copy.
        freshDatabase();
        last = runChild({QStringLiteral("--child"), QStringLiteral("import-summary"), package, database});
        importSummary.add({last.at(0).toDouble(), last.at(1).toDouble()});
        // Both kinds of import feed one peak, and the worst run counts, whereas times are judged
        // by their median.
        importPeak = std::max(importPeak, last.at(2).toDouble());
    }
    // The counts are plain text here and must be changed together with noteCount and reviewCount.
    const QString shape = QStringLiteral("%1 MB package, 50,000 notes, 1,000,000 reviews").arg(packageMB, 0, 'f', 0);
    // The goal's text and its test are separate: "< 1 s" is checked as a median wall time below
    // 1000 ms.
    printRow({QStringLiteral("Anki preview (%1)").arg(shape), ms(preview.median()) + QStringLiteral(", peak %1 MB").arg(previewPeak, 0, 'f', 0),
              QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("< 1 s"), yesNo(preview.median().wall < 1000)});
    printRow({QStringLiteral("Anki import (%1) into a new file: %2 words").arg(shape, last.at(3)), ms(import.median()),
              QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("< 5 s"), yesNo(import.median().wall < 5000)});
    printRow({QStringLiteral("Anki import into a file with the memory summary and its triggers"),
              ms(importSummary.median()), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("< 5 s"),
              yesNo(importSummary.median().wall < 5000)});
    printRow({QStringLiteral("Anki import peak memory"), QStringLiteral("%1 MB").arg(importPeak, 0, 'f', 0),
              QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("< 200 MB"), yesNo(importPeak < 200)});
    // Each review is stored as a self-rated recall with Anki's rating, which
    // the scheduler reads: the due days go on from Anki's own ratings.
    printRow({QStringLiteral("Due days equal to FSRS-6 over Anki's own ratings, Easy included"),
              QStringLiteral("%1 of %2 words").arg(last.at(5), last.at(4)), QStringLiteral("-"), QStringLiteral("-"),
              QStringLiteral("all"), yesNo(last.at(5) == last.at(4))});
    // A missed goal shows only as NO in its row; the exit code stays 0.
    return 0;
}
