#include "quiz/TestSpeech.h"

#include "app/ErrorHandling.h"
#include "quiz/TestRun.h"

#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

TestSpeech::TestSpeech(Platform &platform, const TestRun &run, QWidget *tab, QLineEdit *answer, QObject *parent)
    : QObject(parent), m_run(run), m_answer(answer), m_speak(new QPushButton(tr("Speak"), tab))
{
    m_speak->setObjectName(QStringLiteral("cmdSpeak"));
    m_speak->setAccessibleName(tr("Speak the word asked"));
    updateSpeak();
    connect(m_speak, &QPushButton::clicked, this, guarded(platform, [this] { cmdSpeak_Click(); }));
    // F6 wherever the focus is on the tab, the answer box above all: the
    // button would take the focus away from the answer.
    auto *speakKey = new QShortcut(QKeySequence(Qt::Key_F6), tab, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    speakKey->setObjectName(QStringLiteral("keySpeak"));
    connect(speakKey, &QShortcut::activated, this, guarded(platform, [this] { cmdSpeak_Click(); }));
}

void TestSpeech::setPronunciation(Pronunciation *speech)
{
    m_speech = speech;
    updateSpeak();
}

Pronunciation::Voice TestSpeech::voiceOf(const Spoken &spoken) const
{
    return spoken.foreign ? m_speech->ofWord(spoken.wordId) : Pronunciation::english();
}

void TestSpeech::say(const Spoken &spoken)
{
    if (m_speech)
        m_speech->say(spoken.text, voiceOf(spoken));
}

void TestSpeech::wordShown(qint32 index)
{
    if (!m_speech) {
        updateSpeak();
        return;
    }
    // A new word stops the old one, said or not.
    const Spoken asked = m_run.askedAloud(index);
    const Pronunciation::Voice voice = voiceOf(asked);
    updateSpeak(&voice);
    if (m_speech->speakNewWords())
        m_speech->say(asked.text, voice);
    else
        m_speech->stop();
}

void TestSpeech::solutionDue(const Spoken &solution)
{
    if (m_speech && m_speech->speakSolutions())
        say(solution);
}

void TestSpeech::stopped()
{
    if (m_speech)
        m_speech->stop();
    updateSpeak();
}

void TestSpeech::cmdSpeak_Click()
{
    // Only while a test asks a word: the last word of a stopped test is
    // no longer asked.
    if (!m_run.running() || !m_run.wordOnShow())
        return;
    say(m_run.askedAloud(*m_run.wordOnShow()));
    // The key keeps the focus where it was; a click on the button gives
    // it back to the answer, as after a hint.
    if (m_speak->hasFocus() && m_answer->isEnabled())
        m_answer->setFocus();
}

void TestSpeech::updateSpeak(const Pronunciation::Voice *asked)
{
    const QString key = tr("F6");
    QString why;
    if (!m_run.running() || !m_run.wordOnShow())
        why = tr("No word is asked: start a test first.");
    else if (!m_speech)
        why = tr("No speech service is running.");
    else
        why = m_speech->unavailable(asked ? *asked : voiceOf(m_run.askedAloud(*m_run.wordOnShow())));
    m_speak->setEnabled(why.isEmpty());
    const QString tip = why.isEmpty() ? tr("Say the word asked (%1)").arg(key) : tr("Cannot speak: %1").arg(why);
    m_speak->setToolTip(tip);
    m_speak->setAccessibleDescription(tip);
}
