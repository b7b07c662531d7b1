// Every verdict of a test: "I was right" and taking answers back, checked
// against stacks worked out by hand.
#include "quiz/TestVerdicts.h"
#include "quiz/StackModel.h"
#include "quiz/basStack.h"
#include "common/TestMain.h"

#include "app/Failure.h"

#include <QAbstractItemModelTester>
#include <QTest>

using AnswerCheck::Grade;
using basStack::Module;

namespace {
// A test of `count` words, word 0 at `weight`, the rest at 1, queued 0, 1,
// ... with word 0 on show: the state just before its answer is judged.
struct Test
{
    Module stack;
    qint32 onShow = -1;

    Test(int count, float weight)
    {
        QVector<basStack::TestWord> words(count);
        for (int i = 0; i < count; ++i)
            words[i].WordEnglish = QStringLiteral("w%1").arg(i);
        words[0].Weight = weight;
        stack.setWords(words);
        for (int i = 0; i < count; ++i)
            stack.PushWord(i, 1.0f);
        onShow = stack.PopWord();
    }

    // What the answer check does with a verdict on the word on show.
    void judge(TestVerdicts &verdict, Grade grade, bool hint)
    {
        verdict.given(stack, onShow, grade, hint);
        stack.RateWord(onShow, AnswerCheck::factor(grade, hint));
        onShow = stack.PopWord();
    }

    // All a verdict may change, and what undoing it must give back.
    struct State
    {
        qint32 onShow;
        QList<qint32> entries;
        QList<float> weights;
        QList<int> directions;
        bool operator==(const State &) const = default;
    };
    State state() const
    {
        State now{onShow, stack.stackEntries().mid(0, stack.stackCount()), {}, {}};
        for (const basStack::TestWord &word : stack.testWords()) {
            now.weights << word.Weight;
            now.directions << word.Direction;
        }
        return now;
    }
};

char *toString(const Test::State &state)
{
    QStringList weights;
    for (const float w : state.weights)
        weights << QString::number(w);
    QStringList entries;
    for (const qint32 e : state.entries)
        entries << QString::number(e);
    return qstrdup(qPrintable(QStringLiteral("on show %1, stack [%2], weights [%3]")
                                  .arg(state.onShow)
                                  .arg(entries.join(QLatin1Char(',')), weights.join(QLatin1Char(',')))));
}
} // namespace

class tst_testverdicts : public QObject
{
    Q_OBJECT
private slots:
    void countAsCorrect_data();
    void countAsCorrect();
    void onlyTheLastWrongVerdictOnce();
    void refusedWhenTheTestMovedOn_data();
    void refusedWhenTheTestMovedOn();
    void listShowsTheNewPlace();
    void takeBackGoesBackToTheFirstAnswer_data();
    void takeBackGoesBackToTheFirstAnswer();
    void takeBackRefusedWhenTheTestMovedOn();
};

