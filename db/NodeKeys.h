#pragma once

#include <QChar>
#include <QString>

// A language or category named in one text, as the category tree keys its
// nodes and tells the word list which category to show: "Root", "S" +
// language ID, "T" + category ID.  The ID is written the way the program always wrote numbers: a blank in
// the sign's place, so "S 3", "T 12", and "T-4" for a negative ID.
namespace NodeKeys {

inline const QString root() { return QStringLiteral("Root"); }

QString make(QChar kind, qint64 id);

// 'R', 'S', 'T'; a null QChar for an empty key.
QChar kind(const QString &key);

// The rest of the key after its kind, blank included: what the statements
// that take the ID as text are given.
QString idText(const QString &key);

// The rest of the key read as a number, leading blanks skipped; 0 when it
// holds no number (the root).  SQLite's IDs are 64-bit: so is the key.
qint64 id(const QString &key);

} // namespace NodeKeys
