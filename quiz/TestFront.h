#pragma once

#include <QString>
#include <QtGlobal>

namespace VerdictText {
struct Shown;
}

// A word's text as the test says it: the word asked, or the solution.  The
// foreign word is said in its category's language, the English one in
// English.
struct Spoken
{
    QString text;
    qint64 wordId = 0;
    bool foreign = false;
};

// What a test shows and says, as TestRun tells it: the test tab for typed
// answers, a recording fake in the tests.  TestRun calls these in the order
// of the classic procedure, each call one guarded step, and the front turns
// them into its widgets; it decides nothing about the test.
class TestFront
{
public:
    virtual ~TestFront() = default;
    // The word at `index` of the test's words is the one asked: a new word,
    // or one asked again after its answer was taken back.
    virtual void showWord(qint32 index) = 0;
    // The solution of an answer that was not correct, once the answer is
    // recorded and before its verdict shows: for whoever says it.
    virtual void solutionDue(const Spoken &solution) = 0;
    // The verdict on the answer just given.
    virtual void showVerdict(const VerdictText::Shown &verdict) = 0;
    // The answer box.
    virtual QString answerText() const = 0;
    virtual void setAnswerText(const QString &text) = 0;
    // What can be counted as correct or taken back has changed.
    virtual void verdictsChanged() = 0;
    // Flip: the word on show is turned over; its solution, to be shown and
    // said as a solution is.
    virtual void revealed(const Spoken &solution) { Q_UNUSED(solution); }
};
