#include "quiz/TestRun.h"

#include "app/ErrorHandling.h"
#include "app/Failure.h"
#include "quiz/Direction.h"
#include "quiz/SpecialCharacters.h"
#include "quiz/VerdictText.h"

TestRun::TestRun(Platform &platform) : m_platform(platform) {}

QVariant TestRun::load(Database &db, const QVector<qint64> &categoryIds, const QVector<qint64> *words)
{
    return basStack::LoadTestWords(m_platform, db, m_stack, categoryIds, words);
}

void TestRun::arrange(const std::function<void(basStack::Module &)> &arrangement)
{
    if (m_running)
        throw Failure(QStringLiteral("The test has begun."));
    arrangement(m_stack);
}

void TestRun::begin()
{
    if (m_mode == PracticeMode::Choose || m_mode == PracticeMode::Articles)
        ensurePool();
    m_running = true;
    m_verdicts.forget();
    m_leftSolution.clear();
    SpecialCharacters::Counter foreign;
    SpecialCharacters::Counter english;
    for (const basStack::TestWord &word : m_stack.testWords()) {
        foreign.add(word.Article);
        foreign.add(word.WordForeign);
        english.add(word.WordEnglish);
    }
    m_foreignLetters = foreign.result();
    m_englishLetters = english.result();
}

void TestRun::stop()
{
    m_running = false;
    clearLeftSolution();
}

void TestRun::drawDirections()
{
    bool turned = false;
    for (qint32 i = 0; i < m_stack.testWords().size(); ++i) {
        basStack::TestWord &word = m_stack.word(i);
        word.Direction = Direction::draw(m_direction, *m_platform.random);
        turned = turned || word.Direction != Direction::EnglishToForeign;
    }
    // The list shows each word as it is asked.
    if (turned)
        m_stack.ShowStack();
}

void TestRun::showNewWord()
{
    Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("ShowNewWord"));
    qint32 index = 0;
    on([&] {
        index = m_stack.PopWord();
        m_onShow = index;
        m_hintUsed = false;
    });
    on([&] { prepare(index); });
    if (m_front)
        on([&] { m_front->showWord(index); });
}

qint32 TestRun::requireWordOnShow() const
{
    // What the classic test read back from the question box's tag.
    if (!m_onShow)
        throw Failure(QStringLiteral("Type mismatch"));
    return *m_onShow;
}

const basStack::TestWord &TestRun::wordAt(qint32 index) const
{
    if (index < 0 || index >= m_stack.testWords().size())
        throw Failure(QStringLiteral("Subscript out of range"));
    return m_stack.testWords().at(index);
}

QString TestRun::asked(qint32 index) const
{
    const basStack::TestWord &word = wordAt(index);
    // The article asked for: the word without it, and what it means.
    if (m_mode == PracticeMode::Articles)
        return QStringLiteral("… %1 (%2)").arg(word.WordForeign, word.WordEnglish);
    return Direction::asked(word);
}

QString TestRun::solution(qint32 index) const
{
    const basStack::TestWord &word = wordAt(index);
    if (m_mode == PracticeMode::Articles)
        return AnswerCheck::articleWordForeign(word.Article, word.WordForeign);
    return Direction::solution(word);
}

Spoken TestRun::askedAloud(qint32 index) const
{
    const basStack::TestWord &word = wordAt(index);
    if (m_mode == PracticeMode::Articles)
        return {word.WordForeign, word.ID, true};
    // The foreign word is said with its article, as it is shown.
    return {Direction::asked(word), word.ID, word.Direction == Direction::ForeignToEnglish};
}

Spoken TestRun::solutionAloud(qint32 index) const
{
    const basStack::TestWord &word = wordAt(index);
    if (m_mode == PracticeMode::Articles)
        return {solution(index), word.ID, true};
    return {Direction::solution(word), word.ID, word.Direction != Direction::ForeignToEnglish};
}

QStringList TestRun::lettersFor(qint32 index) const
{
    return wordAt(index).Direction == Direction::ForeignToEnglish ? m_englishLetters : m_foreignLetters;
}

AnswerCheck::Verdict TestRun::judge(qint32 index, const QString &answer) const
{
    return Direction::judge(answer, wordAt(index), m_rules);
}

void TestRun::answer(const QString &typed)
{
    if (typed.isEmpty() || m_mode != PracticeMode::Type)
        return;
    Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("txtWordForeign_KeyPress"));
    qint32 index = 0;
    on([&] { index = requireWordOnShow(); });
    QString strCorrect;
    on([&] { strCorrect = solution(index); });
    // Judged exactly as typed: no trimming, no folding.
    AnswerCheck::Verdict verdict;
    on([&] { verdict = judge(index, typed); });
    const AnswerCheck::Grade grade = verdict.grade;
    // Taken before the verdict is recorded, which draws the direction of
    // the word's next asking.  Only to be said: nothing to report.
    Spoken said;
    if (grade != AnswerCheck::Grade::Correct)
        silently([&] { said = solutionAloud(index); });
    m_evidence = {};
    conclude(index, VerdictText::of(grade, strCorrect, typed, verdict.closest), typed, said);
}

