// Sync at full size: another computer's snapshot of 10,000 words and
// 100,000 answers merged into a database of the same size (all of it new
// here, the most a merge writes), the same snapshot merged again (nothing
// new: what every later sync pays), and this computer's snapshot of
// 100,000 words and 1,000,000 answers written.
#include "app/Failure.h"
#include "bench/BenchReport.h"
#include "db/Database.h"
#include "sync/SyncMerge.h"
#include "sync/SyncRun.h"
#include "sync/SyncSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// A vocabulary of `words` words in lessons of 100, `answers` answers spread over them.
std::unique_ptr<Database> vocabulary(const QString &path, int words, int answers, const QString &tag)
{
    // QFile::copy refuses to overwrite, and main builds here.mdb under the same path on each run,
    // so the old file has to go first.
    QFile::remove(path);
    if (!QFile::copy(QStringLiteral(VELKO_TEMPLATE), path))
        throw Failure(QStringLiteral("cannot copy the template to ") + path);
    // The copy takes over the template's permissions; a read-only template would otherwise give a
    // database that cannot be written.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    auto db = Database::open(path);
    SyncSchema::ensure(*db, SyncSchema::newComputerId(), tag);
    // The four inserts below share one transaction and are committed together.
    db->Execute(QStringLiteral("BEGIN"));
    db->Execute(QStringLiteral("INSERT INTO Languages (Language) VALUES (?)"), Db::dbFailOnError, {tag});
    const qint64 language = db->lastInsertId();
    // The recursive query counts from 1 to the first bound value. 10,000 words give 100 lessons;
    // fewer than 100 words still give one, which also keeps the modulus in the next insert above
    // zero.
    db->Execute(QStringLiteral("INSERT INTO Categories (Category, Language) "
                               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                               "SELECT 'lesson ' || i, ? FROM n"),
                Db::dbFailOnError, {qMax(1, words / 100), language});
    // Words are dealt out in turn: with 100 lessons, word 100 goes to the lowest category ID and
    // word 101 to the next. This relies on the category IDs being consecutive. The tag in
    // WordEnglish keeps the words of two databases with different tags apart.
    db->Execute(QStringLiteral("INSERT INTO Words (Category, WordEnglish, Article, WordForeign) "
                               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                               "SELECT (SELECT min(ID) FROM Categories) + i % ?, ? || ' word ' || i, 'der', 'Wort ' || i FROM n"),
                Db::dbFailOnError, {words, qMax(1, words / 100), tag});
    // Dealt out the same way, one second apart: 100,000 answers over 10,000 words make ten for
    // each word. As 10,000 is a multiple of 4, a word gets the same direction and grade each time;
    // answers 1 and 10,001 both have direction 1 and grade 1.
    db->Execute(QStringLiteral("INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) "
                               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                               "SELECT (SELECT min(ID) FROM Words) + i % ?, "
                               "strftime('%Y-%m-%dT%H:%M:%fZ', '2026-01-01', '+' || i || ' seconds'), i % 2, i % 4, 0 FROM n"),
                Db::dbFailOnError, {answers, words});
    db->Execute(QStringLiteral("COMMIT"));
    return db;
}

QString millis(double value)
{
    // Rounded for display only: 1999.6 prints as "2000 ms" but still passes the 2 s limit, which
    // is tested on the unrounded value.
    return QString::number(value, 'f', 0) + QStringLiteral(" ms");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    int runs = 3;
    int scale = 1; // --small: a hundredth of the sizes, in a second
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--runs") && i + 1 < args.size()) {
            // Text that is no number converts to 0 and so becomes one run.
            runs = qMax(1, args.at(++i).toInt());
        } else if (args.at(i) == QLatin1String("--small")) {
            scale = 100;
        } else {
            std::fprintf(stderr, "usage: bench_sync [--runs N] [--small]\n");
            return 2;
        }
    }
    try {
        // Declared before the databases, so it is destroyed after them and its files are deleted
        // once they are closed.
        QTemporaryDir dir;
        const QString shared = dir.filePath(QStringLiteral("shared"));
        QDir().mkpath(shared);
        auto there = vocabulary(dir.filePath(QStringLiteral("there.mdb")), 10'000 / scale, 100'000 / scale, QStringLiteral("laptop"));
        const QString snapshot = Sync::writeSnapshot(*there, shared, SyncSchema::newComputerId());
        Timings first, again;
        for (int run = 0; run < runs; ++run) {
            // Built anew for each run, outside the timing, because the first merge fills it and
            // could not be measured twice on the same database.
            auto here = vocabulary(dir.filePath(QStringLiteral("here.mdb")), 10'000 / scale, 100'000 / scale, QStringLiteral("desktop"));
            SyncMerge::Result result;
            first.add(measure([&] { result = SyncMerge::merge(*here, snapshot); }));
            // Guards the timing: a merge that skipped rows would look fast.
            if (result.words != 10'000 / scale || result.answers != 100'000 / scale)
                throw Failure(QStringLiteral("the merge brought %1 words, %2 answers").arg(result.words).arg(result.answers));
            // Must follow the first merge on the same database, which by now holds everything in
            // the snapshot.
            again.add(measure([&] { result = SyncMerge::merge(*here, snapshot); }));
            if (result.words != 0 || result.answers != 0)
                throw Failure(QStringLiteral("merging again brought something"));
        }
        printRow({QStringLiteral("merge a snapshot of %L1 words + %L2 answers into one of the same size").arg(10'000 / scale).arg(100'000 / scale),
                  millis(first.median().wall), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("< 2 s"),
                  first.median().wall < 2000 ? QStringLiteral("yes") : QStringLiteral("NO")});
        printRow({QStringLiteral("merge the same snapshot again (nothing new)"), millis(again.median().wall), QStringLiteral("-"),
                  QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")});
        there.reset();

        auto big = vocabulary(dir.filePath(QStringLiteral("big.mdb")), 100'000 / scale, 1'000'000 / scale, QStringLiteral("desktop"));
        // Made once, so that each run writes under the same computer ID.
        const QString id = SyncSchema::newComputerId();
        Timings writing;
        for (int run = 0; run < runs; ++run)
            writing.add(measure([&] { Sync::writeSnapshot(*big, shared, id); }));
        printRow({QStringLiteral("write a snapshot of %L1 words + %L2 answers").arg(100'000 / scale).arg(1'000'000 / scale), millis(writing.median().wall),
                  QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("< 3 s"),
                  writing.median().wall < 3000 ? QStringLiteral("yes") : QStringLiteral("NO")});
    } catch (const Failure &failure) {
        std::fprintf(stderr, "bench_sync: %s\n", qPrintable(failure.message()));
        return 1;
    }
    // A row that says NO does not change the exit code; 1 is for a Failure and 2 for wrong
    // arguments.
    return 0;
}
