#pragma once

#include <QHash>
#include <QString>
#include <QtGlobal>

namespace WordMemory {

// The local day of an AskedAt text as a Julian day number, or -1 for a text
// that names no time.  The one reading of an answer's day: the summary's
// days and the statistics' both come from it.
//
// It reads every text SQLite's own date functions read as a date and time,
// with the day SQLite's julianday(text, 'localtime') gives, so that the
// file's days are the same whichever tool looks: the program's form
// ("2026-03-02T09:30:00.000Z"), datetime('now')'s ("2026-03-02 09:30:00"),
// a date alone (midnight UTC), minutes without seconds, a fraction of a
// second (to the nearest millisecond), an offset from UTC ("+02:00", up to
// 14 hours) or a 'Z', spaces or T's between date and time, a time alone (on
// 2000-01-01, as SQLite has it), a number as julianday() writes it (a Julian
// day, up to 15 digits); hours 00 to 24 and day 31 of any month, counted on
// (the 31st of April is the 1st of May).  A text ends at its first NUL, as
// SQLite reads it.
// Not read: "now" (stored, it names no moment), numbers with a sign, an
// exponent or more digits, days outside the years 1 to 9999 (as local days).
//
// Read by hand: tens of thousands of answers are read at each opening of the
// statistics, and SQLite's 'localtime' or a conversion through QDateTime
// costs more than everything else together.  The zone's offset is looked up
// once an hour of answers, through the C library's localtime_r as SQLite
// does; an hour in which the offset changes is looked up at each second.
// Outside 1970 to 2037 SQLite takes the offset of a year of that range;
// this reading takes the year's own.
class LocalDays
{
public:
    qint64 of(const QString &text);

private:
    int offsetAt(qint64 utcSecond);
    int hourStartOffset(qint64 hour);

    QHash<qint64, int> m_hourStarts; // UTC hour -> the offset at its first second
    qint64 m_lastHour = -1;
    int m_lastOffset = 0;
    bool m_lastSteady = false; // the offset holds through m_lastHour
};

} // namespace WordMemory
