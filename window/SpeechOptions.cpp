/*
 * Keeps two speaking switches and a locale per language in step between the options tab, the
 * registry and the Pronunciation object. At start-up restoreOptions reads the stored values and
 * then lists the database's languages; after that the click handlers pass changes on and store
 * them. The learner's choices live in m_chosen, and localeOf, which Pronunciation calls back,
 * looks there before it asks the built-in table. The locale box holds just the entry it shows
 * until its first Show event fills it.
 */
#include "window/SpeechOptions.h"

#include "app/ErrorHandling.h"
#include "app/Platform.h"
#include "db/DataSource.h"
#include "db/Database.h"
#include "interop/KnownLanguages.h"
#include "quiz/Pronunciation.h"
#include "settings/Registry.h"
#include "settings/SpeechLocales.h"
#include "settings/basRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QSignalBlocker>
#include <algorithm>

namespace {


// Every language Qt knows by a code of its own, by name: the voices'
// locales are chosen from these.
QList<QPair<QString, QString>> localeChoices()
{
    QList<QPair<QString, QString>> choices;
    // Starting after C leaves out the enum's first values, AnyLanguage and C, which are no
    // languages to speak.
    for (int value = QLocale::C + 1; value <= QLocale::LastLanguage; ++value) {
        const auto language = QLocale::Language(value);
        const QString code = QLocale::languageToCode(language);
        const QString name = QLocale::languageToString(language);
        if (code.isEmpty() || name.isEmpty())
            continue;
        choices.append({name, code});
    }
    std::sort(choices.begin(), choices.end(), [](const auto &a, const auto &b) {
        return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
    });
    return choices;
}

} // namespace

SpeechOptions::SpeechOptions(Platform &platform, Registry &registry, DataSource &source, Pronunciation &speech,
                             QWidget *tab, QWidget *above, int left)
    : QObject(tab), m_platform(platform), m_registry(registry), m_source(source), m_speech(speech),
      m_speakNewWords(new QCheckBox(tr("Speak each &new word"), tab)),
      m_speakSolutions(new QCheckBox(tr("Speak the so&lution"), tab)), m_voiceLabel(new QLabel(tr("&Voice for"), tab)),
      m_language(new QComboBox(tab)), m_locale(new QComboBox(tab))
{
    m_speakNewWords->setObjectName(QStringLiteral("chkSpeakNewWords"));
    m_speakNewWords->setToolTip(tr("Say each word of a test as it is shown (F6 says it at any time)"));
    m_speakSolutions->setObjectName(QStringLiteral("chkSpeakSolutions"));
    m_speakSolutions->setToolTip(tr("After an answer that is not correct, say the right one"));
    m_voiceLabel->setObjectName(QStringLiteral("lblVoice"));
    m_voiceLabel->setBuddy(m_language);
    m_language->setObjectName(QStringLiteral("cboVoiceLanguage"));
    m_language->setAccessibleName(tr("Voice for language"));
    m_language->setToolTip(tr("The language whose voice you choose"));
    m_locale->setObjectName(QStringLiteral("cboVoiceLocale"));
    m_locale->setAccessibleName(tr("Voice: the language it speaks"));
    m_locale->setToolTip(tr("The voice the chosen language is said with"));
    // The empty data matters: showLocaleOf looks up an empty locale by it and so lands on this
    // entry, which has to stay at index 0.
    m_locale->addItem(tr("(none)"), QString());
    // Every language Qt knows, sorted, is a tenth of the start-up's work and
    // wanted only once the Options tab is on screen: until then the box
    // holds the locale it shows.
    m_locale->installEventFilter(this);

    // Under the window size, in its column; the voices on a line of their own.
    const QRect over = above->geometry();
    // QRect::bottom() is the last row inside the box: with `above` at y 70 and 30 high it is 99,
    // so the check boxes start at 107. The geometry is read once, so `above` must have its place
    // before this constructor runs.
    int top = over.bottom() + 8;
    m_speakNewWords->adjustSize();
    m_speakSolutions->adjustSize();
    m_speakNewWords->move(over.left(), top);
    m_speakSolutions->move(m_speakNewWords->geometry().right() + 16, top);
    top = m_speakNewWords->geometry().bottom() + 8;
    const int height = qMax(m_locale->sizeHint().height(), m_voiceLabel->sizeHint().height());
    m_voiceLabel->setGeometry(left, top, m_voiceLabel->sizeHint().width(), height);
    m_language->setGeometry(m_voiceLabel->geometry().right() + 7, top, 150, height);
    m_locale->setGeometry(m_language->geometry().right() + 7, top, 200, height);

    connect(m_speakNewWords, &QCheckBox::toggled, this, guarded(m_platform, [this] { chkSpeakNewWords_Click(); }));
    connect(m_speakSolutions, &QCheckBox::toggled, this, guarded(m_platform, [this] { chkSpeakSolutions_Click(); }));
    // This signal also fires when code changes the index, which is why refreshLanguages blocks it
    // while it rebuilds the list.
    connect(m_language, &QComboBox::currentIndexChanged, this,
            guarded(m_platform, [this](int index) { cboVoiceLanguage_Click(index); }));
    // Unlike currentIndexChanged, activated comes only from the learner's own pick, so
    // showLocaleOf can set the index without storing a choice.
    connect(m_locale, &QComboBox::activated, this,
            guarded(m_platform, [this](int index) { cboVoiceLocale_Click(index); }));
    // Each call reads m_chosen as it stands at that moment, so a new choice needs no further
    // notice to Pronunciation.
    m_speech.setLocaleOf([this](const QString &language) { return localeOf(language); });
}

