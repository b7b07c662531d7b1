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
// the word when it ends in an apostrophe (l'homme), else joined by a blank.
QString articleWordForeign(const QString &article, const QString &wordForeign);

// The first grade that holds, judging the text as typed, letter for letter
// once both sides are in the same Unicode form (NFC).  The classic judge:
// one stored form, no near misses.
Grade grade(const QString &answer, const QString &correct, const QString &wordForeign);

// What the judge may accept beyond the classic four grades.
struct Rules
{
    // An answer an edit or two away from a long word, or differing from it
    // only in accents, is Almost rather than Wrong.
    bool nearMisses = false;
};

struct Verdict
{
    Grade grade = Grade::Wrong;
    // The accepted form (article and word, as it would be typed) the answer
    // came closest to: what its differences are shown against.
    QString closest;
};

// A stored word may hold alternatives ("Bank; Sitzbank") and optional parts
// ("(sich) erinnern"), a stored article several articles ("der/das").
// Every form the learner may type for the word alone, first alternative first.
QStringList alternatives(const QString &storedWord);
// What a hint reveals letters of: the first alternative, in full.
QString firstAlternative(const QString &storedWord);

// The verdict on an answer to a foreign word with its (possibly empty)
// article, or to an English word (an empty article: no wrong article).
Verdict judge(const QString &answer, const QString &article, const QString &storedWord, const Rules &rules);

// The letters (grapheme clusters, NFC) of `typed` against `expected`, aligned.
struct Piece
{
    enum Kind { Same, Added, Missing, Changed };
    Kind kind = Same;
    QString typed;    // empty for Missing
    QString expected; // empty for Added
};
QVector<Piece> differences(const QString &typed, const QString &expected);
// The same as words, for a screen reader: "you typed Hunt; letter 4 is d, not t".
QString spokenDifferences(const QString &typed, const QString &expected);

// The factor the word's weight is multiplied by.
float factor(Grade grade, bool hintUsed);

// The message number shown for a grade (21 to 24, 37 for Almost).
int messageNumber(Grade grade);

} // namespace AnswerCheck
