// Undo at scale: taking back the deletion of a lesson of 10,000 words with
// 100,000 recorded answers, and what the history of 1,000 typed cells holds.
//   bench_undo --template FILE [--words N] [--answers N] [--edits N] [--repeat N]
#include "bench/BenchReport.h"

#include "app/Failure.h"
#include "db/Database.h"
#include "edit/EditRecording.h"
#include "edit/EditStep.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <cstdio>
#include <malloc.h>
#include <vector>

namespace {

// Settings read once by parse and passed on unchanged. The same words value sizes the lesson in
// fill, bounds the word numbers given to answers and wraps the IDs of the typed cells, so those
// three agree only while they share it.
struct Options
{
    QString templateFile;
    int words = 10000;
    int answers = 100000;
    int edits = 1000;
    int repeat = 5;
};

// Reads strict name and value pairs from index 1, past the program's own path. A last name without
// a value ends the loop unread, and an unknown name is skipped together with its value. Only the
// template is required: without it the usage text is printed and the process exits with 2.
Options parse(const QStringList &args)
{
    Options options;
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        const QString &name = args.at(i);
        const QString &value = args.at(i + 1);
        if (name == QLatin1String("--template"))
            options.templateFile = value;
        else if (name == QLatin1String("--words"))
            options.words = value.toInt();
        else if (name == QLatin1String("--answers"))
            options.answers = value.toInt();
        else if (name == QLatin1String("--edits"))
            options.edits = value.toInt();
        else if (name == QLatin1String("--repeat"))
            options.repeat = value.toInt();
    }
    if (options.templateFile.isEmpty()) {
        std::fprintf(stderr, "usage: bench_undo --template FILE [--words N] [--answers N] [--edits N] [--repeat N]\n");
        std::exit(2);
    }
    return options;
}

// The English locale is fixed so the rows read alike on every machine: 10000 gives "10,000".
QString count(qint64 n)
{
    return QLocale(QLocale::English).toString(n);
}

// Bytes malloc has handed out and not got back, as glibc counts them. One reading means little by
// itself; main uses the difference of two.
qint64 heapBytes()
{
    return qint64(mallinfo2().uordblks);
}

