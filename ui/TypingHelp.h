#pragma once

#include "quiz/AnswerCheck.h"
#include "quiz/LastVerdict.h"

#include <QObject>
#include <QStringList>
#include <optional>

class CharacterDelegate;
class CharacterRow;
class QPushButton;
class frmGlobal;

// Help with typing answers and words: the special-character rows under the
// answer box and the word grid's foreign-word editor, and "I was right",
// which takes the last verdict of a test back and counts the answer as
// correct.  The main window owns it and tells it when a test starts and stops
// and what each verdict was.
class TypingHelp : public QObject
{
    Q_OBJECT
public:
    explicit TypingHelp(frmGlobal &window);

    // The test's words are loaded: the row offers their letters.
    void testStarted();
    void testStopped();
    // Before the verdict re-rates the word at `index` in the stack.
    void verdictGiven(qint32 index, AnswerCheck::Grade grade, bool hintUsed);

    // "I was right" (the button, or Ctrl+Z in the answer box).
    void cmdWasRight_Click();
    bool canTakeBack() const;

    CharacterRow *answerRow() const { return m_answerRow; }
    QPushButton *wasRightButton() const { return m_wasRight; }
    const LastVerdict &lastVerdict() const { return m_verdict; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeControls();
    void updateButton();
    // Hook for recorded answers: the recorded verdict on `word` (the one
    // just taken back) becomes correct.
    void answerCountedAsCorrect(qint32 word);
    QStringList gridLetters(const QModelIndex &index);

    frmGlobal &m_window;
    CharacterRow *m_answerRow;
    QPushButton *m_wasRight;
    CharacterDelegate *m_gridDelegate;
    LastVerdict m_verdict;
    // The grid's letters, found once per category shown.
    std::optional<QStringList> m_gridLetters;
    qint64 m_gridCategory = -1;
};
