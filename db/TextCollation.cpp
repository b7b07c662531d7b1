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

Levels levelsOf(QByteArrayView utf8)
{
    Levels levels;
    levels.key = QString::fromUtf8(utf8).toCaseFolded().normalized(QString::NormalizationForm_D);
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

int collate(void *, int lengthA, const void *a, int lengthB, const void *b)
{
    return TextCollation::compare(QByteArrayView(static_cast<const char *>(a), lengthA),
                                  QByteArrayView(static_cast<const char *>(b), lengthB));
}

} // namespace

namespace TextCollation {

int compare(QByteArrayView a, QByteArrayView b)
{
    // Walk the texts while they agree: ASCII letters up to case, other bytes
    // exactly.  Where ASCII letters first differ, they decide: the full
    // comparison would find the same difference on its primary level, as
    // nothing after a letter changes it and the agreeing part before it adds
    // the same to both texts.  Where other bytes differ, the full comparison
    // takes over from the last ASCII character before them, the last place
    // where a letter with its accents cannot straddle the cut.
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
            return compareFull(a.sliced(cut), b.sliced(cut));
        }
    }
    if (a.size() == b.size())
        return 0;
    // The longer text goes on: with an ASCII character it has one more base
    // letter; anything else may be an accent on the last common letter.
    const unsigned char next = a.size() > b.size() ? pa[common] : pb[common];
    if (next & 0x80)
        return compareFull(a.sliced(cut), b.sliced(cut));
    return a.size() < b.size() ? -1 : 1;
}

int compareDecoded(QByteArrayView a, QByteArrayView b)
{
    return compareFull(a, b);
}

int install(sqlite3 *handle)
{
    return sqlite3_create_collation(handle, "NOCASE", SQLITE_UTF8, nullptr, collate);
}

} // namespace TextCollation
