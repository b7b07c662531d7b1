#pragma once

#include "app/Platform.h"

#include <QtGlobal>

// The real clock, generator and end of the program.
class SystemClock : public Clock
{
public:
    double secondsSinceMidnight() override;
};

// splitmix64: a re-seed is mixed into the running state, so equal seeds in a
// row still give new numbers; each draw costs a few nanoseconds.
class MixingRandom : public RandomSource
{
public:
    explicit MixingRandom(quint64 state = 0x853c49e6748fea9bULL) : m_state(state) {}
    void reseed(float seed) override;
    double next() override;

private:
    quint64 m_state;
};

class ProcessExit : public ProgramExit
{
public:
    [[noreturn]] void endNow() override;
};
