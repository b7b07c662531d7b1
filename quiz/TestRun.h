#pragma once

#include "quiz/AnswerCheck.h"
#include "quiz/Choices.h"
#include "quiz/PracticeMode.h"
#include "quiz/TestFront.h"
#include "quiz/TestVerdicts.h"
#include "quiz/VerdictText.h"
#include "quiz/basStack.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <optional>

class Database;
class StackModel;
struct Platform;

// A running test, free of any window: its words and review stack, the word
// on show, the hint, the direction words are asked in and every verdict
// given, and the steps of each answer in the order the classic procedure
// takes them (judge, record, show the verdict, keep it, rate, next word),
// each guarded as it guarded them.  What the learner sees goes through the
// front (TestFront); the test tab is one, and turns keys into calls.
//
// A verdict leaves the test through one call, the recorder's: whoever keeps
// the learner's progress sets it.  The test itself knows nothing of storage.
class TestRun
{
public:
    explicit TestRun(Platform &platform);
    TestRun(const TestRun &) = delete;
    TestRun &operator=(const TestRun &) = delete;

    // Where the steps are shown; null: nowhere.
    void setFront(TestFront *front) { m_front = front; }

    const basStack::Module &stack() const { return m_stack; }
    // The list that mirrors the review stack; may be null.
    void setStackView(StackModel *view) { m_stack.setView(view); }

    bool running() const { return m_running; }
    // The words of the chosen categories, or only `words` in this order
    // (basStack::LoadTestWords).  Database failures propagate.
    QVariant load(Database &db, const QVector<qint64> &categoryIds, const QVector<qint64> *words = nullptr);
    // Before the test begins, whoever keeps the learner's progress may give
    // the loaded words their weights and order; everything after goes
    // through the test's own steps.  Throws Failure while a test runs.
    void arrange(const std::function<void(basStack::Module &)> &arrangement);
    // The test runs (the start button says "Stop" from here on), with no
    // verdict of the last one, and its letters counted.
    void begin();
    // The test ends; the answer box keeps no solution of a word no longer
    // asked.
    void stop();

    // The direction setting (Direction::Value) the next test and each
    // asking take.
    int direction() const { return m_direction; }
    void setDirection(int setting) { m_direction = setting; }
    // Every loaded word takes the direction of its first asking.
    void drawDirections();

    // The front of the stack comes on show, the hint unused again (the
    // classic ShowNewWord, guarded as it was).
    void showNewWord();
    // The word last put on show, kept after the test stops.  Empty before
    // the first test.
    std::optional<qint32> wordOnShow() const { return m_onShow; }
    // The word on show, or Failure "Type mismatch" when none ever was.
    qint32 requireWordOnShow() const;
    // What the question box shows for the word at `index`, and its full
    // right answer, both in the word's direction; the same as they are said.
    QString asked(qint32 index) const;
    QString solution(qint32 index) const;
    Spoken askedAloud(qint32 index) const;
    Spoken solutionAloud(qint32 index) const;
    // The letters an English keyboard lacks that the answer to the word at
    // `index` may need: those of the test's words on the side it is typed in.
    QStringList lettersFor(qint32 index) const;

    // The rules the next answers are judged by.
    const AnswerCheck::Rules &rules() const { return m_rules; }
    void setRules(const AnswerCheck::Rules &rules) { m_rules = rules; }
    // The verdict on the answer, judged exactly as typed, and the accepted
    // form it came closest to.
    AnswerCheck::Verdict judge(qint32 index, const QString &answer) const;

    // An answer to the word on show, as typed (an empty one is no answer):
    // judged, recorded, its solution said, its verdict shown and kept, the
    // word re-rated and the next word shown.
    void answer(const QString &typed);

    // The mode (PracticeMode::Value) the next test asks in; set before it
    // begins.
    int mode() const { return m_mode; }
    void setMode(int mode) { m_mode = PracticeMode::fromSetting(mode); }
    // The words a Choose question draws its other options from, and an
    // Articles test its articles; without them, the test's own words.
    void setPool(Choices::Pool pool) { m_pool = std::move(pool); }
    const Choices::Pool &pool() const { return m_pool; }
    // For an Articles test: only the loaded words with a stored article stay,
    // in their order.  False when none has one (no test then).
    bool keepWordsWithArticles();
    // Whether a Choose test over the loaded words can begin: some word has
    // another word to be told apart from.
    bool canChoose();

    // The options of the word on show: a Choose test's answers, an Articles
    // test's articles (their texts; `word` 0).  Empty in the other modes.
    const QVector<Choices::Option> &options() const { return m_options; }
    // The option at `option` is chosen (Choose, Articles): judged, recorded,
    // its verdict shown and kept, the word re-rated and the next word shown,
    // as a typed answer is.  Out of range: nothing happens.
    void choose(int option);
    // Flip: the answer is shown (and said when solutions are said).
    bool revealed() const { return m_revealed; }
    void reveal();
    // Flip: how well the learner recalled the word shown (PracticeMode::Recall,
    // Again to Easy), taken as the answer's verdict.  Only after reveal().
    void rateRecall(int recall);

