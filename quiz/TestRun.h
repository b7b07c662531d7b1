#pragma once

#include "quiz/AnswerCheck.h"
#include "quiz/LastVerdict.h"
#include "quiz/basStack.h"

#include <QString>
#include <functional>
#include <optional>

class RandomSource;

// The state of a test, free of any window: whether it runs, its words and
// review stack, the word on show, the hint, the direction words are asked in
// and the last verdict ("I was right").  The test tab shows it and feeds it
// the learner's keys; each step of an answer is its own call so that the tab
// can guard each one as the classic procedure did.
//
// A verdict leaves the test through one call, the recorder's: whoever keeps
// the learner's progress sets it.  The test itself knows nothing of storage.
class TestRun
{
public:
    explicit TestRun(RandomSource &random) : m_random(random) {}
    TestRun(const TestRun &) = delete;
    TestRun &operator=(const TestRun &) = delete;

    basStack::Module &stack() { return m_stack; }
    const basStack::Module &stack() const { return m_stack; }

    bool running() const { return m_running; }
    // The start button's caption says "Stop" from here on.
    void setRunning(bool running) { m_running = running; }

    // The direction setting (Direction::Value) the next test and each
    // asking take.
    int direction() const { return m_direction; }
    void setDirection(int setting) { m_direction = setting; }
    // Every loaded word takes the direction of its first asking.
    void drawDirections();

    // The front of the stack comes on show; the hint is unused again.
    qint32 showNext();
    // The word last put on show, kept after the test stops.  Empty before
    // the first test.
    std::optional<qint32> wordOnShow() const { return m_onShow; }
    // The word on show, or Failure "Type mismatch" when none ever was.
    qint32 requireWordOnShow() const;
    // What the question box shows for the word at `index`, and its full
    // right answer, both in the word's direction.
    QString asked(qint32 index);
    QString solution(qint32 index);

    // The rules the next answers are judged by.
    const AnswerCheck::Rules &rules() const { return m_rules; }
    void setRules(const AnswerCheck::Rules &rules) { m_rules = rules; }
    // The verdict on the answer, judged exactly as typed, and the accepted
    // form it came closest to.
    AnswerCheck::Verdict judge(qint32 index, const QString &answer);
    AnswerCheck::Grade grade(qint32 index, const QString &answer) { return judge(index, answer).grade; }
    // Hands the verdict to the recorder, then draws the direction of the
    // word's next asking.
    void record(qint32 index, AnswerCheck::Grade grade);
    // Keeps the verdict for "I was right" and taking back (before the word
    // is re-rated), with the answer as typed.
    void keepVerdict(qint32 index, AnswerCheck::Grade grade, const QString &typed = QString());
    // The word's weight takes the verdict (a hint halves a correct one).
    void rate(qint32 index, AnswerCheck::Grade grade);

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

    // "I was right".
    const LastVerdict &lastVerdict() const { return m_verdict; }
    // A new test forgets the verdicts of the last one.
    void forgetVerdict() { m_verdict.forget(); }
    bool canTakeBack() const { return m_verdict.available() && m_running; }
    // The word "I was right" would count, as it was asked; empty when there
    // is none.
    QString verdictWord() const;
    struct TakenBack
    {
        // The word on show stays; otherwise the stack's front is the next
        // word to show (showNext()).
        bool sameWord = true;
    };
    // Tells the recorder, then counts the last verdict as correct (see
    // LastVerdict::takeBack).  Throws Failure, changing nothing, when it
    // cannot; a verdict that no longer matches the stack is forgotten then.
    TakenBack takeBack();

    // Taking back the last verdict, whatever it was: while a test runs and
    // has verdicts left to take back, back to its first answer.
    bool canUndo() const { return m_running && m_verdict.depth() > 0; }
    struct Undone
    {
        // The word judged, on show again; the hint as it was then.
        qint32 word = -1;
        // What the learner had typed.
        QString typed;
    };
    // The recorder is told to forget the verdict, then the word's weight,
    // its direction and the stack become what they were before it and the
    // word is on show again.  Throws Failure, changing nothing, when it
    // cannot; a verdict that no longer matches the stack is forgotten then.
    Undone undo();

    // Whoever records progress is told of each verdict (before the word's
    // next direction is drawn) and gives back a number for it; it is told of
    // a verdict counted as correct after all and of one taken back by that
    // number.
    using Recorder = std::function<qint64(const basStack::TestWord &word, AnswerCheck::Grade grade, bool hintUsed)>;
    using Recorded = std::function<void(qint64 number)>;
    void setRecorder(Recorder record, Recorded countedCorrect, Recorded withdrawn = {})
    {
        m_record = std::move(record);
        m_takenBack = std::move(countedCorrect);
        m_withdrawn = std::move(withdrawn);
    }

private:
    Recorder m_record;
    Recorded m_takenBack;
    Recorded m_withdrawn;
    AnswerCheck::Rules m_rules;
    // The recorder's number for the verdict being given, and the word's
    // direction as it was asked, kept for keepVerdict().
    qint64 m_recorded = 0;
    int m_askedDirection = 0;
    RandomSource &m_random;
    basStack::Module m_stack;
    bool m_running = false;
    int m_direction = 0;
    std::optional<qint32> m_onShow;
    int m_hintLetters = 0;
    bool m_hintUsed = false;
    LastVerdict m_verdict;
};
