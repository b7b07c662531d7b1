#pragma once

#include <QString>
#include <QStringList>

// The few languages whose names, locale and articles the import and export
// know without being told: enough to name a language from a file's locale,
// to recognise a column named after a language, and to write an article
// table other trainers understand.
struct KnownLanguage
{
    QString locale;             // "de"
    QStringList names;          // English name first, then the language's own and others
    QString definite[3];        // singular: male, female, neutral ("" where the language has none)
    QString indefinite[3];
    QStringList more; // plural and elided forms
};

// By name (any of its names, letter case aside) or null.
const KnownLanguage *knownLanguageByName(const QString &name);
// By locale ("de", "de_AT", "de-CH"), or null.
const KnownLanguage *knownLanguageByLocale(const QString &locale);
// Whether a locale names English.
bool isEnglishLocale(const QString &locale);
