// A running test without a window: a test's steps written as a short step
// language in each row, and after each step what the test must look like.
#include "common/TestMain.h"

#include "app/Failure.h"
#include "quiz/Direction.h"
#include "quiz/TestRun.h"

#include <QTest>

using AnswerCheck::Grade;

namespace {

// Numbers given in turn, over and over: the direction each asking of a test
// in both directions draws is known.
class Turns : public RandomSource
{
public:
    explicit Turns(QList<double> values) : m_values(std::move(values)) {}
    void reseed(float) override {}
    double next() override { return m_values.at(m_next++ % m_values.size()); }

private:
    QList<double> m_values;
    qsizetype m_next = 0;
};

// A test of five words ("e0" / "der f0wort" ...), started, its first word on
// show, with a recorder that keeps what it is told and refuses when asked to.
struct Run
{
    Turns random{{0.2, 0.7, 0.7, 0.2, 0.9}};
    TestRun run{random};
    // The recorder's verdicts by number: "w" or "c+h" (the grade's letter,
    // "+h" after a hint).
    QMap<qint64, QString> recorded;
    qint64 lastNumber = 0;
    qint64 recordedWord = -1;
    bool refuse = false;

    explicit Run(int direction)
    {
        QVector<basStack::TestWord> words(5);
        for (int i = 0; i < words.size(); ++i) {
            words[i].WordEnglish = QStringLiteral("e%1").arg(i);
            words[i].Article = QStringLiteral("der");
            words[i].WordForeign = QStringLiteral("f%1wort").arg(i);
            words[i].ID = 100 + i;
        }
        run.stack().setWords(words);
        for (int i = 0; i < words.size(); ++i)
            run.stack().PushWord(i, 1.0f);
        run.setRecorder(
            [this](const basStack::TestWord &word, Grade grade, bool hint) {
                recordedWord = word.ID;
                recorded.insert(++lastNumber, letter(grade) + (hint ? QStringLiteral("+h") : QString()));
                return lastNumber;
            },
            [this](qint64 number) {
                if (refuse)
                    throw Failure(QStringLiteral("database is locked"));
                QString &verdict = recorded[number];
                verdict.replace(0, 1, QLatin1Char('c'));
            },
            [this](qint64 number) {
                if (refuse)
                    throw Failure(QStringLiteral("database is locked"));
                recorded.remove(number);
            });
        run.setDirection(direction);
        run.drawDirections();
        run.setRunning(true);
        run.showNext();
    }

    static QString letter(Grade grade)
    {
        return grade == Grade::Correct ? QStringLiteral("c") : grade == Grade::WrongCase ? QStringLiteral("k")
                                                                                          : QStringLiteral("w");
    }

    qint32 onShow() const { return *run.wordOnShow(); }

    // An answer to the word on show, as the test tab gives it.
    void answer(QChar kind)
    {
        const qint32 index = run.requireWordOnShow();
        const QString solution = run.solution(index);
        const QString typed = kind == QLatin1Char('c')   ? solution
                              : kind == QLatin1Char('k') ? solution.toUpper()
                                                         : QStringLiteral("nonsense");
        const AnswerCheck::Verdict verdict = run.judge(index, typed);
        QCOMPARE(letter(verdict.grade), QString(kind));
        run.record(index, verdict.grade);
        // The recorder hears of the word the answer was to.
        QCOMPARE(recordedWord, run.stack().testWords().at(index).ID);
        run.keepVerdict(index, verdict.grade, typed);
        run.rate(index, verdict.grade);
        run.showNext();
    }
    void countAsCorrect()
    {
        if (!run.takeBack().sameWord)
            run.showNext();
    }
    void takeBack() { run.undo(); }

