#pragma once

#include "quiz/Pronunciation.h"

#include <QObject>

class QLineEdit;
class QPushButton;
class QWidget;
class TestRun;
struct Platform;
struct Spoken;

// Saying the test's words on the test tab: the Speak button and F6 (the word
// asked, in its language), each new word and the solution of a wrong answer
// when the learner's options say so.  Beside the tab, which tells it what
// came on show; without a voice (setPronunciation) it says nothing.
class TestSpeech : public QObject
{
    Q_OBJECT
public:
    // The button goes on `tab`; F6 works anywhere on it; a click gives the
    // focus back to `answer`.
    TestSpeech(Platform &platform, const TestRun &run, QWidget *tab, QLineEdit *answer, QObject *parent = nullptr);

    QPushButton *button() const { return m_speak; }
    void setPronunciation(Pronunciation *speech);

    // The word at `index` is the one asked: said when new words are, and
    // whatever was being said stops.
    void wordShown(qint32 index);
    // After a verdict other than correct: said when solutions are.
    void solutionDue(const Spoken &solution);
    // The test stopped: nothing more is said.
    void stopped();

    // "Speak": says the word asked, while a test asks one.
    void cmdSpeak_Click();

private:
    Pronunciation::Voice voiceOf(const Spoken &spoken) const;
    void say(const Spoken &spoken);
    // The Speak button is enabled while a word is asked that a voice can say;
    // otherwise its tooltip says why not.  `asked`: the voice of the word on
    // show, when the caller has it already.
    void updateSpeak(const Pronunciation::Voice *asked = nullptr);

    const TestRun &m_run;
    QLineEdit *m_answer;
    QPushButton *m_speak;
    Pronunciation *m_speech = nullptr;
};
