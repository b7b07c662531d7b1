// The local day of an answer's AskedAt text, read by hand for speed, against
// SQLite's own reading, julianday(text, 'localtime'), in zones with summer
// time, half-hour offsets and offsets changing inside a UTC hour: any text
// gives -1 or a day of the years 1 to 9999, the same day again, and on every
// text both read (within 1970 to 2037, where SQLite uses the year's own
// offsets) the same day as SQLite.  SQLite reads a few texts the program
// does not: "now", year zero and before, numbers in other notations.
#include "FuzzSupport.h"

#include "progress/LocalDays.h"

#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <ctime>

namespace {

qint64 sqliteDay(const QString &text)
{
    static QSqlDatabase db = [] {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fuzz_localdays"));
        d.setDatabaseName(QStringLiteral(":memory:"));
        FUZZ_CHECK(d.open());
        return d;
    }();
    static QSqlQuery query = [] {
        QSqlQuery q(db);
        FUZZ_CHECK(q.prepare(QStringLiteral("SELECT CAST(julianday(?, 'localtime') + 0.5 AS INTEGER)")));
        return q;
    }();
    query.bindValue(0, text);
    FUZZ_CHECK(query.exec() && query.next());
    const QVariant day = query.value(0);
    query.finish();
    return day.isNull() ? -1 : day.toLongLong();
}

// What SQLite reads and the program leaves: "now" and its kin, a year of
// zero or below, and numbers beyond the plain digits julianday() writes.
bool sqliteOnly(const QString &text)
{
    const QString head = text.left(text.indexOf(QChar(u'\0'))).toLower();
    if (head == QLatin1String("now") || head == QLatin1String("subsec") || head == QLatin1String("subsecond"))
        return true;
    if (head.startsWith(QLatin1String("0000-")) || head.startsWith(QLatin1Char('-')))
        return true;
    for (const QChar c : head)
        if (!(c.isDigit() && c.unicode() < 128) && !QStringLiteral(".eE+- \t\n\v\f\r").contains(c))
            return false;
    return true;
}

const char *const zones[] = {"UTC", "Europe/Berlin", "America/St_Johns", "Asia/Tehran", "Pacific/Kiritimati",
                             "America/Los_Angeles"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QString text = consumeText(in, 64);
    const char *zone = zones[in.ConsumeIntegralInRange<size_t>(0, std::size(zones) - 1)];
    setenv("TZ", zone, 1);
    tzset();

    WordMemory::LocalDays days;
    const qint64 day = days.of(text);
    FUZZ_CHECK(day == -1 || (day >= QDate(1, 1, 1).toJulianDay() && day <= QDate(9999, 12, 31).toJulianDay()));
    FUZZ_CHECK(days.of(text) == day); // the offset kept gives the same day

    const qint64 sqlite = sqliteDay(text);
    if (day == -1) {
        FUZZ_CHECK(sqlite == -1 || sqliteOnly(text) || sqlite < QDate(1, 1, 1).toJulianDay());
    } else if (day > QDate(1970, 1, 3).toJulianDay() && day < QDate(2037, 12, 29).toJulianDay()) {
        FUZZ_CHECK(sqlite == day);
    } else {
        FUZZ_CHECK(sqlite == -1 ? day > QDate(9999, 12, 30).toJulianDay() : qAbs(sqlite - day) <= 1);
    }
    return 0;
}
