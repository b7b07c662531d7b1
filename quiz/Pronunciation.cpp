/*
 * Finds the voice for a word and hands its text to the platform's speech service. A category or
 * word id is looked up in the database for its language name, which the m_localeOf callback turns
 * into a locale; the two together form a Voice. say() puts that Voice through unavailable() first,
 * and a reason found there goes to the status label instead of to the service. The service pointer
 * is read afresh from the platform in each call and may be null.
 */
#include "quiz/Pronunciation.h"

#include "app/ErrorHandling.h"
#include "app/Platform.h"
#include "app/Speech.h"
#include "db/DataSource.h"
#include "db/Database.h"

#include <QLabel>

Pronunciation::Pronunciation(Platform &platform, DataSource &source, QLabel *statusNote, QObject *parent)
    : QObject(parent), m_platform(platform), m_source(source), m_statusNote(statusNote)
{
}

QString Pronunciation::localeOfLanguage(const QString &language) const
{
    // An empty std::function throws when called, so until setLocaleOf() has been given one, every
    // language counts as having no locale.
    return m_localeOf && !language.isEmpty() ? m_localeOf(language) : QString();
}

Pronunciation::Voice Pronunciation::english()
{
    return {QStringLiteral("en"), QStringLiteral("English")};
}

QString Pronunciation::languageOf(const QString &sql, qint64 id) const
{
    // A word that cannot be looked up is simply not said: speaking never
    // reports a database error of its own.
    QString language;
    // The language stays empty when there is no database, no matching row or a failed read;
    // unavailable() then reports a word without a language.
    silently([&] {
        if (Database *db = m_source.database())
            db->ReadRows(sql, {id}, [&](const RowReader &row) { language = row.text(0); });
    });
    return language;
}

Pronunciation::Voice Pronunciation::ofCategory(qint64 categoryId) const
{
    const QString language = languageOf(QStringLiteral("SELECT Languages.Language FROM Categories "
                                                       "INNER JOIN Languages ON Languages.ID = Categories.Language "
                                                       "WHERE Categories.ID = ?"),
                                        categoryId);
    // A language without a known locale still keeps its name here, which lets unavailable() ask
    // for a voice for it rather than say that the word has no language.
    return {localeOfLanguage(language), language};
}

Pronunciation::Voice Pronunciation::ofWord(qint64 wordId) const
{
    const QString language = languageOf(QStringLiteral("SELECT Languages.Language FROM Words "
                                                       "INNER JOIN Categories ON Categories.ID = Words.Category "
                                                       "INNER JOIN Languages ON Languages.ID = Categories.Language "
                                                       "WHERE Words.ID = ?"),
                                        wordId);
    return {localeOfLanguage(language), language};
}

QString Pronunciation::unavailable(const Voice &voice) const
{
    // The checks run from the general to the particular: the service itself, then the locale, and
    // only then the service's own answer for that locale.
    Speech *speech = m_platform.speech;
    if (!speech)
        return tr("No speech service is running.");
    if (voice.locale.isEmpty()) {
        return voice.language.isEmpty()
                   ? tr("This word has no language to speak it in.")
                   : tr("No voice is chosen for %1: choose one on the Options tab.").arg(voice.language);
    }
    return speech->unavailable(voice.locale);
}

void Pronunciation::say(const QString &text, const Voice &voice)
{
    Speech *speech = m_platform.speech;
    const QString reason = unavailable(voice);
    if (!reason.isEmpty()) {
        // The word before is not left talking over a word that cannot be said.
        if (speech)
            speech->stop();
        noteOnce(reason);
        return;
    }
    // An empty reason means that unavailable() found a service, so the pointer needs no check from
    // here on. Blank text just ends the speech in progress and leaves no note.
    if (text.trimmed().isEmpty()) {
        speech->stop();
        return;
    }
    speech->say(text, voice.locale);
}

void Pronunciation::stop()
{
    if (Speech *speech = m_platform.speech)
        speech->stop();
}

bool Pronunciation::screenReaderActive() const
{
    return m_platform.speech && m_platform.speech->screenReaderActive();
}

void Pronunciation::noteOnce(const QString &reason)
{
    // The whole message is the key, so two languages without a voice get one note each. A reason
    // counts as told even when there is no label to show it.
    if (m_noted.contains(reason))
        return;
    m_noted.insert(reason);
    if (m_statusNote)
        m_statusNote->setText(reason);
}
