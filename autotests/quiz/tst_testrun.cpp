// A running test without a window: a test's steps written as a short step
// language in each row, and after each step what the test must look like.
#include "common/TestMain.h"

#include "common/Fakes.h"

#include "app/Failure.h"
#include "quiz/Direction.h"
#include "quiz/TestRun.h"
#include "quiz/VerdictText.h"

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

// What a window would show, as the test tells it.
struct Front : TestFront
{
    qint32 shown = -1;
    QString answer;
    QStringList said;
    QList<VerdictText::Shown> verdicts;

    void showWord(qint32 index) override { shown = index; }
    void solutionDue(const Spoken &solution) override { said << solution.text; }
    void showVerdict(const VerdictText::Shown &verdict) override { verdicts << verdict; }
    QString answerText() const override { return answer; }
    void setAnswerText(const QString &text) override { answer = text; }
    void verdictsChanged() override {}
};

// A test of five words ("en0" / "der f0wort" ...), begun, its first word on
// show, with a recorder that keeps what it is told and refuses when asked to.
struct Run
{
    Turns random{{0.2, 0.7, 0.7, 0.2, 0.9}};
    FakeDialogs dialogs;
    FakeClock clock;
    FakeExit exit;
    Platform platform{&dialogs, &clock, &random, &exit, nullptr};
    TestRun run{platform};
    Front front;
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
            // Two letters at least: the case of an English first letter is no mistake.
            words[i].WordEnglish = QStringLiteral("en%1").arg(i);
            words[i].Article = QStringLiteral("der");
            words[i].WordForeign = QStringLiteral("f%1wort").arg(i);
            words[i].ID = 100 + i;
        }
        run.arrange([&](basStack::Module &stack) {
            stack.setWords(words);
            for (int i = 0; i < words.size(); ++i)
                stack.PushWord(i, 1.0f);
        });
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
        run.setFront(&front);
        run.setDirection(direction);
        run.drawDirections();
        run.begin();
        run.showNewWord();
    }

    static QString letter(Grade grade)
    {
        return grade == Grade::Correct ? QStringLiteral("c") : grade == Grade::WrongCase ? QStringLiteral("k")
                                                                                          : QStringLiteral("w");
    }

    qint32 onShow() const { return *run.wordOnShow(); }

    // An answer to the word on show, as the test tab gives it.
    void answer(QChar kind, QString &typedOut)
    {
        const qint32 index = onShow();
        const QString solution = run.solution(index);
        const QString typed = kind == QLatin1Char('c')   ? solution
                              : kind == QLatin1Char('k') ? solution.toUpper()
                                                         : QStringLiteral("nonsense");
        const qsizetype saidBefore = front.said.size();
        typedOut = typed;
        run.answer(typed);
        QCOMPARE(letter(front.verdicts.constLast().grade), QString(kind));
        // The recorder hears of the word the answer was to; the box and the
        // voice have its solution after a miss.
        QCOMPARE(recordedWord, run.stack().testWords().at(index).ID);
        const bool correct = kind == QLatin1Char('c');
        QCOMPARE(front.answer, correct ? QString() : solution);
        QCOMPARE(front.said.mid(saidBefore), correct ? QStringList{} : QStringList{solution});
        if (!correct)
            QCOMPARE(front.verdicts.constLast().solution, solution);
    }

    // All an answer may change, and what taking it back must give back.
    struct State
    {
        qint32 onShow;
        qint32 shown; // as the front was told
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
        State now{onShow(), front.shown, run.asked(onShow()), run.hintUsed(),
                  run.stack().stackEntries().mid(0, run.stack().stackCount()), {}, {}, recorded};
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
    return qstrdup(qPrintable(QStringLiteral("on show %1, shown %8 (%2%3), stack [%4], weights [%5], directions [%6], %7 recorded")
                                  .arg(state.onShow)
                                  .arg(state.asked, state.hintUsed ? QStringLiteral(", hint") : QString(),
                                       entries.join(QLatin1Char(',')), weights.join(QLatin1Char(',')),
                                       directions.join(QLatin1Char(',')))
                                  .arg(state.recorded.size())
                                  .arg(state.shown)));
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
    // wrong, wrong case); h the hint asked for; t an answer begun in the
    // box; r "I was right"; b the last answer taken back; s the test
    // stopped; -r "I was right" not offered; !r and !b refused by the
    // recorder (another program holds the file): they throw and change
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
    QTest::addRow("I was right, foreign to English") << int(Direction::ForeignToEnglish) << "w r" << QStringList{"c"};
    QTest::addRow("I was right keeps an answer begun") << 0 << "w t r" << QStringList{"c"};
    QTest::addRow("I was right not offered after a take-back") << 0 << "w w b -r" << QStringList{"w"};
    QTest::addRow("take back refused, then allowed") << 0 << "w w !b b" << QStringList{"w"};
    QTest::addRow("I was right refused, then allowed") << 0 << "w !r r" << QStringList{"c"};
    QTest::addRow("take back refused after I was right") << 0 << "k r !b b" << QStringList{};
    QTest::addRow("stopped after a wrong answer") << 0 << "c w s -r" << QStringList{"c", "w"};
    QTest::addRow("stopped, foreign to English") << int(Direction::ForeignToEnglish) << "w s" << QStringList{"w"};
}

