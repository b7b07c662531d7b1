// The review stack: where pushes land, popping, re-rating, and what the list shows.
#include "quiz/StackModel.h"
#include "quiz/basStack.h"
#include "common/TestMain.h"
#include "ModelLines.h"

#include "app/Failure.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <limits>
#include <cmath>

using basStack::Module;

namespace {
// A module with `count` words "w0".."w<count>" (one spare for the push) and
// the stack 0 .. count-1, front first.
void fill(Module &module, int count)
{
    // The spare word has index `count`: it is known to the module but not yet queued, so a test
    // can push or rate it without creating a duplicate entry.
    QVector<basStack::TestWord> words(count + 1);
    for (int i = 0; i <= count; ++i)
        words[i].WordEnglish = QStringLiteral("w%1").arg(i);
    module.setWords(words);
    // Weight 1 lands behind everything already queued, which is what makes the order 0 .. count-1.
    // The tests built on this helper therefore rest on the first row of pushLandsByWeight.
    for (int i = 0; i < count; ++i)
        module.PushWord(i, 1.0f);
}

} // namespace

class tst_basstack : public QObject
{
    Q_OBJECT
private slots:
    void pushLandsByWeight_data();
    void pushLandsByWeight();
    void popTakesTheFront();
    void popOnEmptyStack();
    void rateWord_data();
    void rateWord();
    void rateWordUnknownIndex();
    void weightText_data();
    void weightText();
    void listFollowsRowByRow();
};

// The slot counts from 1 and is weight x (count + 1), the stack's size after the push. It is
// rounded to the nearest whole number with halves going to the even one, and a result of 0 becomes
// 1.
void tst_basstack::pushLandsByWeight_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<float>("weight");
    QTest::addColumn<QList<qint32>>("expected");

    QTest::addRow("weight 1 goes to the back") << 3 << 1.0f << QList<qint32>{0, 1, 2, 3};
    // 0.5 x 5 = 2.5 and, in the next row, 0.5 x 7 = 3.5. Both are needed: rounding halves up would
    // fail this row, cutting the fraction off would fail the next.
    QTest::addRow("2.5 rounds down to slot 2") << 4 << 0.5f << QList<qint32>{0, 4, 1, 2, 3};
    QTest::addRow("3.5 rounds up to slot 4") << 6 << 0.5f << QList<qint32>{0, 1, 2, 6, 3, 4, 5};
    QTest::addRow("0.5 onto an empty stack") << 0 << 0.5f << QList<qint32>{0};
    QTest::addRow("0.03125 on 10 rounds to 0, becomes slot 1")
        << 10 << 0.03125f << QList<qint32>{10, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    QTest::addRow("0.75 of 4 is slot 3, old slot 3 moves back") << 3 << 0.75f << QList<qint32>{0, 1, 3, 2};
    QTest::addRow("0.5 of 10 is slot 5") << 9 << 0.5f << QList<qint32>{0, 1, 2, 3, 9, 4, 5, 6, 7, 8};
    QTest::addRow("weight 0 goes to the front") << 2 << 0.0f << QList<qint32>{2, 0, 1};
    QTest::addRow("a tiny weight goes to the front") << 2 << 1e-30f << QList<qint32>{2, 0, 1};
    // 0.95 x 6 = 5.7, so slot 6, the last one.
    QTest::addRow("nearly 1 still rounds to the back") << 5 << 0.95f << QList<qint32>{0, 1, 2, 3, 4, 5};
}

void tst_basstack::pushLandsByWeight()
{
    QFETCH(int, count);
    QFETCH(float, weight);
    QFETCH(QList<qint32>, expected);

    Module module;
    fill(module, count);
    module.PushWord(count, weight);

    QCOMPARE(module.stackEntries(), expected);
    QCOMPARE(module.stackCount(), count + 1);
}

void tst_basstack::popTakesTheFront()
{
    Module module;
    fill(module, 3);
    QCOMPARE(module.PopWord(), 0);
    // The extra parentheses keep the macro from splitting the braced list at its comma.
    QCOMPARE(module.stackEntries(), (QList<qint32>{1, 2}));
    QCOMPARE(module.stackCount(), 2);
}

void tst_basstack::popOnEmptyStack()
{
    Module module;
    fill(module, 1);
    QCOMPARE(module.PopWord(), 0);
    // An empty stack answers -1, and the count must stay at 0 however often it is popped; the push
    // below then has to work as on a fresh stack.
    QCOMPARE(module.PopWord(), -1);
    QCOMPARE(module.stackCount(), 0);
    QCOMPARE(module.PopWord(), -1);
    QCOMPARE(module.stackCount(), 0);
    module.PushWord(1, 0.5f);
    QCOMPARE(module.stackEntries(), QList<qint32>{1});
}

// The new weight is weight x factor, held between minimumWeight and 1. The slot follows from that
// new weight, not the old one: 0.5 x 1.5 = 0.75, then 7.5 rounds to the even slot 8.
void tst_basstack::rateWord_data()
{
    QTest::addColumn<float>("weight");
    QTest::addColumn<float>("factor");
    QTest::addColumn<float>("expected");
    QTest::addColumn<int>("slot");

    // The stack holds 9 other words, so the rated word's slot is weight x 10.
    QTest::addRow("1.5 on 1 stays 1") << 1.0f << 1.5f << 1.0f << 10;
    QTest::addRow("1.5 on 0.75 is capped at 1") << 0.75f << 1.5f << 1.0f << 10;
    QTest::addRow("1.5 on 0.5 gives 0.75") << 0.5f << 1.5f << 0.75f << 8;
    QTest::addRow("0.5 on 1 halves") << 1.0f << 0.5f << 0.5f << 5;
    QTest::addRow("0.75 on 0.5") << 0.5f << 0.75f << 0.375f << 4;
    QTest::addRow("halving far below one slot's worth") << 0.03125f << 0.5f << 0.015625f << 1;
    // Halved often enough a weight would reach 0, where no answer raises it.
    const float floor = Module::minimumWeight;
    QTest::addRow("halving stops at the floor") << floor << 0.5f << floor << 1;
    QTest::addRow("the smallest float is lifted to the floor")
        << std::numeric_limits<float>::denorm_min() << 1.5f << floor << 1;
    QTest::addRow("a weight of 0 is lifted to the floor") << 0.0f << 1.5f << floor << 1;
    QTest::addRow("a correct answer raises the floor") << floor << 1.5f << floor * 1.5f << 1;
}

