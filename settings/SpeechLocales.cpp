/*
 * Converts the chosen voices between stored text and a hash, and keeps no state of its own.
 * parse() turns each "locale=language" line round into a language-to-locale entry; format() goes
 * the other way and drops entries that parse() could not give back unchanged.
 */
#include "settings/SpeechLocales.h"

#include <QStringList>

namespace SpeechLocales {

QHash<QString, QString> parse(const QByteArray &stored)
{
    QByteArray text = stored;
    if (const qsizetype nul = text.indexOf('\0'); nul >= 0)
        text.truncate(nul);
    QHash<QString, QString> chosen;
    for (const QString &line : QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // The first "=" splits the line, so a language may contain one but a locale may not. In
        // "pt_BR=portuguese" it is at 5 and the language starts at 6; "=portuguese" and "pt_BR="
        // are both dropped.
        if (equals > 0 && equals + 1 < line.size())
            chosen.insert(line.mid(equals + 1).toLower(), line.left(equals));
    }
    return chosen;
}

std::optional<QByteArray> format(const QHash<QString, QString> &chosen)
{
    QStringList lines;
    for (auto it = chosen.cbegin(); it != chosen.cend(); ++it) {
        const QString &language = it.key();
        const QString &locale = it.value();
        // parse() lowers every language, so a key with capitals would come back under another key.
        if (language.isEmpty() || locale.isEmpty() || language.contains(QLatin1Char('\n')) ||
            locale.contains(QLatin1Char('\n')) || locale.contains(QLatin1Char('=')) ||
            language.contains(QChar(0)) || locale.contains(QChar(0)) || language != language.toLower())
            continue;
        lines.append(locale + QLatin1Char('=') + language);
    }
    // A hash has no fixed order; sorting gives the same choices the same bytes.
    lines.sort();
    const QByteArray bytes = lines.join(QLatin1Char('\n')).toUtf8();
    // Counted in UTF-8 bytes, not characters: 16383 pass, 16384 do not.
    if (quint32(bytes.size()) >= capacity)
        return std::nullopt;
    return bytes;
}

} // namespace SpeechLocales
