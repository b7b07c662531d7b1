// The local day of an answer's AskedAt text, read by hand for speed: any
// text gives -1 or a real day, and that day is the text's UTC date or the
// one before or after (a time zone moves a time by less than a day).
#include "FuzzSupport.h"

#include "progress/WordMemory.h"

#include <QDateTime>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QString text = consumeText(in, 64);
    WordMemory::LocalDays days;
    const qint64 day = days.of(text);
    FUZZ_CHECK(day == -1 || day > 0);
    if (day > 0) {
        FUZZ_CHECK(QDate::fromJulianDay(day).isValid());
        const QDate utc = QDate::fromString(text.left(10), Qt::ISODate);
        FUZZ_CHECK(utc.isValid());
        FUZZ_CHECK(qAbs(day - utc.toJulianDay()) <= 1);
        FUZZ_CHECK(days.of(text) == day); // the offset kept gives the same day
    }
    return 0;
}