void tst_testverdicts::countAsCorrect_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<float>("weight");
    QTest::addColumn<Grade>("grade");
    QTest::addColumn<bool>("hint");
    // After the verdict: the word's weight, the word on show, the stack.
    QTest::addColumn<float>("judgedWeight");
    QTest::addColumn<qint32>("judgedShown");
    QTest::addColumn<QList<qint32>>("judgedStack");
    // After "I was right" (and, when the front changed, the next word shown).
    QTest::addColumn<float>("rightWeight");
    QTest::addColumn<qint32>("rightShown");
    QTest::addColumn<QList<qint32>>("rightStack");

    // 1 x 0.5 = 0.5: slot 0.5 x 10 = 5.  Right: 1 x 1.5, capped at 1: slot 10.
    QTest::addRow("wrong at weight 1") << 10 << 1.0f << Grade::Wrong << false << 0.5f << 1
                                       << QList<qint32>{2, 3, 4, 0, 5, 6, 7, 8, 9} << 1.0f << 1
                                       << QList<qint32>{2, 3, 4, 5, 6, 7, 8, 9, 0};
    // 0.75 x 10 = 7.5, to even: slot 8.
    QTest::addRow("wrong case at weight 1") << 10 << 1.0f << Grade::WrongCase << false << 0.75f << 1
                                            << QList<qint32>{2, 3, 4, 5, 6, 7, 0, 8, 9} << 1.0f << 1
                                            << QList<qint32>{2, 3, 4, 5, 6, 7, 8, 9, 0};
    // 0.5 x 0.75 = 0.375: slot 3.75 = 4.  Right: 0.5 x 1.5 = 0.75: slot 8.
    QTest::addRow("wrong article at weight 0.5") << 10 << 0.5f << Grade::WrongArticle << false << 0.375f << 1
                                                 << QList<qint32>{2, 3, 0, 4, 5, 6, 7, 8, 9} << 0.75f << 1
                                                 << QList<qint32>{2, 3, 4, 5, 6, 7, 0, 8, 9};
    // After a hint a right answer halves the weight too: nothing moves.
    QTest::addRow("wrong after a hint") << 10 << 1.0f << Grade::Wrong << true << 0.5f << 1
                                        << QList<qint32>{2, 3, 4, 0, 5, 6, 7, 8, 9} << 0.5f << 1
                                        << QList<qint32>{2, 3, 4, 0, 5, 6, 7, 8, 9};
    // 0.125 x 0.5 = 0.0625: slot 0.625 = 1, so the word is asked again at
    // once.  Right: 0.1875: slot 1.875 = 2, behind word 1, which comes on show.
    QTest::addRow("asked again at once, then one back") << 10 << 0.125f << Grade::Wrong << false << 0.0625f << 0
                                                        << QList<qint32>{1, 2, 3, 4, 5, 6, 7, 8, 9} << 0.1875f << 1
                                                        << QList<qint32>{0, 2, 3, 4, 5, 6, 7, 8, 9};
    // 0.03125: slot 0.3125 = 1.  Right: 0.09375: slot 0.9375 = 1, still first.
    QTest::addRow("still first when right") << 10 << 0.0625f << Grade::Wrong << false << 0.03125f << 0
                                            << QList<qint32>{1, 2, 3, 4, 5, 6, 7, 8, 9} << 0.09375f << 0
                                            << QList<qint32>{1, 2, 3, 4, 5, 6, 7, 8, 9};
    // A near miss keeps the weight: 0.5 x 5 ... slot 5.  Right: 0.75, slot 8.
    QTest::addRow("almost at weight 0.5") << 10 << 0.5f << Grade::Almost << false << 0.5f << 1
                                          << QList<qint32>{2, 3, 4, 0, 5, 6, 7, 8, 9} << 0.75f << 1
                                          << QList<qint32>{2, 3, 4, 5, 6, 7, 0, 8, 9};
    QTest::addRow("a one-word test") << 1 << 1.0f << Grade::Wrong << false << 0.5f << 0 << QList<qint32>{} << 1.0f
                                     << 0 << QList<qint32>{};
}

void tst_testverdicts::countAsCorrect()
{
    QFETCH(int, count);
    QFETCH(float, weight);
    QFETCH(Grade, grade);
    QFETCH(bool, hint);
    QFETCH(float, judgedWeight);
    QFETCH(qint32, judgedShown);
    QFETCH(QList<qint32>, judgedStack);
    QFETCH(float, rightWeight);
    QFETCH(qint32, rightShown);
    QFETCH(QList<qint32>, rightStack);

    Test test(count, weight);
    TestVerdicts verdict;
    test.judge(verdict, grade, hint);
    QCOMPARE(test.stack.testWords().at(0).Weight, judgedWeight);
    QCOMPARE(test.onShow, judgedShown);
    QCOMPARE(test.stack.stackEntries(), judgedStack);
    QVERIFY(verdict.canCountAsCorrect());
    QCOMPARE(verdict.word(), 0);

    const bool same = verdict.countAsCorrect(test.stack, test.onShow);
    QCOMPARE(same, rightShown == judgedShown);
    // The window shows the next word when the front changed.
    const qint32 shown = same ? test.onShow : test.stack.PopWord();
    QCOMPARE(test.stack.testWords().at(0).Weight, rightWeight);
    QCOMPARE(shown, rightShown);
    QCOMPARE(test.stack.stackEntries(), rightStack);
    QCOMPARE(test.stack.stackCount(), count - 1);
    QVERIFY(!verdict.canCountAsCorrect());
    // The other words keep their weights.
    for (int i = 1; i < count; ++i)
        QCOMPARE(test.stack.testWords().at(i).Weight, 1.0f);
}

