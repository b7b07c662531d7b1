#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

// The voices the learner chose per language, kept as one text setting:
// a "locale=language" line each ("pt_BR=portuguese"), the language in lower
// case.  The text comes from a file anyone can edit, so reading it takes any
// bytes and keeps only the lines that make sense.
namespace SpeechLocales {

inline QString valueName() { return QStringLiteral("SpeechLocales"); }
// The longest text kept; a longer choice is not stored.
constexpr quint32 capacity = 16384;

// Language (lower case) to locale.  Up to a NUL, as UTF-8; a line without
// a locale or a language is passed over; a language named twice, the last wins.
QHash<QString, QString> parse(const QByteArray &stored);
// The text that parse() reads back as `chosen`, lines sorted; a language or
// locale that would break a line ("\n", or "=" in a locale) is left out.
// Nothing when the text would not fit in `capacity`.
std::optional<QByteArray> format(const QHash<QString, QString> &chosen);

} // namespace SpeechLocales
