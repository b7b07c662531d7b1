// Judging a typed answer: a word with five alternatives, one with an
// optional part, and its article, with near misses counted, for a right
// answer, a near miss and a wrong one.  The verdict comes between Enter and
// the next word, so each must cost far less than a frame.
//   bench_judge [--answers N] [--runs N]
#include "bench/BenchReport.h"
#include "quiz/AnswerCheck.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

struct Case
{
    const char *name;
    QString answer;
    AnswerCheck::Grade expected;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    int answers = 20000;
    int runs = 5;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--answers") && i + 1 < args.size())
            answers = qMax(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--runs") && i + 1 < args.size())
            runs = qMax(1, args.at(++i).toInt());
        else {
            std::fprintf(stderr, "usage: bench_judge [--answers N] [--runs N]\n");
            return 2;
        }
    }
    const QString article = QStringLiteral("die");
    const QString word = QStringLiteral("Bank; Sitzbank; Ruhebank; Parkbank; (hölzerne) Gartenbank");
    const AnswerCheck::Rules rules{true};
    const QList<Case> cases{
        {"right, the last alternative", QStringLiteral("die Gartenbank"), AnswerCheck::Grade::Correct},
        {"a near miss", QStringLiteral("die hölzerne Gartenbnak"), AnswerCheck::Grade::Almost},
        {"wrong", QStringLiteral("der Schreibtisch"), AnswerCheck::Grade::Wrong},
    };
    for (const Case &c : cases) {
        if (AnswerCheck::judge(c.answer, article, word, rules).grade != c.expected) {
            std::fprintf(stderr, "%s: not judged as expected\n", c.name);
            return 1;
        }
        Timings times;
        int sink = 0;
        for (int r = 0; r < runs; ++r) {
            times.add(measure([&] {
                for (int a = 0; a < answers; ++a)
                    sink += int(AnswerCheck::judge(c.answer, article, word, rules).grade);
            }));
        }
        const Timing batch = times.median();
        const Timing each{batch.wall / answers, batch.cpu / answers};
        printRow({QStringLiteral("judging an answer against 5 alternatives, near misses counted: %1")
                      .arg(QLatin1String(c.name)),
                  ms(each), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("< 0.1 ms"),
                  yesNo(each.cpu < 0.1)});
        if (sink < 0)
            std::fprintf(stderr, "unreachable\n");
    }
    return 0;
}