// One language, a lesson of `words` words with `answers` answers among
// them, and a second lesson that stays.
void fill(Database &db, const Options &options)
{
    // One transaction around all the inserts spares a commit for each statement. The literal IDs
    // below (language 1, lessons 1 and 2, words from 1) rely on the template having no such rows
    // yet.
    db.Execute(QStringLiteral("BEGIN"));
    db.Execute(QStringLiteral("INSERT INTO Languages (Language) VALUES ('Deutsch')"));
    db.Execute(QStringLiteral("INSERT INTO Categories (Category, Language) VALUES ('Lektion 3', 1), ('Lektion 4', 1)"));
    // The article follows i % 3: word 3 gets 'der', word 4 'die', and word 5 none, as the CASE has
    // no ELSE and yields NULL.
    db.Execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                              "INSERT INTO Words (Category, WordEnglish, Article, WordForeign) "
                              "SELECT 1, 'word number ' || i, CASE i % 3 WHEN 0 THEN 'der' WHEN 1 THEN 'die' END, "
                              "'Wort Nummer ' || i FROM n")
                   .arg(options.words));
    db.Execute(QStringLiteral("INSERT INTO Words (Category, WordEnglish, WordForeign) VALUES (2, 'stays', 'bleibt')"));
    // The multiplier scatters the answers over word IDs 1 to words: with 10,000 words, answer 1
    // goes to 5761 + 1 = 5762 and answer 2 to 1522 + 1 = 1523. Each answer is dated one second
    // before the previous one, wrapping after 365 days. The % signs of strftime and of the modulo
    // survive arg(), which replaces only a % directly followed by a digit.
    db.Execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                              "INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) "
                              "SELECT (i * 2654435761) % %2 + 1, "
                              "strftime('%Y-%m-%dT%H:%M:%fZ', 'now', '-' || (i % 31536000) || ' seconds'), "
                              "i % 2, i % 4, (i % 7 = 0) FROM n")
                   .arg(options.answers)
                   .arg(options.words));
    db.Execute(QStringLiteral("COMMIT"));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const Options options = parse(app.arguments());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("undo.mdb"));
    if (!QFile::copy(options.templateFile, path)) {
        std::fprintf(stderr, "cannot copy the template\n");
        return 1;
    }
    // QFile::copy carries the permissions over, so a copy of a read-only template could not be
    // written to without this.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    try {
        auto db = Database::open(path);
        fill(*db, options);

        std::unique_ptr<EditStep> step;
        // Takes ownership of the recorded step, which outlives the recording and is undone and
        // redone below.
        const EditSink keep = [&](std::unique_ptr<EditStep> made, const QString &) { step = std::move(made); };
        const Timing deleted = measure([&] {
            // The recording opens before the transaction and closes with the lambda, after COMMIT,
            // so its own cost is part of the measured time.
            EditRecording recording(db.get(), keep);
            db->Execute(QStringLiteral("BEGIN IMMEDIATE"));
            db->Execute(QStringLiteral("DELETE FROM Words WHERE Category = 1"));
            db->Execute(QStringLiteral("DELETE FROM Categories WHERE ID = 1"));
            db->Execute(QStringLiteral("COMMIT"));
        });
        if (!step)
            throw Failure(QStringLiteral("the deletion was not recorded"));
        Timings undone, redone;
        // Undo and redo must alternate, and the last round leaves out the redo: 5 rounds make 5
        // undos and 4 redos. The lesson is therefore back at the end, as the typed cells below
        // update its words. With one round there is no redo to report.
        for (int i = 0; i < options.repeat; ++i) {
            undone.add(measure([&] { step->undo(*db); }));
            if (i + 1 < options.repeat)
                redone.add(measure([&] { step->redo(*db); }));
        }
        const QString lesson = QStringLiteral("a lesson of %1 words with %2 answers")
                                   .arg(count(options.words), count(options.answers));
        printRow({QStringLiteral("delete ") + lesson + QStringLiteral(", recorded"), ms(deleted), QStringLiteral("-"),
                  QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")});
        // Judged by wall time in milliseconds, the wait a user would feel, not by CPU time.
        printRow({QStringLiteral("undo: ") + lesson + QStringLiteral(" back (median)"), ms(undone.median()),
                  QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("< 1 s"), yesNo(undone.median().wall < 1000)});
        printRow({QStringLiteral("undo: the slowest of %1").arg(options.repeat), ms(undone.slowest()), QStringLiteral("-"),
                  QStringLiteral("-"), QStringLiteral("< 1 s"), yesNo(undone.slowest().wall < 1000)});
        if (!redone.wall.isEmpty())
            printRow({QStringLiteral("redo: the deletion again (median)"), ms(redone.median()), QStringLiteral("-"),
                      QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")});
        printRow({QStringLiteral("the deletion's step holds"), QStringLiteral("%1 MB").arg(step->memoryBytes() / 1e6, 0, 'f', 1),
                  QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")});
        // Freed before the first heap reading; released between the two readings, it would be
        // subtracted from the history's figure.
        step.reset();

        // A session of typed cells: each a word's foreign side changed.
        std::vector<std::unique_ptr<EditStep>> history;
        // Reserving before the first heap reading keeps the vector's own array out of the figure
        // and its regrowth out of the timing.
        history.reserve(size_t(options.edits));
        const EditSink push = [&](std::unique_ptr<EditStep> made, const QString &) { history.push_back(std::move(made)); };
        const qint64 heapBefore = heapBytes();
        const Timing typed = measure([&] {
            for (int i = 0; i < options.edits; ++i) {
                // A recording for each pass gives every cell a step of its own. IDs wrap after the
                // last word: with 10,000 words, edit 10,000 changes word 1 again.
                EditRecording recording(db.get(), push);
                db->Execute(QStringLiteral("UPDATE Words SET WordForeign = ? WHERE ID = ?"), 0,
                            {QStringLiteral("getipptes Wort %1").arg(i), qlonglong(i % options.words + 1)});
            }
        });
        // Covers everything allocated during the edits and still held, not just the steps; the sum
        // below has only what the steps report of themselves.
        const qint64 heap = heapBytes() - heapBefore;
        qint64 counted = 0;
        for (const auto &edit : history)
            counted += edit->memoryBytes();
        printRow({QStringLiteral("%1 cells typed, each recorded (per cell)").arg(count(options.edits)),
                  ms(Timing{typed.wall / options.edits, typed.cpu / options.edits}), QStringLiteral("-"),
                  QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")});
        printRow({QStringLiteral("history of %1 typed cells: heap").arg(count(options.edits)),
                  QStringLiteral("%1 MB").arg(heap / 1e6, 0, 'f', 2), QStringLiteral("-"), QStringLiteral("-"),
                  QStringLiteral("< 5 MB"), yesNo(heap < 5000000)});
        printRow({QStringLiteral("history of %1 typed cells: counted by the steps").arg(count(options.edits)),
                  QStringLiteral("%1 MB").arg(counted / 1e6, 0, 'f', 2), QStringLiteral("-"), QStringLiteral("-"),
                  QStringLiteral("< 5 MB"), yesNo(counted < 5000000)});
        // Newest first, since a word typed twice gets its first text back only if the later change
        // is undone before the earlier one.
        const Timing back = measure([&] {
            for (auto edit = history.rbegin(); edit != history.rend(); ++edit)
                (*edit)->undo(*db);
        });
        printRow({QStringLiteral("%1 undos in a row (per undo)").arg(count(options.edits)),
                  ms(Timing{back.wall / options.edits, back.cpu / options.edits}), QStringLiteral("-"),
                  QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")});
    } catch (const Failure &failure) {
        // Any Failure from opening, filling, editing or undoing ends here, after the database is
        // closed and before the temporary directory is removed.
        std::fprintf(stderr, "bench_undo: %s\n", failure.what());
        return 1;
    }
    // A missed limit shows only in its printed row; the exit code stays 0.
    return 0;
}
