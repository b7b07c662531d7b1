#include "quiz/LastVerdict.h"

#include "app/Failure.h"
#include "quiz/basStack.h"

void LastVerdict::given(const basStack::Module &stack, qint32 word, AnswerCheck::Grade grade, bool hintUsed)
{
    m_available = false;
    if (grade == AnswerCheck::Grade::Correct || word < 0 || word >= stack.testWords().size())
        return;
    m_word = word;
    m_weightBefore = stack.testWords().at(word).Weight;
    m_grade = grade;
    m_hintUsed = hintUsed;
    m_available = true;
}

bool LastVerdict::takeBack(basStack::Module &stack, qint32 onShow)
{
    if (!m_available)
        throw Failure(QStringLiteral("There is no verdict to take back."));
    // The stack as the verdict left it before the next word was taken off:
    // the word on show in front of the rest.  The word judged is in it once.
    QVector<qint32> afterVerdict = stack.stackEntries().mid(0, qMax(stack.stackCount(), 0));
    afterVerdict.prepend(onShow);
    if (afterVerdict.count(m_word) != 1 || onShow < 0 || onShow >= stack.testWords().size())
        throw Failure(QStringLiteral("The test has moved on since the verdict."));
    m_available = false;

    // Undo the verdict's push, then rate the word again as a correct answer
    // would have, so the stack's own rules (the cap at 1 and any others) apply.
    afterVerdict.removeOne(m_word);
    StackModel *view = stack.view();
    stack.setView(nullptr); // the list is told once, at the end
    stack.reorder(afterVerdict);
    stack.word(m_word).Weight = m_weightBefore;
    bool same = false;
    try {
        stack.RateWord(m_word, AnswerCheck::factor(AnswerCheck::Grade::Correct, m_hintUsed));
        same = stack.stackEntries().first() == onShow;
        if (same)
            stack.PopWord();
    } catch (...) {
        stack.setView(view);
        stack.ShowStack();
        throw;
    }
    stack.setView(view);
    stack.ShowStack();
    return same;
}
