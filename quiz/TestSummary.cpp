#include "quiz/TestSummary.h"

TestSummary TestSummary::of(const TestVerdicts &verdicts, qint64 seconds)
{
    TestSummary s;
    s.seconds = seconds;
    for (const TestVerdicts::Given &given : verdicts.all()) {
        ++s.asked;
        switch (given.grade) {
        case AnswerCheck::Grade::Correct:
            ++s.right;
            continue;
        case AnswerCheck::Grade::Wrong:
            ++s.wrong;
            break;
        default:
            ++s.almost;
            break;
        }
        if (!s.again.contains(given.word))
            s.again.append(given.word);
    }
    return s;
}

QString TestSummary::text() const
{
    const qint64 minutes = seconds / 60;
    const QString time = minutes > 0 ? QStringLiteral("%1 min %2 s").arg(minutes).arg(seconds % 60)
                                     : QStringLiteral("%1 s").arg(seconds);
    return QStringLiteral("%1 asked: %2 right, %3 almost, %4 wrong, in %5").arg(asked).arg(right).arg(almost).arg(wrong).arg(time);
}