void tst_testrun::steps()
{
    QFETCH(int, direction);
    QFETCH(QString, steps);
    QFETCH(QStringList, recorded);

    Run test(direction);
    // The state before each answer not taken back, the newest last, and the
    // answer as typed.
    QList<Run::State> before;
    QStringList typed;
    for (const QString &step : steps.split(QLatin1Char(' '))) {
        const Run::State now = test.state();
        const QString box = test.front.answer;
        if (step == QLatin1String("h")) {
            test.run.noteHintUsed();
        } else if (step == QLatin1String("t")) {
            test.front.answer = QStringLiteral("begun");
        } else if (step == QLatin1String("r")) {
            QVERIFY(test.run.canCountAsCorrect());
            test.run.countAsCorrect();
            QVERIFY(!test.run.canCountAsCorrect());
            // The solution shown goes; an answer begun to the word still
            // on show stays.
            const bool begun = box == QLatin1String("begun") && test.front.shown == now.shown;
            QCOMPARE(test.front.answer, begun ? box : QString());
        } else if (step == QLatin1String("-r")) {
            QVERIFY(!test.run.canCountAsCorrect());
        } else if (step == QLatin1String("b")) {
            QVERIFY(test.run.canTakeBack());
            test.run.takeBack();
            QCOMPARE(test.state(), before.takeLast());
            // The answer as it was typed, to be finished or put right.
            QCOMPARE(test.front.answer, typed.takeLast());
        } else if (step == QLatin1String("s")) {
            test.run.stop();
            QVERIFY(!test.run.canTakeBack());
            // No solution of a word no longer asked.
            QCOMPARE(test.front.answer, QString());
        } else if (step.startsWith(QLatin1Char('!'))) {
            test.refuse = true;
            if (step == QLatin1String("!r"))
                QVERIFY_THROWS_EXCEPTION(Failure, test.run.countAsCorrect());
            else
                QVERIFY_THROWS_EXCEPTION(Failure, test.run.takeBack());
            test.refuse = false;
            QCOMPARE(test.state(), now);
            QCOMPARE(test.front.answer, box);
            // Still offered, for when the file is free again.
            QVERIFY(step == QLatin1String("!r") ? test.run.canCountAsCorrect() : test.run.canTakeBack());
        } else {
            before << now;
            typed << QString();
            test.answer(step.at(0), typed.last());
            if (QTest::currentTestFailed())
                return;
        }
        // The word the front shows is the one the next answer is judged for.
        QCOMPARE(test.front.shown, test.onShow());
    }
    QCOMPARE(test.recorded.values(), recorded);
    QCOMPARE(test.run.canTakeBack(), !before.isEmpty() && test.run.running());
    QVERIFY(test.dialogs.boxes.isEmpty());
}

VELKO_TEST_GUILESS_MAIN(tst_testrun)
#include "tst_testrun.moc"
