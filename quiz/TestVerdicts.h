#pragma once

#include "quiz/AnswerCheck.h"

#include <QString>
#include <QVector>
#include <QtGlobal>

namespace basStack {
class Module;
}

// Every verdict of a test, newest last, so that a learner can set two kinds
// of slip right.  "I was right": a slip that was no slip (a typo in a word
// they know, a synonym the list lacks) is counted as correct; only the last
// verdict, only once, and only while it is the verdict last shown: after a
// take-back, the verdict before it is not offered again.  Taking back: an
// answer given too early (Enter pressed half-way through the word) is undone
// as if it never was, whatever its grade, the last first and as far back as
// the test's first answer.  A new test forgets them all.
class TestVerdicts
{
public:
    // One verdict as the test stood before it re-rated the word.
    struct Given
    {
        qint32 word = -1;
        float weightBefore = 1.0f;
        AnswerCheck::Grade grade = AnswerCheck::Grade::Correct;
        bool hintUsed = false;
        // How the word was asked: the verdict draws its next direction.
        int direction = 0;
        // The answer as typed.
        QString typed;
        // What the recorder numbered the verdict (0: nobody recorded it).
        qint64 recorded = 0;
    };

    // Called before the verdict re-rates the word; remembers its weight then.
    void given(const basStack::Module &stack, qint32 word, AnswerCheck::Grade grade, bool hintUsed,
               int direction = 0, const QString &typed = QString(), qint64 recorded = 0);
    void forget() { m_given.clear(); }

    // "I was right" is offered: the last verdict, the one last shown, was
    // not correct.
    bool canCountAsCorrect() const;
    // The last verdict as given; only while there is one.
    const Given &last() const { return m_given.constLast(); }
    // The last verdict's word and grade (-1 and Correct when there is none).
    qint32 word() const { return m_given.isEmpty() ? -1 : m_given.constLast().word; }
    AnswerCheck::Grade grade() const
    {
        return m_given.isEmpty() ? AnswerCheck::Grade::Correct : m_given.constLast().grade;
    }
    qint64 recorded() const { return m_given.isEmpty() ? 0 : m_given.constLast().recorded; }
    // Every verdict still counted, oldest first.
    const QVector<Given> &all() const { return m_given; }
    // How many verdicts can be taken back.
    qsizetype depth() const { return m_given.size(); }

    // Throws Failure when there is no verdict or the stack no longer
    // matches the last one (`onShow` as below); countAsCorrect and takeBack
    // then throw too.  Changes nothing: whoever must be told first (the
    // file) is told between this and the change.
    void check(const basStack::Module &stack, qint32 onShow) const { beforePush(stack, onShow); }

    // "I was right": counts the last answer as correct.  `onShow` is the
    // word the test put on show after the verdict (already taken off the
    // stack).  The word gets the weight a correct answer would have given it
    // from its weight before the verdict, and the stack becomes what that
    // answer would have left: the word pushed by its new weight.  When
    // `onShow` is still the front, it is taken off again and stays on show
    // (true).  Otherwise the word's new place is the front, or it was itself
    // back on show and now goes further back: the stack's front is the next
    // word to show (false).  The verdict stays, as a correct one, for taking
    // back.  Throws Failure when there is nothing to count as correct or the
    // stack no longer matches the verdict.
    bool countAsCorrect(basStack::Module &stack, qint32 onShow);

    // Takes the last verdict back: the stack, the word's weight and its
    // direction become what they were while the word was on show before its
    // answer, and the word judged is the one on show again (it is in no
    // stack place).  Returns the verdict, which is forgotten.  Throws Failure,
    // changing nothing, when there is none or the stack no longer matches it.
    Given takeBack(basStack::Module &stack, qint32 onShow);

private:
    // The stack as the last verdict left it before `onShow` was taken off,
    // less the word judged; throws when that is not what the stack holds.
    QVector<qint32> beforePush(const basStack::Module &stack, qint32 onShow) const;

    QVector<Given> m_given;
    // False once a verdict was taken back: the one before it is no longer
    // the verdict on show.
    bool m_lastShown = false;
};
