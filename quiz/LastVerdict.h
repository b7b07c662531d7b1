#pragma once

#include "quiz/AnswerCheck.h"

#include <QtGlobal>

namespace basStack {
class Module;
}

// "I was right": the last verdict of a test, kept so that a learner who
// knows a slip was no slip (a typo in a word they know, a synonym the list
// lacks) can have the answer counted as correct.  Only the last verdict, and
// only once: a later verdict, a new test or the take-back itself forgets it.
class LastVerdict
{
public:
    // Called before the verdict re-rates the word; remembers its weight then.
    // A correct verdict leaves nothing to take back.
    void given(const basStack::Module &stack, qint32 word, AnswerCheck::Grade grade, bool hintUsed);
    void forget() { m_available = false; }
    bool available() const { return m_available; }
    qint32 word() const { return m_word; }
    AnswerCheck::Grade grade() const { return m_grade; }

    // Counts the answer as correct.  `onShow` is the word the test put on
    // show after the verdict (already taken off the stack).  The word gets
    // the weight a correct answer would have given it from its weight before
    // the verdict, and the stack becomes what that answer would have left:
    // the word pushed by its new weight.  When `onShow` is still the front,
    // it is taken off again and stays on show (true).  Otherwise the word's
    // new place is the front, or it was itself back on show and now goes
    // further back: the stack's front is the next word to show (false).
    // Throws Failure when there is nothing to take back or the stack no
    // longer matches the verdict.
    bool takeBack(basStack::Module &stack, qint32 onShow);

private:
    bool m_available = false;
    qint32 m_word = -1;
    float m_weightBefore = 1.0f;
    AnswerCheck::Grade m_grade = AnswerCheck::Grade::Correct;
    bool m_hintUsed = false;
};