    // All an answer may change, and what taking it back must give back.
    struct State
    {
        qint32 onShow;
        QString asked;
        bool hintUsed;
        QList<qint32> stack;
        QList<float> weights;
        QList<int> directions;
        QMap<qint64, QString> recorded;
        bool operator==(const State &) const = default;
    };
    State state()
    {
        State now{onShow(), run.asked(onShow()), run.hintUsed(), run.stack().stackEntries().mid(0, run.stack().stackCount()),
                  {}, {}, recorded};
        for (const basStack::TestWord &word : run.stack().testWords()) {
            now.weights << word.Weight;
            now.directions << word.Direction;
        }
        return now;
    }
};

char *toString(const Run::State &state)
{
    QStringList weights;
    for (const float w : state.weights)
        weights << QString::number(w);
    QStringList entries;
    for (const qint32 e : state.stack)
        entries << QString::number(e);
    QStringList directions;
    for (const int d : state.directions)
        directions << QString::number(d);
    return qstrdup(qPrintable(QStringLiteral("on show %1 (%2%3), stack [%4], weights [%5], directions [%6], %7 recorded")
                                  .arg(state.onShow)
                                  .arg(state.asked, state.hintUsed ? QStringLiteral(", hint") : QString(),
                                       entries.join(QLatin1Char(',')), weights.join(QLatin1Char(',')),
                                       directions.join(QLatin1Char(',')))
                                  .arg(state.recorded.size())));
}

} // namespace

class tst_testrun : public QObject
{
    Q_OBJECT
private slots:
    void steps_data();
    void steps();
};

void tst_testrun::steps_data()
{
    // Steps, one a word: c, w, k an answer to the word on show (correct,
    // wrong, wrong case); h the hint asked for; r "I was right"; b the last
    // answer taken back; -r "I was right" not offered; !r and !b refused by
    // the recorder (another program holds the file): they throw and change
    // nothing.  Taking back gives the test as it stood before that answer.
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("steps");
    // What the recorder keeps at the end, oldest first.
    QTest::addColumn<QStringList>("recorded");

    QTest::addRow("each grade taken back to the first answer") << 0 << "c w k h c h w b b b b b" << QStringList{};
    QTest::addRow("the hint taken back with the answer") << 0 << "h w b c" << QStringList{"c+h"};
    QTest::addRow("both directions: the word asked again as it was asked")
        << int(Direction::Both) << "w c w k b b b b" << QStringList{};
    QTest::addRow("foreign to English") << int(Direction::ForeignToEnglish) << "w c b" << QStringList{"w"};
    QTest::addRow("I was right, then taken back") << 0 << "w r b" << QStringList{};
    QTest::addRow("I was right once") << 0 << "w r -r" << QStringList{"c"};
    QTest::addRow("I was right not offered after a take-back") << 0 << "w w b -r" << QStringList{"w"};
    QTest::addRow("take back refused, then allowed") << 0 << "w w !b b" << QStringList{"w"};
    QTest::addRow("I was right refused, then allowed") << 0 << "w !r r" << QStringList{"c"};
    QTest::addRow("take back refused after I was right") << 0 << "k r !b b" << QStringList{};
}

void tst_testrun::steps()
{
    QFETCH(int, direction);
    QFETCH(QString, steps);
    QFETCH(QStringList, recorded);

    Run test(direction);
    // The state before each answer not taken back, the newest last.
    QList<Run::State> before;
    for (const QString &step : steps.split(QLatin1Char(' '))) {
        const Run::State now = test.state();
        if (step == QLatin1String("h")) {
            test.run.noteHintUsed();
        } else if (step == QLatin1String("r")) {
            QVERIFY2(test.run.canTakeBack(), qPrintable(step));
            test.countAsCorrect();
            QVERIFY(!test.run.canTakeBack());
        } else if (step == QLatin1String("-r")) {
            QVERIFY(!test.run.canTakeBack());
        } else if (step == QLatin1String("b")) {
            QVERIFY(test.run.canUndo());
            test.takeBack();
            QCOMPARE(test.state(), before.takeLast());
        } else if (step.startsWith(QLatin1Char('!'))) {
            test.refuse = true;
            QVERIFY_THROWS_EXCEPTION(Failure, step == QLatin1String("!r") ? test.countAsCorrect() : test.takeBack());
            test.refuse = false;
            QCOMPARE(test.state(), now);
            // Still offered, for when the file is free again.
            QVERIFY(step == QLatin1String("!r") ? test.run.canTakeBack() : test.run.canUndo());
        } else {
            before << now;
            test.answer(step.at(0));
            if (QTest::currentTestFailed())
                return;
        }
    }
    QCOMPARE(test.recorded.values(), recorded);
    QCOMPARE(test.run.canUndo(), !before.isEmpty());
}

VELKO_TEST_GUILESS_MAIN(tst_testrun)
#include "tst_testrun.moc"
