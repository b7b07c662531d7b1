#pragma once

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

// Makes NOCASE mean compare() on this connection.  The schema declares the
// text columns COLLATE NOCASE, so standard SQLite tools still read the file
// (with their ASCII-only NOCASE) while the program's statements, whose texts
// are fixed, compare as above.  Returns SQLite's result code.
int install(sqlite3 *handle);

} // namespace TextCollation