bool SpeechOptions::optionOn(const QString &name)
{
    // Read, never written: an option not chosen yet stays unchosen, so
    // that it follows the screen reader at every start.
    const std::optional<qint32> stored = basRegistry::StoredLong(m_registry, settingsKey(), name);
    // An empty optional equals neither number, so a missing value and an odd one such as 2 both go
    // on to the default below.
    if (stored == 0 || stored == 1)
        return *stored == 1;
    // Not chosen yet: a screen reader running beside the program keeps the
    // word to itself until the learner turns speaking on here.
    return !m_speech.screenReaderActive();
}

void SpeechOptions::restoreOptions(Handler &on)
{
    // While this is set, the check box handlers write nothing to the registry.
    m_restoring = true;
    on([&] {
        const bool onNow = optionOn(QStringLiteral("SpeakNewWords"));
        // With the signal blocked the click handler does not run, so Pronunciation is told
        // directly two lines down.
        const QSignalBlocker quiet(m_speakNewWords);
        m_speakNewWords->setChecked(onNow);
        m_speech.setSpeakNewWords(onNow);
    });
    on([&] {
        const bool onNow = optionOn(QStringLiteral("SpeakSolutions"));
        const QSignalBlocker quiet(m_speakSolutions);
        m_speakSolutions->setChecked(onNow);
        m_speech.setSpeakSolutions(onNow);
    });
    on([&] {
        // Cleared first, so that each early return below leaves no choices and the built-in table
        // alone decides.
        m_chosen.clear();
        // Read only: a start leaves the settings as it found them.
        Registry::Key key = 0;
        if (m_registry.OpenKeyEx(settingsKey(), &key) != Reg::ERROR_SUCCESS)
            return;
        QByteArray buffer(SpeechLocales::capacity, '\0');
        // Goes in as the room in the buffer and comes back as the length of the value.
        quint32 size = SpeechLocales::capacity;
        quint32 type = Reg::REG_NONE;
        const long result = m_registry.QueryValueEx(key, SpeechLocales::valueName(), &type, buffer.data(), &size);
        // Closed before the result is looked at, so the early return below leaves no key open.
        m_registry.CloseKey(key);
        if (result != Reg::ERROR_SUCCESS || type != Reg::REG_SZ)
            return;
        // Cuts off the unused zeros: a value of 40 bytes leaves 40 to parse. The smaller of the
        // two lengths keeps the cut within the buffer.
        buffer.truncate(qMin<qsizetype>(size, buffer.size()));
        m_chosen = SpeechLocales::parse(buffer);
    });
    // Has to follow the reading of m_chosen, because the choice of the first language and its
    // locale both go through localeOf.
    on([&] { refreshLanguages(); });
    m_restoring = false;
}

void SpeechOptions::refreshLanguages()
{
    QStringList languages;
    silently([&] {
        if (Database *db = m_source.database())
            db->ReadRows(QStringLiteral("SELECT Language FROM Languages ORDER BY Language"),
                         [&](const RowReader &row) { languages.append(row.text(0)); });
    });
    // Empty names go, so an empty currentText below is never found in the list and counts as
    // nothing shown.
    languages.removeAll(QString());
    languages.removeDuplicates();
    // Read before clear() empties the box, so the learner's place survives a fresh listing.
    const QString shown = m_language->currentText();
    {
        const QSignalBlocker quiet(m_language);
        m_language->clear();
        m_language->addItems(languages);
        // A language without a voice comes first: that is the one to choose.
        int first = int(languages.indexOf(shown));
        // If the language shown before is gone, the first one without a locale is taken. With two
        // languages of which only the second lacks a locale, that is index 1; if both have one,
        // index 0.
        if (first < 0) {
            const auto unknown = std::find_if(languages.cbegin(), languages.cend(),
                                              [this](const QString &language) { return localeOf(language).isEmpty(); });
            first = unknown == languages.cend() ? 0 : int(unknown - languages.cbegin());
        }
        m_language->setCurrentIndex(languages.isEmpty() ? -1 : first);
    }
    m_language->setEnabled(!languages.isEmpty());
    m_locale->setEnabled(!languages.isEmpty());
    // The blocked signal did not update the locale box, so it is done here, once, for the final
    // selection.
    showLocaleOf(m_language->currentText());
}

