#pragma once

#include <QDateTime>
#include <QtGlobal>

class Dialogs;
class Speech;

// Time of day, for re-seeding the generator before each draw.
class Clock
{
public:
    virtual ~Clock() = default;
    // Seconds since midnight, with the fraction the clock offers.
    virtual double secondsSinceMidnight() = 0;
    // The moment, in UTC: when an answer was given.
    virtual QDateTime currentUtc() { return QDateTime::currentDateTimeUtc(); }
};

// A generator that can be re-seeded at any time.  Re-seeding mixes the seed
// into the running state, so the same seed twice in a row still moves on.
class RandomSource
{
public:
    virtual ~RandomSource() = default;
    virtual void reseed(float seed) = 0;
    // Uniform in [0, 1).
    virtual double next() = 0;
};

// Ends the program at once; never returns in the real program.
class ProgramExit
{
public:
    virtual ~ProgramExit() = default;
    [[noreturn]] virtual void endNow() = 0;
};

// What the program takes from its surroundings; the real program passes the
// desktop's, tests pass fakes.
struct Platform
{
    Dialogs *dialogs = nullptr;
    Clock *clock = nullptr;
    RandomSource *random = nullptr;
    ProgramExit *exit = nullptr;
    // May be null: nothing is said.
    Speech *speech = nullptr;
};
