#pragma once

#include "quiz/AnswerCheck.h"

#include <QtGlobal>
#include <array>
#include <span>

// FSRS-6, the free spaced-repetition scheduler: how well a word is
// remembered (stability, difficulty) after each answer, and when it should
// be asked again so that it is still recalled with the desired retention.
// Pure and day-based: a day is the learner's local day as a Julian day number.
namespace Fsrs {

enum class Rating { Again = 1, Hard = 2, Good = 3, Easy = 4 };

struct Parameters
{
    std::array<double, 21> w; // FSRS-6's published default weights
    double desiredRetention = 0.9;
    int maximumInterval = 36500; // days
    static Parameters defaults();
};

struct State
{
    double stability = 0;  // days until recall falls to 90 %
    double difficulty = 0; // 1 to 10
    qint64 lastDay = 0;    // day of the last answer
    qint64 dueDay = 0;     // day the word should next be asked
    int reviews = 0;       // answers counted, 0 for a new word
    int lapses = 0;        // Again after the first answer
    bool isNew() const { return reviews == 0; }
};

// The state after one answer on `day`.  The first answer of a word sets its
// initial state; a later answer on the same day as the one before it is a
// same-day review (an answer dated before the one before it, after the clock
// was set back, counts as one too).  After a passed review the interval is
// at least a day longer than a Hard answer's would have been, and an Easy
// one's a day longer than a Good one's, as the reference scheduler keeps the
// four choices apart; never longer than the maximum interval.
State review(const State &state, qint64 day, Rating rating, const Parameters &parameters);

// One recorded answer: its local day and its rating.
struct Answer
{
    qint64 day = 0;
    Rating rating = Rating::Again;
};

// The state after a word's answers, in the order they were given; a new
// word's state when there are none.
State replay(std::span<const Answer> answers, const Parameters &parameters);

// Whole days, rounded to the nearest, until recall falls to the desired
// retention (at least 1, at most the maximum interval).  At 90 % that is the
// stability itself.
int nextInterval(double stability, const Parameters &parameters);

// The probability of recall `elapsedDays` after the last answer.
double retrievability(double elapsedDays, double stability, const Parameters &parameters);

// A verdict of the test as a rating: correct without hint Good; correct
// after a hint, Almost, wrong case or wrong article Hard; wrong Again.
Rating rating(AnswerCheck::Grade grade, bool hintUsed);

} // namespace Fsrs
