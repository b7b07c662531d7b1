#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class DataSource;
class Handler;
class Pronunciation;
class QCheckBox;
class QComboBox;
class QLabel;
class Registry;
struct Platform;

// The speech options on the options tab: "Speak each new word" and "Speak the
// solution" (settings "SpeakNewWords", "SpeakSolutions": 0 off, 1 on; not
// stored until the learner chooses: on, unless a screen reader runs), and the voice each language
// is said with.  A language of the built-in table has its locale; any other,
// or one the learner wants said otherwise ("pt_BR" for Portuguese), takes
// the locale chosen here (setting "SpeechLocales", a line "locale=language"
// each).  The window's lookup of a language's locale lives here, where the
// built-in table may be read: the test tab and the grid only ask.
class SpeechOptions : public QObject
{
    Q_OBJECT
public:
    // The options go on `tab` under `above` (the window size), in its
    // column; the voices on a line of their own under them, from `left`.
    SpeechOptions(Platform &platform, Registry &registry, DataSource &source, Pronunciation &speech, QWidget *tab,
                  QWidget *above, int left);

    // The controls other options line up with.
    QCheckBox *speakSolutionsBox() const { return m_speakSolutions; }
    QComboBox *voiceLanguageBox() const { return m_language; }

    // Start-up: the stored options and voices.
    void restoreOptions(Handler &on);
    // The languages of the database, listed afresh (the tab comes on show).
    void refreshLanguages();

    // The locale a language is said with: the learner's choice, else the
    // built-in table's; empty when neither knows it.
    QString localeOf(const QString &language) const;

    void chkSpeakNewWords_Click();
    void chkSpeakSolutions_Click();
    void cboVoiceLanguage_Click(int index);
    void cboVoiceLocale_Click(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillLocales();
    void showLocaleOf(const QString &language);
    void storeLocales();
    bool optionOn(const QString &name);

    Platform &m_platform;
    Registry &m_registry;
    DataSource &m_source;
    Pronunciation &m_speech;
    QCheckBox *m_speakNewWords;
    QCheckBox *m_speakSolutions;
    QLabel *m_voiceLabel;
    QComboBox *m_language;
    QComboBox *m_locale;
    // The learner's choices, by the language's name in lower case.
    QHash<QString, QString> m_chosen;
    bool m_restoring = false;
    bool m_localesFilled = false;
};
