#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// Judging a typed answer.  Pure functions: the window only shows the verdict.
namespace AnswerCheck {

// The value of each grade is the number the Answers table keeps for it.
// Almost came later than the others; by severity it stands between a wrong
// article and a wrong answer.
enum class Grade { Correct = 0, WrongCase = 1, WrongArticle = 2, Wrong = 3, Almost = 4 };
constexpr int gradeCount = 5;

// The full answer: the word alone without an article, the article glued to
// the word when it ends in an apostrophe (l'homme, or the typographic l’),
// else joined by a blank.
QString articleWordForeign(const QString &article, const QString &wordForeign);

// What one answer may cost, whatever a stored word holds (an imported file
// can hold anything): the verdict comes between Enter and the next word.
//
// A text longer than this many code units is compared as it stands, never
// brought into NFC (composing is quadratic in a run of combining marks) nor
// split into letters: such a text is right only as stored, and never Almost.
constexpr qsizetype maxNormalisedLength = 4096;
// The forms a stored word gives (each accepted article with each
// alternative, all its optional parts left in or out), the first first:
// beyond this many, or past maxFormsLength code units in all (many
// articles before a long word), the rest of the word is not offered.
constexpr int maxForms = 1024;
constexpr qsizetype maxFormsLength = 1 << 22;
// Of one answer and all its forms together, at most this many code units
// are read letter for letter (NFC, letters, near misses); the forms past it
// are compared as they stand, with the answer as typed.
constexpr qsizetype maxJudgedLength = 1 << 16;
// Letters aligned for one answer, over all its forms: both lengths (plus
// one) multiplied, added up.  Forms past it are never near misses.
constexpr qint64 maxAlignedCells = 1 << 20;

// The first grade that holds, judging the text as typed, letter for letter
// once both sides are in the same Unicode form (NFC) and the typographic
// apostrophe (’) is read as the typewriter's (').  The classic judge: one
// stored form, no near misses.
Grade grade(const QString &answer, const QString &correct, const QString &wordForeign);

// What the judge may accept beyond the classic four grades.
struct Rules
{
    // An answer an edit or two away from a long word, or differing from it
    // only in accents (or in ss for ß), is Almost rather than Wrong.
    bool nearMisses = false;
};

// What judging one answer cost, to be held against the bounds above.
struct Work
{
    int forms = 0;        // forms judged, the stored text as it stands among them
    qsizetype compared = 0; // code units of the forms judged, the stored text's among them
    qsizetype judged = 0; // code units read letter for letter, the answer's and its forms'

