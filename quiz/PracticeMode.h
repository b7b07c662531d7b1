#pragma once

#include "quiz/AnswerCheck.h"

#include <QString>
#include <QtGlobal>

// The ways a test asks a word.  Type is the classic test: the answer typed
// and judged.  Choose offers the answer among a few others, Flip shows it on
// request and lets the learner say how well they recalled it, Articles asks
// only the article of a noun.  The numbers are what the Answers table keeps
// in its Mode column (none there: Type).
namespace PracticeMode {

enum Value : int { Type = 0, Choose = 1, Flip = 2, Articles = 3 };
constexpr int count = 4;

// The setting as stored, anything unknown read as Type.
int fromSetting(qint32 stored);
// The name the mode choice shows.
QString name(int mode);

// How well a flipped word was recalled, as the learner rates it; the
// numbers are the scheduler's ratings and what the Rating column keeps.
enum Recall : int { NoRecall = 0, Again = 1, Hard = 2, Good = 3, Easy = 4 };

// What an answer was, beyond its grade: the mode it was given in and, for
// Flip, the rating the learner chose.
struct Evidence
{
    int mode = Type;
    int recall = NoRecall;
};

// The grade a Flip rating is recorded with, so that whatever reads only
// the Grade column (an older build, another tool) reads it sensibly:
// Again wrong, Hard almost, Good and Easy correct.
AnswerCheck::Grade gradeOf(int recall);

// The factor the word's weight in the review stack is multiplied by.  A
// right choice is weaker evidence than a typed answer: it leaves the
// weight as it was; Flip's ratings follow the typed grades they stand for.
float factor(const Evidence &evidence, AnswerCheck::Grade grade, bool hintUsed);

} // namespace PracticeMode
