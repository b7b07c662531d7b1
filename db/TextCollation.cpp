#include "db/TextCollation.h"

#include <QString>
#include <QVarLengthArray>

#include <sqlite3.h>

#include <algorithm>

namespace {

// The three levels a text is compared on, each derived from its case-folded
// canonical decomposition (the "key"):
//   primary   - base letters only; a few letters spell out as two (ß, æ, œ)
//   secondary - the accents on each base letter, in order
//   key       - the key itself, so that only texts differing in case tie
// Comparing level after level is a total order whose ties are exactly the
// texts that differ in case alone.
struct Levels
{
    QString key;
    QVarLengthArray<char32_t, 64> primary;
    QVarLengthArray<char32_t, 64> secondary;
};

void addBase(Levels &levels, char32_t base)
{
    if (!levels.primary.isEmpty())
        levels.secondary.append(0); // ends the accents of the previous letter
    levels.primary.append(base);
}

// The case-folded canonical decomposition of a text.  Qt decomposes a text
// letter by letter in place, moving the rest of it each time: a word of a
// hundred thousand letters took seconds.  A letter that decomposes to itself
// and combines with nothing before it is a starter that no reordering of
// accents crosses, so the text is decomposed in pieces that begin at one.
QString foldedKey(QByteArrayView utf8)
{
    const QString folded = QString::fromUtf8(utf8).toCaseFolded();
    constexpr qsizetype piece = 256;
    if (folded.size() <= piece)
        return folded.normalized(QString::NormalizationForm_D);
    QString key;
    key.reserve(folded.size() + folded.size() / 4);
    qsizetype from = 0;
    for (qsizetype at = piece; at < folded.size(); ++at) {
        const QChar c = folded.at(at);
        if (c.isSurrogate() || QChar::combiningClass(c.unicode()) != 0 ||
            QChar::decompositionTag(c.unicode()) != QChar::NoDecomposition)
            continue;
        key += QStringView(folded).sliced(from, at - from).toString().normalized(QString::NormalizationForm_D);
        from = at;
        at += piece - 1;
    }
    key += QStringView(folded).sliced(from).toString().normalized(QString::NormalizationForm_D);
    return key;
}

Levels levelsOf(QByteArrayView utf8)
{
    Levels levels;
    levels.key = foldedKey(utf8);
    const QChar *p = levels.key.constData();
    const QChar *const end = p + levels.key.size();
    while (p != end) {
        char32_t c = p->unicode();
        if (p->isHighSurrogate() && p + 1 != end && p[1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(p[0], p[1]);
            ++p;
        }
        ++p;
        if (QChar::isMark(c)) {
            levels.secondary.append(c);
            continue;
        }
        switch (c) {
        case U'\u00DF': // ß
            addBase(levels, U's');
            addBase(levels, U's');
            break;
        case U'\u00E6': // æ
            addBase(levels, U'a');
            addBase(levels, U'e');
            break;
        case U'\u0153': // œ
            addBase(levels, U'o');
            addBase(levels, U'e');
            break;
        default:
            addBase(levels, c);
        }
    }
    return levels;
}

template <typename Sequence> int compareSequences(const Sequence &a, const Sequence &b)
{
    const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (ia != a.end() && ib != b.end())
        return *ia < *ib ? -1 : 1;
    if (ia == a.end() && ib == b.end())
        return 0;
    return ia == a.end() ? -1 : 1;
}

int compareFull(QByteArrayView a, QByteArrayView b)
{
    const Levels la = levelsOf(a);
    const Levels lb = levelsOf(b);
    if (int r = compareSequences(la.primary, lb.primary))
        return r;
    if (int r = compareSequences(la.secondary, lb.secondary))
        return r;
    const int r = la.key.compare(lb.key);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

inline unsigned char foldAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// The case-folded canonical decompositions, compared code unit by code unit.
int compareKeys(QByteArrayView a, QByteArrayView b)
{
    const QString ka = foldedKey(a);
    const QString kb = foldedKey(b);
    const int r = ka.compare(kb);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// Walks two UTF-8 texts while they agree: ASCII letters up to case, other
// bytes exactly.  Where ASCII letters first differ, they decide; where other
// bytes differ, `full` compares from the last ASCII character before them,
// the last place where a letter with its accents cannot straddle the cut.
template <int (*full)(QByteArrayView, QByteArrayView)> int walk(QByteArrayView a, QByteArrayView b)
{
    const auto *pa = reinterpret_cast<const unsigned char *>(a.data());
    const auto *pb = reinterpret_cast<const unsigned char *>(b.data());
    const qsizetype common = std::min(a.size(), b.size());
    qsizetype cut = 0;
    for (qsizetype i = 0; i < common; ++i) {
        const unsigned char ca = pa[i];
        const unsigned char cb = pb[i];
        if (((ca | cb) & 0x80) == 0) {
            if (ca != cb) {
                const unsigned char fa = foldAscii(ca);
                const unsigned char fb = foldAscii(cb);
                if (fa != fb)
                    return fa < fb ? -1 : 1;
            }
            cut = i;
        } else if (ca != cb) {
            return full(a.sliced(cut), b.sliced(cut));
        }
    }
    if (a.size() == b.size())
        return 0;
    // The longer text goes on: with an ASCII character it has one more base
    // letter; anything else may be an accent on the last common letter.
    const unsigned char next = a.size() > b.size() ? pa[common] : pb[common];
    if (next & 0x80)
        return full(a.sliced(cut), b.sliced(cut));
    return a.size() < b.size() ? -1 : 1;
}

int collateDictionary(void *, int lengthA, const void *a, int lengthB, const void *b)
{
    return TextCollation::compare(QByteArrayView(static_cast<const char *>(a), lengthA),
                                  QByteArrayView(static_cast<const char *>(b), lengthB));
}

int collateCaseBlind(void *, int lengthA, const void *a, int lengthB, const void *b)
{
    return TextCollation::compareCaseBlind(QByteArrayView(static_cast<const char *>(a), lengthA),
                                           QByteArrayView(static_cast<const char *>(b), lengthB));
}

} // namespace

namespace TextCollation {

int compare(QByteArrayView a, QByteArrayView b)
{
    // Where ASCII letters first differ, the full comparison would find the
    // same difference on its primary level: nothing after a letter changes
    // it, and the agreeing part before it adds the same to both texts.
    return walk<compareFull>(a, b);
}

int compareCaseBlind(QByteArrayView a, QByteArrayView b)
{
    // ASCII letters fold to themselves in the key, so the first difference
    // between folded ASCII letters is the keys' first difference too.
    return walk<compareKeys>(a, b);
}

QByteArray sortKey(QByteArrayView utf8)
{
    // UTF-8 keeps the order of code points byte by byte, and a cut keeps it
    // too: keys that differ within the cut differ where the primary levels
    // first differ, and a key shorter than the cut is the whole level.
    QByteArray key;
    key.reserve(std::min(utf8.size(), maxKeyBytes));
    qsizetype i = 0;
    for (; i < utf8.size() && key.size() < maxKeyBytes; ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c & 0x80)
            break;
        key.append(char(foldAscii(c)));
    }
    if (i == utf8.size() || key.size() == maxKeyBytes)
        return key;
    key.clear();
    for (const char32_t c : levelsOf(utf8).primary) {
        if (key.size() >= maxKeyBytes)
            break;
        if (c < 0x80) {
            key.append(char(c));
        } else if (c < 0x800) {
            key.append(char(0xC0 | (c >> 6)));
            key.append(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            key.append(char(0xE0 | (c >> 12)));
            key.append(char(0x80 | ((c >> 6) & 0x3F)));
            key.append(char(0x80 | (c & 0x3F)));
        } else {
            key.append(char(0xF0 | (c >> 18)));
            key.append(char(0x80 | ((c >> 12) & 0x3F)));
            key.append(char(0x80 | ((c >> 6) & 0x3F)));
            key.append(char(0x80 | (c & 0x3F)));
        }
    }
    key.truncate(maxKeyBytes);
    return key;
}

int compareDecoded(QByteArrayView a, QByteArrayView b)
{
    return compareFull(a, b);
}

int install(sqlite3 *handle)
{
    const int rc = sqlite3_create_collation(handle, dictionaryOrder, SQLITE_UTF8, nullptr, collateDictionary);
    if (rc != SQLITE_OK)
        return rc;
    return sqlite3_create_collation(handle, caseBlind, SQLITE_UTF8, nullptr, collateCaseBlind);
}

} // namespace TextCollation