void TestRun::conclude(qint32 index, const VerdictText::Shown &shown, const QString &typed, const Spoken &said)
{
    Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("txtWordForeign_KeyPress"));
    const AnswerCheck::Grade grade = shown.grade;
    const bool correct = grade == AnswerCheck::Grade::Correct;
    on([&] { record(index, grade); });
    if (m_front) {
        // Said while the verdict is on show; the next word cuts it short.
        // A flipped word was said as it was turned over.
        if (!correct && m_mode != PracticeMode::Flip)
            on([&] { m_front->solutionDue(said); });
        on([&] { m_front->showVerdict(shown); });
        if (m_mode == PracticeMode::Type)
            on([&] { leaveInAnswer(correct ? QString() : shown.solution); });
    }
    on([&] {
        keepVerdict(index, grade, typed);
        if (m_front)
            m_front->verdictsChanged();
    });
    on([&] { rate(index, grade); });
    on([&] { showNewWord(); });
}

void TestRun::prepare(qint32 index)
{
    m_revealed = false;
    m_options.clear();
    if (m_mode == PracticeMode::Choose) {
        const basStack::TestWord &word = wordAt(index);
        m_options = m_pool.options(word.ID, word.Direction != Direction::ForeignToEnglish, 4, *m_platform.random);
    } else if (m_mode == PracticeMode::Articles) {
        const basStack::TestWord &word = wordAt(index);
        const Choices::Candidate *inPool = m_pool.find(word.ID);
        for (const QString &article : m_pool.articlesOf(inPool ? inPool->language : 0))
            m_options.append({article, QString(), 0, AnswerCheck::articles(word.Article).contains(article)});
    }
}

void TestRun::choose(int option)
{
    if (!m_running || (m_mode != PracticeMode::Choose && m_mode != PracticeMode::Articles) || option < 0
        || option >= m_options.size())
        return;
    const qint32 index = requireWordOnShow();
    const Choices::Option chosen = m_options.at(option);
    const QString strCorrect = solution(index);
    VerdictText::Shown shown;
    shown.mode = m_mode;
    shown.solution = strCorrect;
    if (m_mode == PracticeMode::Choose) {
        shown.grade = chosen.right ? AnswerCheck::Grade::Correct : AnswerCheck::Grade::Wrong;
        if (!chosen.right) {
            shown.chosen = chosen.text + QStringLiteral(": ") + chosen.meaning;
            m_pool.noteConfused(wordAt(index).ID, chosen.word);
        }
    } else {
        shown.grade = chosen.right ? AnswerCheck::Grade::Correct : AnswerCheck::Grade::WrongArticle;
    }
    shown.message = AnswerCheck::messageNumber(shown.grade);
    Spoken said;
    if (!chosen.right)
        silently([&] { said = solutionAloud(index); });
    m_evidence = {m_mode, PracticeMode::NoRecall};
    conclude(index, shown, chosen.text, said);
}

void TestRun::reveal()
{
    if (!m_running || m_mode != PracticeMode::Flip || m_revealed)
        return;
    const qint32 index = requireWordOnShow();
    m_revealed = true;
    if (m_front)
        m_front->revealed(solutionAloud(index));
}

void TestRun::rateRecall(int recall)
{
    if (!m_running || m_mode != PracticeMode::Flip || !m_revealed || recall < PracticeMode::Again
        || recall > PracticeMode::Easy)
        return;
    const qint32 index = requireWordOnShow();
    VerdictText::Shown shown;
    shown.mode = m_mode;
    shown.grade = PracticeMode::gradeOf(recall);
    shown.solution = solution(index);
    shown.message = AnswerCheck::messageNumber(shown.grade);
    m_evidence = {m_mode, recall};
    conclude(index, shown, QString(), Spoken{});
}

bool TestRun::keepWordsWithArticles()
{
    if (m_running)
        throw Failure(QStringLiteral("The test has begun."));
    QVector<basStack::TestWord> kept;
    QVector<float> weights;
    const QVector<basStack::TestWord> &words = m_stack.testWords();
    for (qint32 k = 0; k < m_stack.stackCount(); ++k) {
        const basStack::TestWord &word = words.at(m_stack.stackEntries().at(k));
        if (!word.Article.trimmed().isEmpty())
            kept.append(word);
    }
    if (kept.isEmpty())
        return false;
    for (qint32 i = 0; i < kept.size(); ++i)
        kept[i].Position = i;
    m_stack.setWords(kept);
    for (qint32 i = 0; i < kept.size(); ++i)
        m_stack.PushWord(i, kept.at(i).Weight);
    m_stack.ShowStack();
    return true;
}