void tst_testverdicts::onlyTheLastWrongVerdictOnce()
{
    Test test(5, 1.0f);
    TestVerdicts verdict;

    test.judge(verdict, Grade::Correct, false);
    QVERIFY(!verdict.canCountAsCorrect());
    QVERIFY_THROWS_EXCEPTION(Failure, verdict.countAsCorrect(test.stack, test.onShow));

    test.judge(verdict, Grade::Wrong, false);
    QVERIFY(verdict.canCountAsCorrect());
    // A later verdict, even a correct one, replaces it.
    test.judge(verdict, Grade::Correct, false);
    QVERIFY(!verdict.canCountAsCorrect());

    test.judge(verdict, Grade::WrongCase, false);
    QVERIFY(verdict.countAsCorrect(test.stack, test.onShow));
    const QList<qint32> after = test.stack.stackEntries();
    QVERIFY_THROWS_EXCEPTION(Failure, verdict.countAsCorrect(test.stack, test.onShow));
    QCOMPARE(test.stack.stackEntries(), after);

    // A new test forgets the verdict.
    test.judge(verdict, Grade::Wrong, false);
    verdict.forget();
    QVERIFY(!verdict.canCountAsCorrect());
}

void tst_testverdicts::refusedWhenTheTestMovedOn_data()
{
    QTest::addColumn<QString>("since");
    QTest::addRow("judged word taken off the stack") << "taken off";
    // The word on show is no word of the test: the judged word is still in
    // the stack once, but taking back would put the stranger in the stack.
    QTest::addRow("word on show one past the last") << "past the last";
    QTest::addRow("word on show before the first") << "before the first";
}

void tst_testverdicts::refusedWhenTheTestMovedOn()
{
    QFETCH(QString, since);
    Test test(5, 1.0f);
    TestVerdicts verdict;
    test.judge(verdict, Grade::Wrong, false);
    // The verdict no longer matches what the stack holds, and nothing is
    // changed.
    const qint32 judged = verdict.word();
    qint32 onShow = test.onShow;
    if (since == QLatin1String("taken off")) {
        QVector<qint32> entries = test.stack.stackEntries();
        entries.removeOne(judged);
        test.stack.reorder(entries);
    } else {
        onShow = since == QLatin1String("past the last") ? qint32(test.stack.testWords().size()) : -1;
    }
    const QList<qint32> before = test.stack.stackEntries();
    const qint32 countBefore = test.stack.stackCount();
    QVERIFY_THROWS_EXCEPTION(Failure, verdict.countAsCorrect(test.stack, onShow));
    QCOMPARE(test.stack.stackEntries(), before);
    QCOMPARE(test.stack.stackCount(), countBefore);
    QCOMPARE(test.stack.testWords().at(judged).Weight, 0.5f);
}

void tst_testverdicts::listShowsTheNewPlace()
{
    Test test(4, 1.0f);
    StackModel model(test.stack);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    test.stack.setView(&model);
    test.stack.ShowStack();
    TestVerdicts verdict;
    // 0.5 x 4 = 2: slot 2 of [1, 0, 2, 3]; 1 comes on show.
    test.judge(verdict, Grade::Wrong, false);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("w0  .5"));

    QVERIFY(verdict.countAsCorrect(test.stack, test.onShow));
    QCOMPARE(test.stack.view(), &model);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("w2  1"));
    QCOMPARE(model.index(2, 0).data().toString(), QStringLiteral("w0  1"));
}

