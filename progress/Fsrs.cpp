#include "progress/Fsrs.h"

#include <algorithm>
#include <cmath>

namespace Fsrs {

namespace {

// Stability never falls below a minute and a half nor grows past a hundred
// years, whatever the weights make of a long history.
constexpr double minimumStability = 0.001;
constexpr double maximumStability = 36500;

// A rating cast from a stored number may be anything; the weights are
// indexed by it.
int grade(Rating rating)
{
    return std::clamp(int(rating), int(Rating::Again), int(Rating::Easy));
}

double clampStability(double stability)
{
    return std::clamp(stability, minimumStability, maximumStability);
}

// The forgetting curve is a power law, R(t) = (1 + factor * t / S)^-decay,
// with the factor chosen so that R(S) = 0.9 for any decay.
double decay(const Parameters &p)
{
    return p.w[20];
}

double curveFactor(double retention, const Parameters &p)
{
    return std::pow(retention, -1.0 / decay(p)) - 1.0;
}

double initialStability(int g, const Parameters &p)
{
    return std::max(p.w[g - 1], 0.1);
}

// Unclamped: the mean reversion pulls towards the initial difficulty of an
// Easy answer as the weights give it, below 1 with the defaults.
double initialDifficulty(int g, const Parameters &p)
{
    return p.w[4] - std::exp((g - 1) * p.w[5]) + 1.0;
}

// Again and Hard raise the difficulty, Easy lowers it, by less the closer it
// already is to 10, then a little of the way back to an Easy start.
double nextDifficulty(double difficulty, int g, const Parameters &p)
{
    const double change = -p.w[6] * (g - 3);
    const double damped = difficulty + change * (10.0 - difficulty) / 9.0;
    const double reverted = p.w[7] * initialDifficulty(int(Rating::Easy), p) + (1.0 - p.w[7]) * damped;
    return std::clamp(reverted, 1.0, 10.0);
}

// A passed review after at least a day: the less likely the recall was, the
// more it strengthens the memory; easy words and short stabilities gain most.
double recallStability(double difficulty, double stability, double recall, int g, const Parameters &p)
{
    const double hardPenalty = g == int(Rating::Hard) ? p.w[15] : 1.0;
    const double easyBonus = g == int(Rating::Easy) ? p.w[16] : 1.0;
    const double gain = std::exp(p.w[8]) * (11.0 - difficulty) * std::pow(stability, -p.w[9])
                        * (std::exp(p.w[10] * (1.0 - recall)) - 1.0) * hardPenalty * easyBonus;
    return clampStability(stability * (1.0 + gain));
}

// A lapse after at least a day.  FSRS-6 caps it so that a Good the same day
// after it, which multiplies by about e^(w17 * w18), does not leave the word
// stronger than it was before it was forgotten.
double forgetStability(double difficulty, double stability, double recall, const Parameters &p)
{
    const double forgotten = p.w[11] * std::pow(difficulty, -p.w[12])
                             * (std::pow(stability + 1.0, p.w[13]) - 1.0) * std::exp(p.w[14] * (1.0 - recall));
    const double sameDayFloor = stability / std::exp(p.w[17] * p.w[18]);
    return clampStability(std::min(forgotten, sameDayFloor));
}

// An answer on the same day as the one before it: the grade alone scales the
// stability, less so the larger it is already; a passed answer never lowers it.
double shortTermStability(double stability, int g, const Parameters &p)
{
    double growth = std::exp(p.w[17] * (g - 3 + p.w[18])) * std::pow(stability, -p.w[19]);
    if (g >= int(Rating::Hard))
        growth = std::max(growth, 1.0);
    return clampStability(stability * growth);
}

double stabilityAfter(const State &state, qint64 elapsedDays, int g, const Parameters &p)
{
    if (elapsedDays == 0)
        return shortTermStability(state.stability, g, p);
    const double recall = retrievability(double(elapsedDays), state.stability, p);
    if (g == int(Rating::Again))
        return forgetStability(state.difficulty, state.stability, recall, p);
    return recallStability(state.difficulty, state.stability, recall, g, p);
}

// A state read back from elsewhere may hold anything; one the formulas cannot
// continue from starts the word again.
bool usable(const State &state)
{
    return !state.isNew() && std::isfinite(state.stability) && state.stability > 0
           && std::isfinite(state.difficulty);
}

} // namespace

Parameters Parameters::defaults()
{
    Parameters p;
    p.w = {
        0.212,  1.2931, 2.3065, 8.2956,         // initial stability: Again, Hard, Good, Easy
        6.4133, 0.8334,                         // initial difficulty
        3.0194, 0.001,                          // difficulty change, mean reversion
        1.8722, 0.1666, 0.796,                  // recall stability
        1.4835, 0.0614, 0.2629, 1.6483,         // forget stability
        0.6014, 1.8729,                         // Hard penalty, Easy bonus
        0.5425, 0.0912, 0.0658,                 // same-day stability
        0.1542,                                 // decay of the forgetting curve
    };
    return p;
}

State review(const State &state, qint64 day, Rating rating, const Parameters &parameters)
{
    const int g = grade(rating);
    State next = state;
    int interval = 0;
    if (!usable(state)) {
        next.stability = initialStability(g, parameters);
        next.difficulty = std::clamp(initialDifficulty(g, parameters), 1.0, 10.0);
        interval = nextInterval(next.stability, parameters);
    } else {
        State old = state;
        old.difficulty = std::clamp(state.difficulty, 1.0, 10.0);
        const qint64 elapsed = std::max<qint64>(0, day - state.lastDay);
        next.stability = stabilityAfter(old, elapsed, g, parameters);
        next.difficulty = nextDifficulty(old.difficulty, g, parameters);
        if (g == int(Rating::Again)) {
            ++next.lapses;
            interval = nextInterval(next.stability, parameters);
        } else {
            // The intervals the other passing grades would have given, so that
            // Hard < Good < Easy by at least a day even where rounding makes
            // their stabilities' intervals meet.
            auto intervalFor = [&](Rating other) {
                return int(other) == g ? nextInterval(next.stability, parameters)
                                       : nextInterval(stabilityAfter(old, elapsed, int(other), parameters), parameters);
            };
            const int good = intervalFor(Rating::Good);
            const int hard = std::min(intervalFor(Rating::Hard), good);
            const int goodApart = std::max(good, hard + 1);
            if (g == int(Rating::Hard))
                interval = hard;
            else if (g == int(Rating::Good))
                interval = goodApart;
            else
                interval = std::max(intervalFor(Rating::Easy), goodApart + 1);
            interval = std::min(interval, std::max(1, parameters.maximumInterval));
        }
    }
    next.reviews = state.reviews + 1;
    // An answer dated before the last one (the clock set back) counts on the
    // last one's day: the word's days never run backwards.
    next.lastDay = usable(state) ? std::max(day, state.lastDay) : day;
    next.dueDay = next.lastDay + interval;
    return next;
}

State replay(std::span<const Answer> answers, const Parameters &parameters)
{
    State state;
    for (const Answer &answer : answers)
        state = review(state, answer.day, answer.rating, parameters);
    return state;
}

int nextInterval(double stability, const Parameters &parameters)
{
    // The retention's point on the curve over the 90 % point: exactly 1 at
    // 90 %, so that the interval is then the stability itself.
    const double modifier = curveFactor(parameters.desiredRetention, parameters) / curveFactor(0.9, parameters);
    const double days = std::round(stability * modifier);
    const int maximum = std::max(1, parameters.maximumInterval);
    if (!(days >= 1))
        return 1;
    if (days >= maximum)
        return maximum;
    return int(days);
}

double retrievability(double elapsedDays, double stability, const Parameters &parameters)
{
    if (!(stability > 0))
        return 0.0;
    const double t = std::max(0.0, elapsedDays);
    return std::pow(1.0 + curveFactor(0.9, parameters) * t / stability, -decay(parameters));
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
