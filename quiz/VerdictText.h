#pragma once

#include "app/Dialogs.h"
#include "quiz/AnswerCheck.h"

#include <QString>

// What the learner is told of a verdict, worked out from the verdict alone:
// which message of the table (and the solution it names), and after an
// answer that was not correct the answer as typed over the solution it came
// closest to, the differing letters marked, with the same in words for a
// screen reader.  Whoever shows it looks the message up and decides how.
namespace VerdictText {

struct Shown
{
    AnswerCheck::Grade grade = AnswerCheck::Grade::Correct;
    // The message's number in the table; it names `solution` unless the
    // answer was correct.
    int message = 0;
    QString solution;
    // Empty for a correct answer.
    Dialogs::Details details;
    // The mode the answer was given in (PracticeMode::Value); for a wrong
    // choice, what the option chosen means ("die Bank: bench").
    int mode = 0;
    QString chosen;
    bool correct() const { return grade == AnswerCheck::Grade::Correct; }
};

// `closest` is the accepted form the answer came closest to; empty: the
// full solution.
Shown of(AnswerCheck::Grade grade, const QString &solution, const QString &typed, const QString &closest);

// The marked differences alone.  Letters typed too many are struck through,
// letters wrong in the answer underlined; in the solution, the letters
// missing or wrong are underlined.  Never a colour alone, so that they read
// in any colours, in print and to a learner who cannot tell red from green.
Dialogs::Details differences(const QString &typed, const QString &closest);

} // namespace VerdictText
