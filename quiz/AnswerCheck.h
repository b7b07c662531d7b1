#pragma once

#include <QString>

// Judging a typed answer.  Pure functions: the window only shows the verdict.
namespace AnswerCheck {

enum class Grade { Correct, WrongCase, WrongArticle, Wrong };

// The full answer: the word alone without an article, the article glued to
// the word when it ends in an apostrophe (l'homme), else joined by a blank.
QString articleWordForeign(const QString &article, const QString &wordForeign);

// The first grade that holds, judging the text as typed, letter for letter
// once both sides are in the same Unicode form (NFC).
Grade grade(const QString &answer, const QString &correct, const QString &wordForeign);

// The factor the word's weight is multiplied by.
float factor(Grade grade, bool hintUsed);

// The message number shown for a grade (21 to 24).
int messageNumber(Grade grade);

} // namespace AnswerCheck
