/*
 * Maps stored or chosen numbers to modes, names, grades and weight factors without keeping any
 * state; a number outside the known ones falls to a default instead of failing.
 */
#include "quiz/PracticeMode.h"

namespace PracticeMode {

int fromSetting(qint32 stored)
{
    return stored >= Type && stored < count ? int(stored) : int(Type);
}

QString name(int mode)
{
    switch (mode) {
    case Choose:
        return QStringLiteral("Choose");
    case Flip:
        return QStringLiteral("Flip");
    case Articles:
        return QStringLiteral("Articles");
    default:
        return QStringLiteral("Type");
    }
}

AnswerCheck::Grade gradeOf(int recall)
{
    switch (recall) {
    case Good:
    case Easy:
        return AnswerCheck::Grade::Correct;
    case Hard:
        return AnswerCheck::Grade::Almost;
    default:
        return AnswerCheck::Grade::Wrong;
    }
}

float factor(const Evidence &evidence, AnswerCheck::Grade grade, bool hintUsed)
{
    // Returned before hintUsed is read, so a hint does not change what a right choice counts.
    if (evidence.mode == Choose && grade == AnswerCheck::Grade::Correct)
        return 1.0f;
    return AnswerCheck::factor(grade, hintUsed);
}

} // namespace PracticeMode