void tst_basstack::rateWord()
{
    QFETCH(float, weight);
    QFETCH(float, factor);
    QFETCH(float, expected);
    QFETCH(int, slot);

    Module module;
    fill(module, 9);
    // Word 9 is the spare one and not on the stack. RateWord both changes its weight and queues
    // it, hence 10 entries afterwards.
    module.word(9).Weight = weight;
    module.RateWord(9, factor);

    QCOMPARE(module.testWords().at(9).Weight, expected);
    // indexOf gives -1 for a missing word, which turns into 0 here and matches no row's slot.
    QCOMPARE(module.stackEntries().indexOf(9) + 1, slot);
    QCOMPARE(module.stackCount(), 10);
}

void tst_basstack::rateWordUnknownIndex()
{
    Module module;
    fill(module, 2);
    // With two queued words the module knows 0 to 2, so 3 is the first index past the end.
    QVERIFY_THROWS_EXCEPTION(Failure, module.RateWord(3, 0.5f));
    QVERIFY_THROWS_EXCEPTION(Failure, module.RateWord(-1, 0.5f));
    QCOMPARE(module.stackCount(), 2);
}

// The text starts with a space, has no 0 before the point and carries at most seven significant
// digits, without trailing zeros.
void tst_basstack::weightText_data()
{
    QTest::addColumn<float>("weight");
    QTest::addColumn<QString>("text");

    QTest::addRow("one") << 1.0f << " 1";
    QTest::addRow("a half") << 0.5f << " .5";
    QTest::addRow("three quarters") << 0.75f << " .75";
    QTest::addRow("four halvings") << 0.0625f << " .0625";
    QTest::addRow("seven digits after the point") << 0.0078125f << " .0078125";
    QTest::addRow("eight would be needed: exponent") << 0.00390625f << " 3.90625E-03";
    QTest::addRow("fifteen halvings") << std::ldexp(1.0f, -15) << " 3.051758E-05";
    // The digits 31640625 need cutting to seven; rounding the tie to even would give .3164062
    // instead.
    QTest::addRow("0.75^4 is a tie: rounds away from zero") << 0.31640625f << " .3164063";
    QTest::addRow("0.75^5 rounds up") << 0.2373046875f << " .2373047";
    QTest::addRow("a third") << 1.0f / 3.0f << " .3333333";
    QTest::addRow("a tenth, as a single") << 0.1f << " .1";
    QTest::addRow("largest single below 1") << std::nextafter(1.0f, 0.0f) << " .9999999";
    QTest::addRow("rounding carries into a new digit") << 9.9999997e-05f << " .0001";
    QTest::addRow("a one-digit mantissa has no point") << 1e-10f << " 1E-10";
    // Singles this small have fewer bits left, so the nearest one to 1e-40 already differs within
    // seven digits.
    QTest::addRow("below the normal range") << 1e-40f << " 9.999946E-41";
    QTest::addRow("zero") << 0.0f << " 0";
    QTest::addRow("seven integer digits") << 1234567.0f << " 1234567";
    QTest::addRow("eight integer digits") << 12345678.0f << " 1.234568E+07";
    QTest::addRow("above one") << 1.5f << " 1.5";
}

void tst_basstack::weightText()
{
    QFETCH(float, weight);
    QFETCH(QString, text);
    QCOMPARE(basStack::weightText(weight), text);
}

void tst_basstack::listFollowsRowByRow()
{
    Module module;
    StackModel model(module);
    // The view and the spies are in place before the first push, so the signal counts below cover
    // the filling too.
    module.setView(&model);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

    fill(module, 3);
    QCOMPARE(lines(model), (QStringList{"w0  1", "w1  1", "w2  1"}));

    QCOMPARE(module.PopWord(), 0);
    QCOMPARE(lines(model), (QStringList{"w1  1", "w2  1"}));

    // The stack holds 1 and 2, so the slot is 0.5 x 3 = 1.5, rounded to 2: the middle row.
    module.RateWord(0, 0.5f);
    QCOMPARE(lines(model), (QStringList{"w1  1", "w0  .5", "w2  1"}));

    // Three pushes from fill and one from RateWord. No reset may occur, as each change has to
    // reach the list as a single row.
    QCOMPARE(inserted.size(), 4);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(reset.size(), 0);
    // Argument 0 of these signals is the parent index, argument 1 the first row affected.
    QCOMPARE(removed.first().at(1).toInt(), 0);
    QCOMPARE(inserted.last().at(1).toInt(), 1);

    // ShowStack is the one call here that rebuilds the whole list.
    module.ShowStack();
    QCOMPARE(reset.size(), 1);
    QCOMPARE(model.rowCount(), 3);
}

VELKO_TEST_GUILESS_MAIN(tst_basstack)
#include "tst_basstack.moc"
