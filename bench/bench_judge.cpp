// Judging a typed answer: a word with five alternatives, one with an
// optional part, and its article, with near misses counted, for a right
// answer, a near miss and a wrong one.  The verdict comes between Enter and
// the next word, so each must cost far less than a frame.
//
// Then stored words made to hurt (an imported file can hold anything): ten
// thousand alternatives of six optional parts each, a long run of letters
// each with a combining accent, a megabyte of plain letters, alone and after
// ten thousand articles.  For each, one
// answer as the window takes it (the verdict, the differences shown and
// said) and one hint, each well under what a learner notices.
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

struct Hostile
{
    const char *name;
    QString word;
    QList<Case> answers;
    QString article = QString();
};

QList<Hostile> hostileWords()
{
    QString manyForms;
    for (int i = 0; i < 10000; ++i) {
        if (i > 0)
            manyForms += QStringLiteral("; ");
        manyForms += QStringLiteral("(ein) (sehr) (altes) Wort%1 (aus) (dem) (Wald)").arg(i);
    }
    QString accents;
    for (int i = 0; i < 262000; ++i)
        accents += QStringLiteral("e\u0301");
    QString plain;
    while (plain.size() < 1000000)
        plain += QStringLiteral("abcdefghij");
    QString slipped = plain;
    slipped[500000] = QLatin1Char('X');
    QStringList articles;
    for (int i = 0; i < 10000; ++i)
        articles << QStringLiteral("a%1").arg(i);
    return {
        {"10,000 alternatives of 6 optional parts",
         manyForms,
         {{"the first in full", QStringLiteral("ein sehr altes Wort0 aus dem Wald"), AnswerCheck::Grade::Correct},
          {"wrong", QStringLiteral("der Schreibtisch"), AnswerCheck::Grade::Wrong}}},
        {"524,000 code units of e and a combining accent",
         accents,
         {{"pasted as stored", accents, AnswerCheck::Grade::Correct},
          {"wrong", QStringLiteral("Kaffee"), AnswerCheck::Grade::Wrong}}},
        {"1,000,000 plain letters",
         plain,
         {{"pasted as stored", plain, AnswerCheck::Grade::Correct},
          {"one letter changed", slipped, AnswerCheck::Grade::Wrong}}},
        {"1,000,000 plain letters after 10,000 articles",
         plain,
         {{"with the first article", "a0 " + plain, AnswerCheck::Grade::Correct},
          {"wrong", QStringLiteral("der Schreibtisch"), AnswerCheck::Grade::Wrong}},
         articles.join(QLatin1Char('/'))},
    };
}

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
    int sink = 0;
    for (const Case &c : cases) {
        if (AnswerCheck::judge(c.answer, article, word, rules).grade != c.expected) {
            std::fprintf(stderr, "%s: not judged as expected\n", c.name);
            return 1;
        }
        Timings times;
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
    }

    // One answer as the window takes it on Enter, and one hint of ten
    // letters as the test asks for it (the letters of the first alternative).
    for (const Hostile &hostile : hostileWords()) {
        for (const Case &c : hostile.answers) {
            AnswerCheck::Verdict verdict;
            Timings times;
            for (int r = 0; r < runs; ++r) {
                times.add(measure([&] {
                    verdict =
                        AnswerCheck::judge(c.answer, hostile.article, hostile.word, rules, AnswerCheck::Side::Foreign);
                    if (verdict.grade != AnswerCheck::Grade::Correct) {
                        sink += int(AnswerCheck::differences(c.answer, verdict.closest).size());
                        sink += int(AnswerCheck::spokenDifferences(c.answer, verdict.closest).size());
                    }
                }));
            }
            if (verdict.grade != c.expected) {
                std::fprintf(stderr, "%s, %s: not judged as expected\n", hostile.name, c.name);
                return 1;
            }
            const Timing each = times.median();
            printRow({QStringLiteral("an answer to a stored word of %1: %2, its differences shown and said")
                          .arg(QLatin1String(hostile.name), QLatin1String(c.name)),
                      ms(each), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("< 100 ms"),
                      yesNo(each.cpu < 100)});
        }
        Timings times;
        for (int r = 0; r < runs; ++r) {
            times.add(measure([&] {
                sink += int(AnswerCheck::letters(AnswerCheck::firstAlternative(hostile.word)).mid(0, 10).size());
            }));
        }
        const Timing each = times.median();
        printRow({QStringLiteral("a hint of 10 letters of a stored word of %1").arg(QLatin1String(hostile.name)),
                  ms(each), QStringLiteral("-"), QStringLiteral("-"), QStringLiteral("< 100 ms"),
                  yesNo(each.cpu < 100)});
    }
    if (sink < 0)
        std::fprintf(stderr, "unreachable\n");
    return 0;
}