    // Hint letters: 1 to 10 show that many letters, 11 the whole word.
    static constexpr int wholeWord = 11;
    int hintLetters() const { return m_hintLetters; }
    void fewerHintLetters();
    void moreHintLetters();
    // A hint asked for before the letters were ever set shows one.
    void ensureHintLetters();
    bool hintUsed() const { return m_hintUsed; }
    // The first letters the hint shows of the word at `index`; marks the hint used.
    QString hintStart(qint32 index);
    void noteHintUsed() { m_hintUsed = true; }

    // Every verdict of this test.
    const TestVerdicts &verdicts() const { return m_verdicts; }

    // "I was right": offered while a test runs for the verdict last shown,
    // when it was not correct.
    // Only a typed answer can be right after all: a choice, a rating and an
    // article are what the learner chose.
    bool canCountAsCorrect() const
    {
        return m_verdicts.canCountAsCorrect() && m_running && m_mode == PracticeMode::Type;
    }
    // The word it would count, as it was asked; empty when none.
    QString verdictWord() const;
    // Tells the recorder, then counts the verdict as correct (see
    // TestVerdicts::countAsCorrect); when the word on show is no longer
    // the front, the next word is shown.  Throws Failure, changing nothing,
    // when it cannot; a verdict that no longer matches the stack is
    // forgotten then.
    void countAsCorrect();

    // Taking back the last answer, whatever its verdict: while a test runs
    // and has verdicts left, back to its first answer.
    bool canTakeBack() const { return m_running && m_verdicts.depth() > 0; }
    // Tells the recorder to forget the verdict, then the word's weight, its
    // direction, the hint and the stack become what they were before it,
    // and the word is on show again with the answer as it was typed.
    // Throws Failure, changing nothing, when it cannot; a verdict that no
    // longer matches the stack is forgotten then.
    void takeBack();

    // Whoever records progress is told of each verdict (before the word's
    // next direction is drawn) and gives back a number for it; it is told of
    // a verdict counted as correct after all and of one taken back by that
    // number.  Either may throw Failure: the test then stays as it was.
    using Recorder = std::function<qint64(const basStack::TestWord &word, AnswerCheck::Grade grade, bool hintUsed,
                                          const PracticeMode::Evidence &evidence)>;
    using Recorded = std::function<void(qint64 number)>;
    void setRecorder(Recorder record, Recorded countedCorrect, Recorded withdrawn = {})
    {
        m_record = std::move(record);
        m_countedCorrect = std::move(countedCorrect);
        m_withdrawn = std::move(withdrawn);
    }

private:
    const basStack::TestWord &wordAt(qint32 index) const;
    // The steps every mode's answer shares once it is judged: recorded, the
    // solution said when it was missed, the verdict shown and kept, the word
    // re-rated and the next word shown.
    void conclude(qint32 index, const VerdictText::Shown &shown, const QString &typed, const Spoken &said);
    // The test's own words are the pool when the pool lacks one of them.
    void ensurePool();
    // What the word on show offers in this mode, before it shows.
    void prepare(qint32 index);
    // Hands the verdict to the recorder, then draws the direction of the
    // word's next asking.
    void record(qint32 index, AnswerCheck::Grade grade);
    // Keeps the verdict (before the word is re-rated), with the answer as typed.
    void keepVerdict(qint32 index, AnswerCheck::Grade grade, const QString &typed);
    // The word's weight takes the verdict (a hint halves a correct one).
    void rate(qint32 index, AnswerCheck::Grade grade);
    // Throws, forgetting the verdicts, when the stack no longer matches them.
    void checkVerdicts();
    // The answer box shows `text` after a verdict; cleared again by
    // clearLeftSolution() while it still shows it.
    void leaveInAnswer(const QString &text);
    void clearLeftSolution();

    Platform &m_platform;
    TestFront *m_front = nullptr;
    Recorder m_record;
    Recorded m_countedCorrect;
    Recorded m_withdrawn;
    AnswerCheck::Rules m_rules;
    // The recorder's number for the verdict being given, and the word's
    // direction as it was asked, kept for keepVerdict().
    qint64 m_recorded = 0;
    int m_askedDirection = 0;
    basStack::Module m_stack;
    bool m_running = false;
    int m_direction = 0;
    std::optional<qint32> m_onShow;
    int m_hintLetters = 0;
    bool m_hintUsed = false;
    TestVerdicts m_verdicts;
    // The solution the last verdict left in the answer box.
    QString m_leftSolution;
    int m_mode = PracticeMode::Type;
    PracticeMode::Evidence m_evidence;
    Choices::Pool m_pool;
    QVector<Choices::Option> m_options;
    bool m_revealed = false;
    QStringList m_foreignLetters;
    QStringList m_englishLetters;
};
