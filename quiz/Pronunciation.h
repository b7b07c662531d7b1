#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <functional>

class DataSource;
class QLabel;
struct Platform;

// Saying words aloud for the test tab and the word grid: which voice a word
// takes, and the learner's speech options.  English is said with an English
// voice; a foreign word with the voice of its category's language, found
// by the language's name through whoever knows the locales (the window: the
// built-in language table and the learner's own choices).  Whatever cannot
// be said is noted once in the status bar, never in a box: a word without a
// voice must not stop a test.
class Pronunciation : public QObject
{
    Q_OBJECT
public:
    Pronunciation(Platform &platform, DataSource &source, QLabel *statusNote, QObject *parent = nullptr);

    // The locale of a language, by its name; empty when none is known.
    void setLocaleOf(std::function<QString(const QString &language)> localeOf) { m_localeOf = std::move(localeOf); }
    QString localeOfLanguage(const QString &language) const;

    // Who says what a word is: English, or the language of a category or of
    // the category a stored word belongs to.
    struct Voice
    {
        QString locale;
        QString language; // named in the note when the locale is unknown
    };
    static Voice english();
    Voice ofCategory(qint64 categoryId) const;
    Voice ofWord(qint64 wordId) const;

    // Empty when `voice` can speak; otherwise why not, for a tooltip.
    QString unavailable(const Voice &voice) const;
    // Starts saying `text` and returns at once; what was being said stops
    // first, also when `text` cannot be said (its reason is noted then).
    void say(const QString &text, const Voice &voice);
    void stop();

    // The options: a new word on the test tab is said as it comes on show;
    // after a verdict other than correct, the right answer is said.
    bool speakNewWords() const { return m_speakNewWords; }
    bool speakSolutions() const { return m_speakSolutions; }
    void setSpeakNewWords(bool on) { m_speakNewWords = on; }
    void setSpeakSolutions(bool on) { m_speakSolutions = on; }
    // Whether a screen reader runs beside the program: the options are then
    // off until the learner turns them on.
    bool screenReaderActive() const;

private:
    QString languageOf(const QString &sql, qint64 id) const;
    void noteOnce(const QString &reason);

    Platform &m_platform;
    DataSource &m_source;
    QLabel *m_statusNote;
    std::function<QString(const QString &)> m_localeOf;
    bool m_speakNewWords = false;
    bool m_speakSolutions = false;
    // Every reason is told once a run: a test of a hundred Greek words
    // without a Greek voice says so once, not a hundred times.
    QSet<QString> m_noted;
};