bool TestRun::canChoose()
{
    ensurePool();
    for (const basStack::TestWord &word : m_stack.testWords())
        if (m_pool.hasDistractor(word.ID, word.Direction != Direction::ForeignToEnglish, *m_platform.random))
            return true;
    return false;
}

void TestRun::ensurePool()
{
    // Without a pool of their language, the test's own words are the pool.
    bool pooled = true;
    for (const basStack::TestWord &word : m_stack.testWords())
        pooled = pooled && m_pool.contains(word.ID);
    if (!pooled) {
        QVector<Choices::Candidate> words;
        for (const basStack::TestWord &word : m_stack.testWords())
            words.append({word.ID, 0, 0, word.WordEnglish, word.Article, word.WordForeign});
        m_pool = Choices::Pool(words);
    }
}

void TestRun::record(qint32 index, AnswerCheck::Grade grade)
{
    basStack::TestWord &word = m_stack.word(index);
    m_recorded = m_record ? m_record(word, grade, m_hintUsed, m_evidence) : 0;
    m_askedDirection = word.Direction;
    // The word goes back on the stack next, showing how it will be asked.
    word.Direction = Direction::draw(m_direction, *m_platform.random);
}

void TestRun::keepVerdict(qint32 index, AnswerCheck::Grade grade, const QString &typed)
{
    m_verdicts.given(m_stack, index, grade, m_hintUsed, m_askedDirection, typed, m_recorded);
    m_recorded = 0;
}

void TestRun::rate(qint32 index, AnswerCheck::Grade grade)
{
    m_stack.RateWord(index, PracticeMode::factor(m_evidence, grade, m_hintUsed));
}

void TestRun::leaveInAnswer(const QString &text)
{
    m_front->setAnswerText(text);
    m_leftSolution = text;
}

void TestRun::clearLeftSolution()
{
    if (m_front && !m_leftSolution.isEmpty() && m_front->answerText() == m_leftSolution)
        m_front->setAnswerText(QString());
    m_leftSolution.clear();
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
    const QStringList letters = AnswerCheck::letters(Direction::hinted(wordAt(index)));
    return letters.mid(0, qMax(m_hintLetters, 0)).join(QString());
}

QString TestRun::verdictWord() const
{
    if (!m_verdicts.canCountAsCorrect())
        return QString();
    const TestVerdicts::Given &last = m_verdicts.last();
    // As it was asked then: the verdict has drawn how it is asked next.
    basStack::TestWord asked = wordAt(last.word);
    asked.Direction = last.direction;
    return Direction::asked(asked);
}

void TestRun::checkVerdicts()
{
    if (!m_onShow)
        throw Failure(QStringLiteral("No word is on show."));
    try {
        m_verdicts.check(m_stack, *m_onShow);
    } catch (const Failure &) {
        // A stack that no longer matches one verdict matches none before it.
        m_verdicts.forget();
        throw;
    }
}

void TestRun::countAsCorrect()
{
    checkVerdicts();
    if (!m_verdicts.canCountAsCorrect())
        throw Failure(QStringLiteral("There is no verdict to take back."));
    // The file first: when it refuses, the test stays as it is.
    if (m_countedCorrect)
        m_countedCorrect(m_verdicts.recorded());
    const bool sameWord = m_verdicts.countAsCorrect(m_stack, *m_onShow);
    if (!m_front)
        return;
    // The box still showing the solution of the word counted is emptied, as
    // after any correct answer; an answer the learner has begun to the word
    // on show stays, unless another word comes on show.
    if (!sameWord) {
        m_front->setAnswerText(QString());
        showNewWord();
    }
    clearLeftSolution();
    m_front->verdictsChanged();
}

void TestRun::takeBack()
{
    if (!canTakeBack())
        throw Failure(QStringLiteral("There is no verdict to take back."));
    checkVerdicts();
    // The file first: when it cannot forget the answer, the test keeps it too.
    if (m_withdrawn)
        m_withdrawn(m_verdicts.recorded());
    const TestVerdicts::Given given = m_verdicts.takeBack(m_stack, *m_onShow);
    m_onShow = given.word;
    m_hintUsed = given.hintUsed;
    m_leftSolution.clear();
    if (!m_front)
        return;
    Handler on(m_platform, QStringLiteral("frmGlobal"), QStringLiteral("mnuTestTakeBack_Click"));
    on([&] { prepare(given.word); });
    on([&] { m_front->showWord(given.word); });
    // The answer as it was given, to be finished or put right.
    if (m_mode == PracticeMode::Type)
        on([&] { m_front->setAnswerText(given.typed); });
    m_front->verdictsChanged();
}
