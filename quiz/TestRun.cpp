#include "quiz/TestRun.h"

#include "app/Failure.h"
#include "quiz/Direction.h"

void TestRun::drawDirections()
{
    for (qint32 i = 0; i < m_stack.testWords().size(); ++i)
        m_stack.word(i).Direction = Direction::draw(m_direction, m_random);
}

qint32 TestRun::showNext()
{
    const qint32 index = m_stack.PopWord();
    m_onShow = index;
    m_hintUsed = false;
    return index;
}

qint32 TestRun::requireWordOnShow() const
{
    // What the classic test read back from the question box's tag.
    if (!m_onShow)
        throw Failure(QStringLiteral("Type mismatch"));
    return *m_onShow;
}

QString TestRun::asked(qint32 index)
{
    return Direction::asked(m_stack.word(index));
}

QString TestRun::solution(qint32 index)
{
    return Direction::solution(m_stack.word(index));
}


AnswerCheck::Verdict TestRun::judge(qint32 index, const QString &answer)
{
    return Direction::judge(answer, m_stack.word(index), m_rules);
}

void TestRun::record(qint32 index, AnswerCheck::Grade grade)
{
    basStack::TestWord &word = m_stack.word(index);
    m_recorded = m_record ? m_record(word, grade, m_hintUsed) : 0;
    m_askedDirection = word.Direction;
    // The word goes back on the stack next, showing how it will be asked.
    word.Direction = Direction::draw(m_direction, m_random);
}

void TestRun::keepVerdict(qint32 index, AnswerCheck::Grade grade, const QString &typed)
{
    m_verdict.given(m_stack, index, grade, m_hintUsed, m_askedDirection, typed, m_recorded);
    m_recorded = 0;
}

void TestRun::rate(qint32 index, AnswerCheck::Grade grade)
{
    m_stack.RateWord(index, AnswerCheck::factor(grade, m_hintUsed));
}

void TestRun::fewerHintLetters()
{
    if (m_hintLetters > 1)
        --m_hintLetters;
}

void TestRun::moreHintLetters()
{
    if (m_hintLetters < wholeWord)
        ++m_hintLetters;
}

void TestRun::ensureHintLetters()
{
    if (m_hintLetters == 0)
        m_hintLetters = 1;
}

QString TestRun::hintStart(qint32 index)
{
    // Counted in letters as a reader sees them: an accent typed as its own
    // code point, or a letter outside the 16-bit range, is never cut in two.
    const QStringList letters = AnswerCheck::letters(Direction::hinted(m_stack.word(index)));
    return letters.mid(0, qMax(m_hintLetters, 0)).join(QString());
}

QString TestRun::verdictWord() const
{
    if (!m_verdict.available())
        return QString();
    const LastVerdict::Given &last = m_verdict.last();
    // As it was asked then: the verdict has drawn how it is asked next.
    basStack::TestWord asked = m_stack.testWords().at(last.word);
    asked.Direction = last.direction;
    return Direction::asked(asked);
}

TestRun::TakenBack TestRun::takeBack()
{
    if (!m_onShow)
        throw Failure(QStringLiteral("No word is on show."));
    const qint32 onShow = *m_onShow;
    try {
        m_verdict.check(m_stack, onShow);
    } catch (const Failure &) {
        m_verdict.forget();
        throw;
    }
    if (!m_verdict.available())
        throw Failure(QStringLiteral("There is no verdict to take back."));
    // The file first: when it refuses, the test stays as it is.
    if (m_takenBack)
        m_takenBack(m_verdict.recorded());
    TakenBack result;
    result.sameWord = m_verdict.takeBack(m_stack, onShow);
    return result;
}

TestRun::Undone TestRun::undo()
{
    if (!canUndo())
        throw Failure(QStringLiteral("There is no verdict to take back."));
    if (!m_onShow)
        throw Failure(QStringLiteral("No word is on show."));
    try {
        m_verdict.check(m_stack, *m_onShow);
    } catch (const Failure &) {
        // A stack that no longer matches one verdict matches none before it.
        m_verdict.forget();
        throw;
    }
    // The file first: when it cannot forget the answer, the test keeps it too.
    if (m_withdrawn)
        m_withdrawn(m_verdict.recorded());
    const LastVerdict::Given given = m_verdict.undo(m_stack, *m_onShow);
    m_onShow = given.word;
    m_hintUsed = given.hintUsed;
    return {given.word, given.typed};
}