void tst_testverdicts::takeBackGoesBackToTheFirstAnswer_data()
{
    // Each letter a verdict on the word on show: c correct, h correct after a
    // hint, k wrong case, a wrong article, m almost, w wrong; r is "I was
    // right" on the verdict before it.
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("steps");
    QTest::addRow("one of each grade") << 10 << "ckamwh";
    QTest::addRow("wrong three times") << 10 << "www";
    QTest::addRow("I was right, then taken back") << 10 << "wrw";
    QTest::addRow("a word asked again at once") << 3 << "wwwww";
    QTest::addRow("a one-word test") << 1 << "wcm";
}

void tst_testverdicts::takeBackGoesBackToTheFirstAnswer()
{
    QFETCH(int, count);
    QFETCH(QString, steps);
    Test test(count, 1.0f);
    TestVerdicts verdict;
    // The state before each verdict, as the word on show was being answered.
    QList<Test::State> before;
    QList<qint32> judged;
    int asked = 0;
    for (const QChar step : steps) {
        if (step == QLatin1Char('r')) {
            if (!verdict.countAsCorrect(test.stack, test.onShow))
                test.onShow = test.stack.PopWord();
            continue;
        }
        const Grade grade = step == QLatin1Char('w')   ? Grade::Wrong
                            : step == QLatin1Char('k') ? Grade::WrongCase
                            : step == QLatin1Char('a') ? Grade::WrongArticle
                            : step == QLatin1Char('m') ? Grade::Almost
                                                       : Grade::Correct;
        const bool hint = step == QLatin1Char('h');
        before << test.state();
        judged << test.onShow;
        verdict.given(test.stack, test.onShow, grade, hint, test.stack.testWords().at(test.onShow).Direction,
                      QStringLiteral("typed %1").arg(asked), asked + 1);
        // The verdict draws the direction of the word's next asking.
        test.stack.word(test.onShow).Direction = asked + 1;
        test.stack.RateWord(test.onShow, AnswerCheck::factor(grade, hint));
        test.onShow = test.stack.PopWord();
        ++asked;
    }
    QCOMPARE(verdict.depth(), asked);

    while (!before.isEmpty()) {
        const TestVerdicts::Given undone = verdict.takeBack(test.stack, test.onShow);
        --asked;
        test.onShow = undone.word;
        QCOMPARE(undone.word, judged.takeLast());
        QCOMPARE(undone.typed, QStringLiteral("typed %1").arg(asked));
        QCOMPARE(undone.recorded, asked + 1);
        QCOMPARE(undone.hintUsed, steps.remove(QLatin1Char('r')).at(asked) == QLatin1Char('h'));
        QCOMPARE(test.state(), before.takeLast());
    }
    QCOMPARE(verdict.depth(), 0);
    QVERIFY(!verdict.canCountAsCorrect());
    // At the start there is nothing to take back, and nothing changes.
    const Test::State start = test.state();
    QVERIFY_THROWS_EXCEPTION(Failure, verdict.takeBack(test.stack, test.onShow));
    QCOMPARE(test.state(), start);
}

void tst_testverdicts::takeBackRefusedWhenTheTestMovedOn()
{
    Test test(5, 1.0f);
    TestVerdicts verdict;
    test.judge(verdict, Grade::Wrong, false);
    QVector<qint32> entries = test.stack.stackEntries();
    entries.removeOne(verdict.word());
    test.stack.reorder(entries);
    const Test::State moved = test.state();
    QVERIFY_THROWS_EXCEPTION(Failure, verdict.takeBack(test.stack, test.onShow));
    QCOMPARE(test.state(), moved);
    // Still there: the caller decides what a mismatch means.
    QCOMPARE(verdict.depth(), 1);
}

VELKO_TEST_GUILESS_MAIN(tst_testverdicts)
#include "tst_testverdicts.moc"