    qint64 cells = 0;     // letters aligned
};

struct Verdict
{
    Grade grade = Grade::Wrong;
    // The accepted form (article and word, as it would be typed) the answer
    // came closest to: what its differences are shown against.
    QString closest;
    Work work;
};

// A stored word may hold alternatives ("Bank; Sitzbank") and optional parts
// ("(sich) erinnern"), a stored article several articles ("der/das").
// Every form the learner may type for the word alone, first alternative first.
//
// Alternatives are separated by a semicolon and a blank; each is trimmed and
// empty ones are dropped.  A semicolon without a blank after it ("a;b") is
// a letter of the word, as it always was.  Text in parentheses may be left
// out: each such part doubles the forms (all parts kept comes first: that
// is the form "in full"), and a blank left doubled or at an end by leaving
// one out goes with it.  Parentheses that do not pair up, or nest, are
// letters of the word; so is a stored word made of nothing but separators.
// A stored word with neither "; " nor "(" gives itself alone, untouched.
// At most 6 optional parts in one alternative, and in one no longer than
// maxNormalisedLength: past either its parentheses are letters.  At most
// maxForms forms in all.
QStringList alternatives(const QString &storedWord);
// What a hint reveals letters of: the first alternative, in full, found
// without reading the others.  Of one longer than maxNormalisedLength, as
// much as a hint of its first letters can show: its first
// maxNormalisedLength code units, cut before a letter.
QString firstAlternative(const QString &storedWord);
// The articles a stored article accepts: "der/das" gives "der" and "das".
// An article without "/" gives itself; one with an empty part ("/", "der/")
// is taken as it stands.  At most maxForms of them.
QStringList articles(const QString &storedArticle);

// Whether text typed before a word stored without an article counts as a
// wrong article (a foreign word, as the classic judge has it) or makes the
// answer wrong (an English word, which has no article to get wrong).
enum class Side { English, Foreign };

// The verdict on an answer to a foreign word with its (possibly empty)
// article, or to an English word (an empty article: no wrong article).
//
// Every accepted form (each article with each alternative) is graded the
// classic way and the best grade wins, so for a word with one form and no
// near misses the grade is exactly grade()'s.  With near misses, an answer
// graded Wrong against a form is Almost when, letter case aside, it is one
// edit (a letter added, missing or changed, or two neighbours swapped) from
// the whole form, article and all, and the form's word has at least 5
// letters, or two edits and 10 letters; or when it differs from the form in
// accents, letter case and ss written for ß only.  So "die brucke" and "die
// Strasse" are Almost for "die Brücke" and "die Straße", "das Brücke" stays
// a wrong article, and "Brucke" with the article left out is two mistakes:
// wrong.  Letters are grapheme clusters in NFC.
//
// On the English side the letter case of the answer's first letter is no
// mistake ("Coffee" for "coffee"): a sentence, and a phone, starts with a
// capital.  The work is bounded as the constants above say.
Verdict judge(const QString &answer, const QString &article, const QString &storedWord, const Rules &rules,
              Side side);
// The same, the side told by the article: none stored is the English side.
Verdict judge(const QString &answer, const QString &article, const QString &storedWord, const Rules &rules);

// How bad a grade is, 0 for Correct: Almost ranks between a wrong article
// and a wrong answer, whatever number the Answers table keeps for it.
int severity(Grade grade);

// The letters of a text as a reader sees them: its grapheme clusters, in NFC
// (a text longer than maxNormalisedLength: as it stands).
QStringList letters(const QString &text);
// The least number of edits (a letter added, missing or changed, two
// neighbours swapped) that turn one text into the other, counted in letters
// (optimal string alignment).  Texts too long to align against each other
// (their lengths multiplied past a million) count as all different.
int editDistance(const QString &a, const QString &b);

// The letters (grapheme clusters, NFC) of `typed` against `expected`, aligned
// with the fewest edits.  Neighbouring pieces of one kind are merged, so the
// pieces alternate between Same and runs of differences; one letter written
// as several, or several as one, is one Changed piece ("ss" typed, "ß"
// expected), and so are two swapped neighbours ("ab" typed, "ba" expected).  The typed parts
// joined give `typed` in NFC, the expected parts `expected` in NFC.  The
// two apostrophes count as the same letter.  When either text is longer
// than maxNormalisedLength, both are compared as they stand (neither in
// NFC), and texts too long to align against each other by what they share
// at the start and the end, and the rest.
struct Piece
{
    enum Kind { Same, Added, Missing, Changed };
    Kind kind = Same;
    QString typed;    // empty for Missing
    QString expected; // empty for Added
};
QVector<Piece> differences(const QString &typed, const QString &expected);
// The same as words, for a screen reader: "you typed Hunt; letter 4 is d, not t".
// Letters are counted in `expected`; a blank is "a space".  When the answer
// has little in common with it (more than 3 differences, or more letters
// differing than agreeing), only both texts: "you typed Katze; it is Hund".
QString spokenDifferences(const QString &typed, const QString &expected);

// The factor the word's weight is multiplied by.
float factor(Grade grade, bool hintUsed);

// The message number shown for a grade (21 to 24, 37 for Almost).
int messageNumber(Grade grade);

} // namespace AnswerCheck