QString SpeechOptions::localeOf(const QString &language) const
{
    // Keys are in lower case, so "French" and "FRENCH" share one choice; cboVoiceLocale_Click must
    // store them the same way.
    const QString chosen = m_chosen.value(language.toLower());
    if (!chosen.isEmpty())
        return chosen;
    const KnownLanguage *known = knownLanguageByName(language);
    return known ? known->locale : QString();
}

bool SpeechOptions::eventFilter(QObject *watched, QEvent *event)
{
    // Before the box can take a key or open its list.
    if (watched == m_locale && event->type() == QEvent::Show)
        fillLocales();
    // The base class returns false, so the box still receives its Show event.
    return QObject::eventFilter(watched, event);
}

void SpeechOptions::fillLocales()
{
    if (m_localesFilled)
        return;
    // Set before showLocaleOf runs below: with the flag still false, a locale missing from the
    // list would make it strip the entries just added.
    m_localesFilled = true;
    const QSignalBlocker quiet(m_locale);
    m_locale->clear();
    m_locale->addItem(tr("(none)"), QString());
    for (const auto &[name, code] : localeChoices())
        m_locale->addItem(tr("%1 (%2)").arg(name, code), code);
    // clear() dropped the selection along with the entries, so the current language's locale is
    // selected anew.
    showLocaleOf(m_language->currentText());
}

void SpeechOptions::showLocaleOf(const QString &language)
{
    const QString locale = language.isEmpty() ? QString() : localeOf(language);
    // Found at once for "(none)" and for a locale already listed; a locale added further down is
    // found here the next time, so it is not added twice.
    int index = m_locale->findData(locale);
    if (index < 0 && !m_localesFilled) {
        // The one locale on show, named as the whole list names it.
        const QSignalBlocker quiet(m_locale);
        // Drops the entry left by the language shown before; "(none)" stays.
        while (m_locale->count() > 1)
            m_locale->removeItem(1);
        const QLocale::Language known = QLocale::codeToLanguage(locale);
        const QString name = known == QLocale::AnyLanguage ? QString() : QLocale::languageToString(known);
        // "de" becomes German and German's code is "de" again, so it is listed by name. A code Qt
        // would write differently fails this test and is shown as it is stored.
        if (!name.isEmpty() && QLocale::languageToCode(known) == locale) {
            m_locale->addItem(tr("%1 (%2)").arg(name, locale), locale);
            index = 1;
        }
    }
    if (index < 0) {
        // A locale with a country, stored by hand or by an older choice.
        m_locale->addItem(locale, locale);
        // "pt_BR" ends up here: it is no plain language code, so it becomes the last entry, under
        // its own text.
        index = m_locale->count() - 1;
    }
    m_locale->setCurrentIndex(index);
}

void SpeechOptions::chkSpeakNewWords_Click()
{
    const bool on = m_speakNewWords->isChecked();
    m_speech.setSpeakNewWords(on);
    // Once 0 or 1 is stored, optionOn no longer asks about the screen reader.
    if (!m_restoring)
        basRegistry::SetRegistryLong(m_platform, m_registry, settingsKey(), QStringLiteral("SpeakNewWords"), on ? 1 : 0);
}

void SpeechOptions::chkSpeakSolutions_Click()
{
    const bool on = m_speakSolutions->isChecked();
    m_speech.setSpeakSolutions(on);
    if (!m_restoring)
        basRegistry::SetRegistryLong(m_platform, m_registry, settingsKey(), QStringLiteral("SpeakSolutions"), on ? 1 : 0);
}

void SpeechOptions::cboVoiceLanguage_Click(int)
{
    showLocaleOf(m_language->currentText());
}

void SpeechOptions::cboVoiceLocale_Click(int index)
{
    const QString language = m_language->currentText();
    if (language.isEmpty())
        return;
    const QString locale = m_locale->itemData(index).toString();
    // If the table gives "de", picking "de" or "(none)" removes the entry, and localeOf falls back
    // to the table; picking "fr" stores "fr".
    const KnownLanguage *known = knownLanguageByName(language);
    // The table's own locale needs no choice of its own.
    if (locale.isEmpty() || (known && known->locale == locale))
        m_chosen.remove(language.toLower());
    else
        m_chosen.insert(language.toLower(), locale);
    storeLocales();
    // Needed after "(none)" for a language in the table: the box moves back to the table's locale,
    // which is what will be used.
    showLocaleOf(language);
}

void SpeechOptions::storeLocales()
{
    // Without bytes the stored value is left alone, and the choice holds in m_chosen for this run.
    const std::optional<QByteArray> bytes = SpeechLocales::format(m_chosen);
    if (!bytes)
        return; // too long to keep
    Registry::Key key = 0;
    quint32 disposition = 0;
    // Creates the settings key if there is none, while the start-up read only opens it.
    if (m_registry.CreateKeyEx(settingsKey(), &key, &disposition) != Reg::ERROR_SUCCESS)
        return;
    m_registry.SetValueEx(key, SpeechLocales::valueName(), Reg::REG_SZ, bytes->constData(), quint32(bytes->size()));
    m_registry.CloseKey(key);
}
