// The practice modes at 100,000 words of one language: reading the words a
// Choose test draws its options from (once, at Start), choosing the four
// options of one question, which comes between one answer and the next word,
// and one answer in each mode that answers with buttons.
//   bench_modes [--words N] [--questions N] [--runs N]
#include "bench/BenchReport.h"
#include "bench/VocabularyData.h"

#include "app/Failure.h"
#include "app/SystemPlatform.h"
#include "db/Database.h"
#include "quiz/Choices.h"
#include "quiz/PracticeMode.h"
#include "quiz/TestRun.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

// No box is ever shown in a benchmark that runs right; one that is shown
// ends it.
class NoBoxes : public Dialogs
{
public:
    int msgBox(const QString &prompt, int, const QString &) override
    {
        std::fprintf(stderr, "unexpected box: %s\n", qPrintable(prompt));
        std::exit(1);
    }
    void showOpen(OpenFileRequest &) override { std::exit(1); }
};

// One answer in each mode to a test of every word: the program's own work
// between the key and the next word on show, with no window drawing it.
void answers(Database &db, const Choices::Pool &pool, int count, int runs)
{
    NoBoxes dialogs;
    SystemClock clock;
    MixingRandom random(5);
    ProcessExit exit;
    Platform platform{&dialogs, &clock, &random, &exit, nullptr};
    for (const int mode : {int(PracticeMode::Choose), int(PracticeMode::Flip), int(PracticeMode::Articles)}) {
        TestRun run(platform);
        run.setMode(mode);
        run.setPool(pool);
        QVector<qint64> categories;
        db.ReadRows(QStringLiteral("SELECT ID FROM Categories"), [&](const RowReader &row) { categories << row.integer(0); });
        run.load(db, categories);
        if (mode == PracticeMode::Articles)
            run.keepWordsWithArticles();
        run.drawDirections();
        run.begin();
        run.showNewWord();
        Timings times;
        for (int r = 0; r < runs; ++r) {
            times.add(measure([&] {
                for (int a = 0; a < count; ++a) {
                    if (mode == PracticeMode::Flip) {
                        run.reveal();
                        run.rateRecall(PracticeMode::Good);
                    } else {
                        run.choose(a % int(std::max<qsizetype>(1, run.options().size())));
                    }
                }
            }));
        }
        const Timing batch = times.median();
        const Timing each{batch.wall / count, batch.cpu / count};
        printRow({QStringLiteral("%1: one answer, %2 words in the test").arg(PracticeMode::name(mode)).arg(run.stack().testWords().size()),
                  ms(each), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("< 1 ms"), yesNo(each.cpu < 1.0)});
    }
}

} // namespace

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
        answers(*db, pool, qMin(questions, 2000), runs);
    } catch (const Failure &failure) {
        std::fprintf(stderr, "%s\n", qPrintable(failure.message()));
        return 1;
    }
    return 0;
}
