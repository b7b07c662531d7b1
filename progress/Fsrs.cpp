#include "progress/Fsrs.h"

#include <algorithm>
#include <cmath>

// Placeholder until the scheduler lands: a doubling interval.
namespace Fsrs {

Parameters Parameters::defaults()
{
    Parameters p;
    p.w = {};
    return p;
}

State review(const State &state, qint64 day, Rating rating, const Parameters &parameters)
{
    State next = state;
    next.stability = state.isNew() ? 1.0 : (rating == Rating::Again ? 1.0 : state.stability * 2.0);
    next.difficulty = 5.0;
    if (!state.isNew() && rating == Rating::Again)
        ++next.lapses;
    next.reviews = state.reviews + 1;
    next.lastDay = day;
    next.dueDay = day + nextInterval(next.stability, parameters);
    return next;
}

int nextInterval(double stability, const Parameters &parameters)
{
    return std::clamp(int(std::lround(stability)), 1, parameters.maximumInterval);
}

double retrievability(double elapsedDays, double stability, const Parameters &)
{
    return stability > 0 ? std::pow(0.9, elapsedDays / stability) : 0.0;
}

Rating rating(AnswerCheck::Grade grade, bool hintUsed)
{
    switch (grade) {
    case AnswerCheck::Grade::Correct:
        return hintUsed ? Rating::Hard : Rating::Good;
    case AnswerCheck::Grade::WrongCase:
    case AnswerCheck::Grade::WrongArticle:
    case AnswerCheck::Grade::Almost:
        return Rating::Hard;
    case AnswerCheck::Grade::Wrong:
        break;
    }
    return Rating::Again;
}

} // namespace Fsrs
