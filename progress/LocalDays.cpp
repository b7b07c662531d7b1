#include "progress/LocalDays.h"

#include <charconv>
#include <ctime>
#include <limits>
#include <optional>

namespace WordMemory {

namespace {

constexpr qint64 unixEpochDay = 2440588; // the Julian day number of 1970-01-01
constexpr qint64 firstDay = 1721426;     // 0001-01-01
constexpr qint64 lastDay = 5373484;      // 9999-12-31

// A text as SQLite's date parser walks it: ASCII only, ending at the first
// NUL.
struct Cursor
{
    const QString &text;
    qsizetype end;
    qsizetype at = 0;

    char16_t peek(qsizetype ahead = 0) const { return at + ahead < end ? text.at(at + ahead).unicode() : u'\0'; }
    bool atEnd() const { return at >= end; }
    static bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
    static bool isSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
    void skipSpaces()
    {
        while (isSpace(peek()))
            ++at;
    }
    // `digits` digits making a number from `min` to `max`, or nothing read.
    std::optional<int> number(int digits, int min, int max)
    {
        int n = 0;
        for (int i = 0; i < digits; ++i) {
            if (!isDigit(peek(i)))
                return std::nullopt;
            n = n * 10 + (peek(i) - u'0');
        }
        if (n < min || n > max)
            return std::nullopt;
        at += digits;
        return n;
    }
    bool take(char16_t c)
    {
        if (peek() != c)
            return false;
        ++at;
        return true;
    }
};

// The day number of a civil date by SQLite's formula, which counts a day
// past the month's end on into the next.
qint64 dayNumber(int year, int month, int day)
{
    if (month <= 2) {
        --year;
        month += 12;
    }
    const int a = year / 100;
    const int b = 2 - a + a / 4;
    const qint64 x1 = 36525LL * (year + 4716) / 100;
    const qint64 x2 = 306001LL * (month + 1) / 10000;
    return x1 + x2 + day + b - 1524;
}

// HH:MM[:SS[.fraction]] then an optional offset or Z, then only spaces:
// the seconds since midnight in UTC (before the offset is taken off), and
// the offset in seconds.
struct Time
{
    int seconds = 0;
    int offset = 0;
};

std::optional<Time> readTime(Cursor &c)
{
    const qsizetype start = c.at;
    const auto fail = [&]() -> std::optional<Time> {
        c.at = start;
        return std::nullopt;
    };
    const std::optional<int> hour = c.number(2, 0, 24);
    if (!hour || !c.take(u':'))
        return fail();
    const std::optional<int> minute = c.number(2, 0, 59);
    if (!minute)
        return fail();
    int second = 0;
    if (c.take(u':')) {
        const std::optional<int> s = c.number(2, 0, 59);
        if (!s)
            return fail();
        second = *s;
        // The fraction counts to the nearest millisecond, as SQLite takes
        // it: .9996 is the next second.
        if (c.peek() == u'.' && Cursor::isDigit(c.peek(1))) {
            ++c.at;
            double fraction = 0, scale = 1;
            for (int digits = 0; Cursor::isDigit(c.peek()); ++digits, ++c.at) {
                if (digits < 15) { // the rest cannot move a millisecond
                    fraction = fraction * 10 + (c.peek() - u'0');
                    scale *= 10;
                }
            }
            second = int(qint64((second + fraction / scale) * 1000 + 0.5) / 1000);
        }
    }
    Time time{*hour * 3600 + *minute * 60 + second, 0};
    c.skipSpaces();
    const char16_t sign = c.peek();
    if (sign == u'+' || sign == u'-') {
        ++c.at;
        const std::optional<int> hours = c.number(2, 0, 14);
        if (!hours || !c.take(u':'))
            return fail();
        const std::optional<int> minutes = c.number(2, 0, 59);
        if (!minutes)
            return fail();
        time.offset = (sign == u'-' ? -1 : 1) * (*hours * 3600 + *minutes * 60);
    } else if (sign == u'Z' || sign == u'z') {
        ++c.at;
    }
    c.skipSpaces();
    if (!c.atEnd())
        return fail();
    return time;
}

// A Julian day as julianday() writes it, digits with an optional fraction:
// the UTC second it names, counted as SQLite does (to the millisecond).
std::optional<qint64> readJulianDay(const QString &text, qsizetype end)
{
    // Up to 15 digits, as julianday() writes them: enough for a
    // millisecond, and read to the same double by any correct reader.
    constexpr qsizetype longest = 16;
    if (end == 0 || end > longest)
        return std::nullopt;
    char bytes[longest];
    bool point = false;
    for (qsizetype i = 0; i < end; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'.' && !point && i > 0)
            point = true;
        else if (!Cursor::isDigit(c))
            return std::nullopt;
        bytes[i] = char(c);
    }
    if (!point && end == longest)
        return std::nullopt;
    double julian = 0;
    const auto [last, error] = std::from_chars(bytes, bytes + end, julian);
    if (error != std::errc() || last != bytes + end || !(julian >= 0.0 && julian < 5373484.5))
        return std::nullopt;
    const auto ms = qint64(julian * 86400000.0 + 0.5);
    return ms / 1000 - unixEpochDay * 86400 + 43200; // a Julian day starts at noon
}

} // namespace

