#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <optional>

// Which of a speech service's voices speaks a language the program asks for.
// The program names languages as "de", "de_AT" or "pt-BR"; a service offers
// voices for full locales (de_DE, de_CH, en_GB, ...).
namespace VoiceChoice {

// The locale among `available` that speaks `wanted`: the same territory when
// `wanted` names one, else the language's usual one (German: Germany), else
// the first of that language by name.  None when no voice has the language.
std::optional<QLocale> bestVoiceLocale(const QList<QLocale> &available, const QString &wanted);

// The language of `wanted` in English, for messages ("Greek" for "el"); the
// text itself when it names no language Qt knows.
QString languageName(const QString &wanted);

} // namespace VoiceChoice
