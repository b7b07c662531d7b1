#include "app/SystemPlatform.h"

#include <QDateTime>
#include <QTime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {
// The time only seeds the draws of a test start, a million of them for
// 100,000 words.  The kernel's coarse clock is read without leaving the
// process and ticks every few milliseconds: about as fine as the float
// seed keeps the seconds since midnight for most of the day, at a tenth of
// the precise clock's cost.
qint64 nowMs()
{
#ifdef CLOCK_REALTIME_COARSE
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0)
        return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
#endif
    return QDateTime::currentMSecsSinceEpoch();
}
} // namespace

double SystemClock::secondsSinceMidnight()
{
    // The conversion to local time costs microseconds, and a test start asks
    // for the time before each of its million draws: local midnight is worked
    // out at most once a second, the time since it comes from the system clock.
    static qint64 midnight = 0, validFrom = 0, validUntil = 0;
    const qint64 now = nowMs();
    if (now < validFrom || now >= validUntil) {
        midnight = now - QDateTime::fromMSecsSinceEpoch(now).time().msecsSinceStartOfDay();
        validFrom = now;
        validUntil = qMin(now + 1000, midnight + 86400000);
    }
    return (now - midnight) / 1000.0;
}

namespace {
quint64 mix(quint64 z)
{
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
} // namespace

void MixingRandom::reseed(float seed)
{
    quint32 bits = 0;
    std::memcpy(&bits, &seed, sizeof bits);
    m_state = mix(m_state ^ (quint64(bits) * 0x9e3779b97f4a7c15ULL));
}

double MixingRandom::next()
{
    m_state += 0x9e3779b97f4a7c15ULL;
    return double(mix(m_state) >> 11) * (1.0 / 9007199254740992.0);
}

void ProcessExit::endNow()
{
    // At once, as the program always ended: no window handler runs.  SQLite's
    // journal keeps the database whole whatever was in flight.  Only the
    // program's own streams are flushed: flushing them all would lock each
    // stream in the process, and the speech library's reader thread keeps
    // the stream of its connection locked while it waits for the service to
    // write, which a service that has nothing to say never does.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(0);
}