int LocalDays::offsetAt(qint64 utcSecond)
{
    const time_t t = time_t(utcSecond);
    tm local{};
    if (!localtime_r(&t, &local))
        return std::numeric_limits<int>::min();
    return int(local.tm_gmtoff);
}

int LocalDays::hourStartOffset(qint64 hour)
{
    auto found = m_hourStarts.constFind(hour);
    if (found == m_hourStarts.constEnd())
        found = m_hourStarts.insert(hour, offsetAt(hour * 3600));
    return *found;
}

qint64 LocalDays::of(const QString &text)
{
    qsizetype end = text.indexOf(QChar(u'\0'));
    if (end < 0)
        end = text.size();
    Cursor c{text, end};

    std::optional<qint64> utc; // seconds since 1970 UTC
    if (Cursor::isDigit(c.peek())) {
        const std::optional<int> year = c.number(4, 1, 9999);
        std::optional<int> month, day;
        if (year && c.take(u'-') && (month = c.number(2, 1, 12)) && c.take(u'-') && (day = c.number(2, 1, 31))) {
            while (Cursor::isSpace(c.peek()) || c.peek() == u'T')
                ++c.at;
            const qint64 date = (dayNumber(*year, *month, *day) - unixEpochDay) * 86400;
            if (c.atEnd())
                utc = date;
            else if (const std::optional<Time> time = readTime(c))
                utc = date + time->seconds - time->offset;
            else
                return -1;
        } else {
            c.at = 0;
            if (const std::optional<Time> time = readTime(c))
                utc = (dayNumber(2000, 1, 1) - unixEpochDay) * 86400 + time->seconds - time->offset;
            else
                utc = readJulianDay(text, end);
        }
    }
    if (!utc)
        return -1;

    const qint64 hour = *utc >= 0 ? *utc / 3600 : -((-*utc + 3599) / 3600);
    if (hour != m_lastHour || m_hourStarts.isEmpty()) {
        m_lastHour = hour;
        m_lastOffset = hourStartOffset(hour);
        // One change of the offset at most in an hour: the same offset at
        // both ends holds through it.
        m_lastSteady = m_lastOffset == hourStartOffset(hour + 1);
    }
    const int offset = m_lastSteady ? m_lastOffset : offsetAt(*utc);
    if (offset == std::numeric_limits<int>::min())
        return -1;
    const qint64 local = *utc + offset;
    const qint64 day = (local >= 0 ? local / 86400 : -((-local + 86399) / 86400)) + unixEpochDay;
    return day >= firstDay && day <= lastDay ? day : -1;
}

} // namespace WordMemory
