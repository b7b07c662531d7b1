// A running test without a window: a test's steps written as a short step
// language in each row, and after each step what the test must look like.
#include "common/TestMain.h"

#include "common/Fakes.h"

#include "app/Failure.h"
#include "quiz/Choices.h"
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
    QStringList turned;
    void revealed(const Spoken &solution) override { turned << solution.text; }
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
    QList<PracticeMode::Evidence> evidence;

    explicit Run(int direction, int mode = PracticeMode::Type)
    {
        QVector<basStack::TestWord> words(5);
        for (int i = 0; i < words.size(); ++i) {
            // Two letters at least: the case of an English first letter is no mistake.
            words[i].WordEnglish = QStringLiteral("en%1").arg(i);
            // The articles an Articles test offers; "der/das" takes either.
            static const QStringList articles{"der", "die", "das", "der/das", "die"};
            words[i].Article = articles.at(i);
            words[i].WordForeign = QStringLiteral("f%1wort").arg(i);
            words[i].ID = 100 + i;
        }
        run.arrange([&](basStack::Module &stack) {
            stack.setWords(words);
            for (int i = 0; i < words.size(); ++i)
                stack.PushWord(i, 1.0f);
        });
        run.setRecorder(
            [this](const basStack::TestWord &word, Grade grade, bool hint, const PracticeMode::Evidence &how) {
                evidence << how;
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
        run.setMode(mode);
        run.setDirection(direction);
        run.drawDirections();
        run.begin();
        run.showNewWord();
    }

    static QString letter(Grade grade)
    {
        return grade == Grade::Correct     ? QStringLiteral("c")
               : grade == Grade::WrongCase ? QStringLiteral("k")
               : grade == Grade::Almost    ? QStringLiteral("a")
               : grade == Grade::WrongArticle ? QStringLiteral("r")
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
    void modes_data();
    void modes();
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

void tst_testrun::modes_data()
{
    // Steps, one a word: o+ and o- a right and a wrong option chosen
    // (Choose); a+ and a- a right and a wrong article chosen (Articles); f
    // the word on show turned over and 1 to 4 rated Again to Easy (Flip);
    // b, s and -r as above.  Each answer is recorded with its mode and
    // rating: "c 1 0" correct, in Choose, no rating.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("direction");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QStringList>("recorded");

    const int choose = PracticeMode::Choose, flip = PracticeMode::Flip, articles = PracticeMode::Articles;
    QTest::addRow("choose: right and wrong") << choose << 0 << "o+ o- -r" << QStringList{"c 1 0", "w 1 0"};
    QTest::addRow("choose: taken back to the first") << choose << 0 << "o- o+ o- b b b" << QStringList{};
    QTest::addRow("choose: both directions") << choose << int(Direction::Both) << "o+ o- o+ o- b o+"
                                             << QStringList{"c 1 0", "w 1 0", "c 1 0", "c 1 0"};
    QTest::addRow("choose: stopped") << choose << int(Direction::ForeignToEnglish) << "o- s" << QStringList{"w 1 0"};
    QTest::addRow("flip: each rating") << flip << 0 << "f 1 f 2 f 3 f 4"
                                       << QStringList{"w 2 1", "a 2 2", "c 2 3", "c 2 4"};
    QTest::addRow("flip: no rating before the word is turned") << flip << 0 << "3 f 3" << QStringList{"c 2 3"};
    QTest::addRow("flip: taken back, turned again") << flip << int(Direction::Both) << "f 4 b f 1 -r"
                                                    << QStringList{"w 2 1"};
    QTest::addRow("articles: right and wrong") << articles << 0 << "a+ a- -r" << QStringList{"c 3 0", "r 3 0"};
    QTest::addRow("articles: taken back") << articles << 0 << "a- a- b b a+" << QStringList{"c 3 0"};
}

void tst_testrun::modes()
{
    QFETCH(int, mode);
    QFETCH(int, direction);
    QFETCH(QString, steps);
    QFETCH(QStringList, recorded);

    Run test(direction, mode);
    QList<Run::State> before;
    for (const QString &step : steps.split(QLatin1Char(' '))) {
        const Run::State now = test.state();
        const qint32 index = test.onShow();
        const QVector<Choices::Option> options = test.run.options();
        const qsizetype given = test.front.verdicts.size();
        const float weight = test.run.stack().testWords().at(index).Weight;
        // Before the answer draws how the word is asked next.
        const QString solution = test.run.solution(index);
        if (mode == PracticeMode::Choose) {
            // One right option, the solution; none the same as another.
            QCOMPARE(std::count_if(options.cbegin(), options.cend(), [](const Choices::Option &o) { return o.right; }), 1);
            QCOMPARE(options.size(), 4);
            for (const Choices::Option &o : options)
                if (o.right)
                    QCOMPARE(o.text, solution);
        }
        if (mode == PracticeMode::Articles) {
            QCOMPARE(options.size(), 3); // der, die, das: as the words store them
            QCOMPARE(test.run.asked(index), QStringLiteral("… f%1wort (en%1)").arg(index));
        }
        const auto pick = [&](bool right) {
            for (int i = 0; i < options.size(); ++i)
                if (options.at(i).right == right)
                    return i;
            return -1;
        };
        if (step == QLatin1String("b")) {
            test.run.takeBack();
            QCOMPARE(test.state(), before.takeLast());
            QVERIFY(!test.run.revealed());
        } else if (step == QLatin1String("s")) {
            test.run.stop();
            QVERIFY(!test.run.canTakeBack());
        } else if (step == QLatin1String("-r")) {
            QVERIFY(!test.run.canCountAsCorrect());
        } else if (step == QLatin1String("f")) {
            test.run.reveal();
            QVERIFY(test.run.revealed());
            // Shown and said, the word still on show.
            QCOMPARE(test.front.turned.constLast(), solution);
            QCOMPARE(test.onShow(), index);
        } else if (step.size() == 1 && step.at(0).isDigit()) {
            const bool turned = test.run.revealed();
            if (turned)
                before << now;
            test.run.rateRecall(step.toInt());
            QCOMPARE(test.front.verdicts.size(), given + (turned ? 1 : 0));
        } else {
            before << now;
            const int option = pick(step.at(1) == QLatin1Char('+'));
            QVERIFY(option >= 0);
            test.run.choose(option);
            const VerdictText::Shown &shown = test.front.verdicts.constLast();
            QCOMPARE(shown.mode, mode);
            QCOMPARE(shown.solution, solution);
            if (mode == PracticeMode::Choose && step == QLatin1String("o-"))
                QCOMPARE(shown.chosen, options.at(option).text + QStringLiteral(": ") + options.at(option).meaning);
            // A right choice is weaker evidence than a typed answer: the
            // word's weight stays where it was.
            if (step == QLatin1String("o+"))
                QCOMPARE(test.run.stack().testWords().at(index).Weight, weight);
            // The box is for typing; no other mode leaves a solution in it.
            QCOMPARE(test.front.answer, QString());
        }
        QCOMPARE(test.front.shown, test.onShow());
    }
    const QList<QString> grades = test.recorded.values();
    QCOMPARE(grades.size(), recorded.size());
    // The recorder's verdicts still kept, with how each was given (the
    // evidence list keeps withdrawn ones too: match them by position).
    QStringList kept;
    for (auto it = test.recorded.cbegin(); it != test.recorded.cend(); ++it) {
        const PracticeMode::Evidence &how = test.evidence.at(it.key() - 1);
        kept << QStringLiteral("%1 %2 %3").arg(it.value()).arg(how.mode).arg(how.recall);
    }
    QCOMPARE(kept, recorded);
    QVERIFY(test.dialogs.boxes.isEmpty());
}

VELKO_TEST_GUILESS_MAIN(tst_testrun)
#include "tst_testrun.moc"
