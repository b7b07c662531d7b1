#pragma once

#include <QHash>
#include <array>
#include <QString>
#include <QStringList>

class Database;

// The letters a learner needs and an English keyboard lacks, found from the
// words themselves: every character outside printable ASCII in the foreign
// words and their articles, so a German list offers ä ö ü ß and a Spanish one
// ñ ¿ ¡ without anyone configuring a language.
namespace SpecialCharacters {

inline constexpr int defaultLimit = 16;

// Counts the characters of many texts; add() is cheap for plain ASCII text,
// so a test of 100,000 English-alphabet words costs next to nothing.
class Counter
{
public:
    void add(const QString &text);
    // Lower-case letters (one character each, a pair of UTF-16 units beyond
    // the basic plane), most frequent first; equal counts in code point
    // order, so the row does not change with the order of the words.  Upper
    // and lower case count as one letter.  At most `limit`.
    QStringList result(int limit = defaultLimit) const;

private:
    void count(char32_t c);
    // Latin, Greek and Cyrillic letters are counted in place; the rest of
    // Unicode, rarer in word lists, in the hash.
    std::array<qint64, 0x800> m_near{};
    QHash<char32_t, qint64> m_far;
};

QStringList find(const QStringList &texts, int limit = defaultLimit);

// What Shift makes of a letter: its upper case when it has a single-letter
// one (ß stays ß rather than becoming "SS").
QString shifted(const QString &character);

// The letters of the foreign words and articles of every category of the
// language that `categoryId` belongs to: a new, still empty category offers
// the letters of its language at once.  Throws Failure on a database error.
QStringList lettersOfLanguage(Database &db, qint64 categoryId, int limit = defaultLimit);

} // namespace SpecialCharacters
