#include "quiz/TestVerdicts.h"

#include "app/Failure.h"
#include "quiz/basStack.h"

void TestVerdicts::given(const basStack::Module &stack, qint32 word, AnswerCheck::Grade grade, bool hintUsed,
                        int direction, const QString &typed, qint64 recorded)
{
    if (word < 0 || word >= stack.testWords().size())
        return;
    m_given.append(Given{word, stack.testWords().at(word).Weight, grade, hintUsed, direction, typed, recorded});
    m_lastShown = true;
}

bool TestVerdicts::canCountAsCorrect() const
{
    return m_lastShown && !m_given.isEmpty() && m_given.constLast().grade != AnswerCheck::Grade::Correct;
}

QVector<qint32> TestVerdicts::beforePush(const basStack::Module &stack, qint32 onShow) const
{
    if (m_given.isEmpty())
        throw Failure(QStringLiteral("There is no verdict to take back."));
    const qint32 judged = m_given.constLast().word;
    // The stack as the verdict left it before the next word was taken off:
    // the word on show in front of the rest.  The word judged is in it once.
    QVector<qint32> afterVerdict = stack.stackEntries().mid(0, qMax(stack.stackCount(), 0));
    afterVerdict.prepend(onShow);
    if (afterVerdict.count(judged) != 1 || onShow < 0 || onShow >= stack.testWords().size())
        throw Failure(QStringLiteral("The test has moved on since the verdict."));
    afterVerdict.removeOne(judged);
    return afterVerdict;
}

bool TestVerdicts::countAsCorrect(basStack::Module &stack, qint32 onShow)
{
    if (!canCountAsCorrect())
        throw Failure(QStringLiteral("There is no verdict to take back."));
    const QVector<qint32> beforeVerdict = beforePush(stack, onShow);
    Given &last = m_given.last();
    last.grade = AnswerCheck::Grade::Correct;

    // Undo the verdict's push, then rate the word again as a correct answer
    // would have, so the stack's own rules (the cap at 1 and any others) apply.
    StackModel *view = stack.view();
    stack.setView(nullptr); // the list is told once, at the end
    stack.reorder(beforeVerdict);
    stack.word(last.word).Weight = last.weightBefore;
    bool same = false;
    try {
        stack.RateWord(last.word, AnswerCheck::factor(AnswerCheck::Grade::Correct, last.hintUsed));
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

TestVerdicts::Given TestVerdicts::takeBack(basStack::Module &stack, qint32 onShow)
{
    const QVector<qint32> beforeVerdict = beforePush(stack, onShow);
    const Given last = m_given.takeLast();
    m_lastShown = false;
    // The push was the verdict's only change to the order: without it, the
    // order is what it was while the word was on show.
    StackModel *view = stack.view();
    stack.setView(nullptr);
    stack.reorder(beforeVerdict);
    basStack::TestWord &word = stack.word(last.word);
    word.Weight = last.weightBefore;
    word.Direction = last.direction;
    stack.setView(view);
    stack.ShowStack();
    return last;
}
