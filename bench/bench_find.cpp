// Finding and printing at scale: the find bar's search over every word of
// the file (100,000 and 1,000,000 words, queries of three letters), the
// memory its folded copy of the words takes, what a keystroke costs the
// window's thread, and a PDF of 10,000 words (of the largest size asked
// for, when that is smaller).
//   bench_find [--sizes 100000,1000000] [--runs N] [--keep FOLDER]
#include "bench/BenchReport.h"
#include "app/Failure.h"
#include "bench/VocabularyData.h"
#include "db/Database.h"
#include "words/WordFinder.h"
#include "words/WordPrinter.h"
#include "words/WordSheet.h"

#include <QDir>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// Three-letter queries: common ones that hit many words, rare ones that
// hit few, one with an accent, one in Cyrillic.
const char *const queries[] = {"ent", "ung", "hau", "qzx", "übe", "ова"};

QString made(const QString &folder, int words)
{
    const QString path = QDir(folder).filePath(QStringLiteral("find-%1.mdb").arg(words));
    if (!QFileInfo::exists(path)) {
        VocabularyData::Layout layout;
        layout.words = words;
        layout.categories = std::max(1, words / 100);
        VocabularyData::make(QStringLiteral(VELKO_TEMPLATE), path, layout);
    }
    return path;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    QList<int> sizes{100000, 1000000};
    int runs = 5;
    QString keep;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--sizes") && i + 1 < args.size()) {
            sizes.clear();
            for (const QString &size : args.at(++i).split(QLatin1Char(',')))
                sizes << std::max(1, size.toInt());
        } else if (args.at(i) == QLatin1String("--runs") && i + 1 < args.size()) {
            runs = std::max(1, args.at(++i).toInt());
        } else if (args.at(i) == QLatin1String("--keep") && i + 1 < args.size()) {
            keep = args.at(++i);
        } else {
            std::fprintf(stderr, "usage: bench_find [--sizes 100000,1000000] [--runs N] [--keep FOLDER]\n");
            return 2;
        }
    }
    QTemporaryDir temporary;
    const QString folder = keep.isEmpty() ? temporary.path() : keep;
    QDir().mkpath(folder);

    try {
        // First, while the process is small: a PDF of 10,000 words, each
        // layout; of fewer when every size asked for is smaller (a run on
        // small data only checks that the benchmark works).
        const int printedWords = std::min(10000, *std::max_element(sizes.cbegin(), sizes.cend()));
        const QString printed = made(folder, printedWords);
        auto db = Database::open(printed);
        const WordSheet sheet = WordSheet::read(*db, QLatin1Char('R'), 0);
        db->Close();
        for (const auto layout : {WordPrinter::Layout::List, WordPrinter::Layout::Test, WordPrinter::Layout::Cards}) {
            const double before = peakMemoryMB();
            QByteArray pdf;
            const Timing time = measure([&] { pdf = WordPrinter::pdf(sheet, {layout}); });
            const char *name = layout == WordPrinter::Layout::List   ? "a word list"
                               : layout == WordPrinter::Layout::Test ? "a test sheet"
                                                                     : "flash cards";
            printRow({QStringLiteral("print: %1 of %2 words as PDF (%3 MB of PDF)")
                          .arg(QLatin1String(name))
                          .arg(sheet.wordCount())
                          .arg(double(pdf.size()) / 1e6, 0, 'f', 1),
                      ms(time), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("< 5000 ms"),
                      yesNo(time.cpu < 5000)});
            const double peak = peakMemoryMB();
            printRow({QStringLiteral("print: peak memory of the process making %1 (%2 MB before)")
                          .arg(QLatin1String(name))
                          .arg(before, 0, 'f', 0),
                      QStringLiteral("%1 MB").arg(peak, 0, 'f', 0), QStringLiteral("-"), QStringLiteral("-"),
                      QStringLiteral("< 100 MB"), yesNo(peak < 100)});
        }
        for (const int words : sizes) {
            const QString path = made(folder, words);
            WordFinder::Index index;
            const double before = currentMemoryMB();
            Timings load;
            for (int r = 0; r < std::max(1, runs / 2); ++r)
                load.add(measure([&] { index.load(path); }));
            const double held = double(index.memoryBytes()) / 1e6;
            printRow({QStringLiteral("find: reading %1 words into the folded copy").arg(words), ms(load.median()),
                      QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")});
            const double goalMB = 20.0 * words / 100000;
            printRow({QStringLiteral("find: memory of the folded copy of %1 words (resident growth %2 MB)")
                          .arg(words)
                          .arg(currentMemoryMB() - before, 0, 'f', 1),
                      QStringLiteral("%1 MB").arg(held, 0, 'f', 1), QStringLiteral("-"), QStringLiteral("-"),
                      QStringLiteral("< %1 MB").arg(goalMB, 0, 'f', 0), yesNo(held < goalMB)});
            const double goalMs = 30.0 * words / 100000;
            for (const char *query : queries) {
                Timings times;
                int total = 0;
                for (int r = 0; r < runs; ++r)
                    times.add(measure([&] { index.find({QString::fromUtf8(query), false, 0}, 1000, &total); }));
                printRow({QStringLiteral("find: \"%1\" over %2 words (%3 hits)")
                              .arg(QString::fromUtf8(query))
                              .arg(words)
                              .arg(total),
                          ms(times.median()), QStringLiteral("-"), QStringLiteral("-"),
                          QStringLiteral("< %1 ms").arg(goalMs), yesNo(times.median().cpu < goalMs)});
            }
            // What the window's thread pays for a keystroke: the search is
            // handed to its own thread, whatever the size of the file.
            WordFinder::Search search;
            search.setDatabase(path);
            QSignalSpy found(&search, &WordFinder::Search::found);
            search.find({QStringLiteral("ent"), false, 0});
            found.wait(120000);
            Timings keystroke;
            for (int r = 0; r < runs; ++r) {
                found.clear();
                keystroke.add(measureThisThread([&] { search.find({QStringLiteral("hau"), false, 0}); }));
                found.wait(60000);
            }
            printRow({QStringLiteral("find: a keystroke's cost to the window's thread, %1 words").arg(words),
                      ms(keystroke.median()), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("< 1 ms"),
                      yesNo(keystroke.median().cpu < 1)});
        }

    } catch (const Failure &failure) {
        std::fprintf(stderr, "bench_find: %s\n", qPrintable(failure.message()));
        return 1;
    }
    return 0;
}
