// The practice modes at 100,000 words of one language: reading the words a
// Choose test draws its options from (once, at Start), and choosing the four
// options of one question, which comes between one answer and the next word.
//   bench_modes [--words N] [--questions N] [--runs N]
#include "bench/BenchReport.h"
#include "bench/VocabularyData.h"

#include "app/Failure.h"
#include "app/SystemPlatform.h"
#include "db/Database.h"
#include "quiz/Choices.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    int words = 100000;
    int questions = 20000;
    int runs = 5;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--words") && i + 1 < args.size())
            words = qMax(10, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--questions") && i + 1 < args.size())
            questions = qMax(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--runs") && i + 1 < args.size())
            runs = qMax(1, args.at(++i).toInt());
        else {
            std::fprintf(stderr, "usage: bench_modes [--words N] [--questions N] [--runs N]\n");
            return 2;
        }
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("modes.mdb"));
    try {
        VocabularyData::make(QStringLiteral(VELKO_TEMPLATE), path, {1, 100, words, 20240611});
        std::shared_ptr<Database> db = Database::open(path);

        Timings loads;
        Choices::Pool pool;
        for (int r = 0; r < runs; ++r)
            loads.add(measure([&] { pool = Choices::Pool::load(*db, {}); }));
        printRow({QStringLiteral("Choose: reading the %1 words options come from, at Start").arg(words),
                  ms(loads.median()), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("-")});

        QVector<qint64> ids;
        db->ReadRows(QStringLiteral("SELECT ID FROM Words ORDER BY ID"), [&](const RowReader &row) { ids << row.integer(0); });
        MixingRandom random(11);
        Timings times;
        qint64 offered = 0;
        for (int r = 0; r < runs; ++r) {
            times.add(measure([&] {
                for (int q = 0; q < questions; ++q)
                    offered += pool.options(ids.at(qsizetype(random.next() * ids.size())), q % 2 == 0, 4, random).size();
            }));
        }
        const Timing batch = times.median();
        const Timing each{batch.wall / questions, batch.cpu / questions};
        printRow({QStringLiteral("Choose: the 4 options of one question at %1 words (%2 options a question)")
                      .arg(words)
                      .arg(double(offered) / (double(questions) * runs), 0, 'f', 2),
                  ms(each), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("< 1 ms"), yesNo(each.cpu < 1.0)});
    } catch (const Failure &failure) {
        std::fprintf(stderr, "%s\n", qPrintable(failure.message()));
        return 1;
    }
    return 0;
}
