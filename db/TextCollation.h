#pragma once

#include <QByteArray>
#include <QByteArrayView>

struct sqlite3;

// How the vocabulary compares text: without regard to letter case, and in
// dictionary order, so accented letters sort beside their base letters
// ("Apfel", "Äpfel", "apple", "Banana").  Two texts are equal only when they
// differ at most in case ("Ä" = "ä", but "Ä" <> "A").
namespace TextCollation {

// Negative, zero or positive, as `a` sorts before, with or after `b`.  Both
// are UTF-8.  Texts are decoded only from the last ASCII character before
// their first difference in other letters; ASCII texts are never decoded.
int compare(QByteArrayView a, QByteArrayView b);

// The same order, always decoding both texts whole: what compare()'s
// shortcuts must agree with.
int compareDecoded(QByteArrayView a, QByteArrayView b);

// Equal exactly when compare() ties (the texts differ at most in letter case
// or in how their accents are encoded); otherwise in an order of its own,
// cheaper than the dictionary's.  For looking texts up, never for showing.
int compareCaseBlind(QByteArrayView a, QByteArrayView b);

// A short key whose byte order never contradicts compare(): when the keys
// of two texts differ, the texts sort as their keys do (SQLite compares
// BLOBs byte by byte, a shorter one first).  Equal keys say nothing: the
// texts are then compared in full.  The key spells the text's base letters,
// without case or accents, in UTF-8, cut after `maxKeyBytes` bytes.
inline constexpr qsizetype maxKeyBytes = 32;
QByteArray sortKey(QByteArrayView utf8);

// The names the program's statements use for the two comparisons above.
// SQLite's own collations (NOCASE above all) keep their meaning on the
// program's connection, so an index another tool made on a text column is
// read and written in the order it was built with.
inline constexpr const char *dictionaryOrder = "DICTIONARY";
inline constexpr const char *caseBlind = "CASEBLIND";

// Registers both collations on a connection.  Returns SQLite's result code.
int install(sqlite3 *handle);

} // namespace TextCollation
