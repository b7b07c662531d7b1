#include "app/VoiceChoice.h"

#include <QRegularExpression>

#include <algorithm>

namespace VoiceChoice {

namespace {
// QLocale fills in a territory the text does not name ("de" is read as
// de_DE): whether the asker chose one is in the text alone.
bool namesTerritory(const QString &wanted)
{
    const QStringList parts = wanted.split(QRegularExpression(QStringLiteral("[_-]")), Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        // A script is four letters (sr_Latn); a territory two letters or three digits.
        if (part.size() == 2 || (part.size() == 3 && part.at(0).isDigit()))
            return true;
    }
    return false;
}
} // namespace

std::optional<QLocale> bestVoiceLocale(const QList<QLocale> &available, const QString &wanted)
{
    const QLocale asked(wanted.trimmed());
    if (asked.language() == QLocale::C || asked.language() == QLocale::AnyLanguage)
        return std::nullopt;
    QList<QLocale> sameLanguage;
    for (const QLocale &l : available)
        if (l.language() == asked.language())
            sameLanguage << l;
    if (sameLanguage.isEmpty())
        return std::nullopt;
    // The service's order is no order at all; by name the choice is the same on every machine.
    std::sort(sameLanguage.begin(), sameLanguage.end(),
              [](const QLocale &a, const QLocale &b) { return a.name() < b.name(); });
    const QLocale::Territory usual = QLocale(asked.language()).territory();
    const QLocale::Territory territory = namesTerritory(wanted) ? asked.territory() : usual;
    for (const QLocale::Territory t : {territory, usual}) {
        const auto it = std::find_if(sameLanguage.cbegin(), sameLanguage.cend(),
                                     [t](const QLocale &l) { return l.territory() == t; });
        if (it != sameLanguage.cend())
            return *it;
    }
    return sameLanguage.constFirst();
}

QString languageName(const QString &wanted)
{
    const QLocale::Language language = QLocale(wanted.trimmed()).language();
    if (language == QLocale::C || language == QLocale::AnyLanguage)
        return wanted;
    return QLocale::languageToString(language);
}

} // namespace VoiceChoice
