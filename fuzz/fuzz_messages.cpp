// The message texts: ReplaceParameter over any text, value and number, and
// ResStrings with any number and any parameters of any kind.
#include "FuzzSupport.h"

#include "app/Messages.h"

#include <QByteArray>
#include <QDateTime>
#include <QVariant>
#include <QVariantList>
#include <limits>

namespace {

// The placeholder rule written out by positions, 1-based as the rule is
// stated: the first P - 1 characters, the value, then the rest after the
// placeholder when there is any.
QString expectedReplacement(const QString &text, const QString &value, qint16 number)
{
    const QString placeholder = QLatin1Char('%') + QString::number(number);
    const qsizetype length = placeholder.size();
    qsizetype position = 0;
    for (qsizetype i = 0; i + length <= text.size() && position == 0; ++i) {
        if (QStringView(text).mid(i, length) == placeholder)
            position = i + 1;
    }
    if (position == 0)
        return text;
    QString result = text.left(position - 1) + value;
    if (position + length - 1 < text.size())
        result += text.mid(position + length - 1);
    return result;
}

QVariant consumeParameter(FuzzedDataProvider &in)
{
    switch (in.ConsumeIntegralInRange(0, 9)) {
    case 0:
        return QVariant(); // a database Null
    case 1:
        return QVariant(in.ConsumeIntegral<qint32>());
    case 2:
        return QVariant(qlonglong(in.ConsumeIntegral<qint64>()));
    case 3:
        return QVariant(in.ConsumeFloatingPoint<double>());
    case 4:
        return QVariant(in.ConsumeBool());
    case 5: {
        const std::string bytes = in.ConsumeRandomLengthString(32);
        return QVariant(QByteArray(bytes.data(), qsizetype(bytes.size())));
    }
    case 6:
        return QVariant(QVariantList{consumeText(in)});
    case 7:
        return QVariant(QDateTime::fromMSecsSinceEpoch(in.ConsumeIntegral<qint64>(), Qt::UTC));
    case 8:
        return QVariant(QString()); // a null text, not a Null value
    default:
        return QVariant(consumeText(in));
    }
}

void replaceParameter(FuzzedDataProvider &in)
{
    // Texts full of '%' and digits find placeholders far more often.
    QString text = consumeText(in);
    const QString value = consumeText(in);
    const qint16 number = in.ConsumeBool() ? qint16(in.ConsumeIntegralInRange(1, 12)) : in.ConsumeIntegral<qint16>();
    if (in.ConsumeBool())
        text.insert(in.ConsumeIntegralInRange<qsizetype>(0, text.size()),
                    QLatin1Char('%') + QString::number(number));
    const QString result = basPrograms::ReplaceParameter(text, value, number);
    FUZZ_CHECK(result == expectedReplacement(text, value, number));
}

void resStrings(FuzzedDataProvider &in)
{
    qint32 number = 0;
    switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0:
        number = in.ConsumeIntegralInRange(-2, 40);
        break;
    case 1:
        number = in.ConsumeIntegral<qint32>();
        break;
    default:
        number = in.ConsumeBool() ? std::numeric_limits<qint16>::max() + in.ConsumeIntegralInRange(-1, 1)
                                  : std::numeric_limits<qint16>::min() + in.ConsumeIntegralInRange(-1, 1);
    }
    QVariantList parameters;
    const int count = in.ConsumeIntegralInRange(0, 12);
    bool hasNull = false;
    for (int i = 0; i < count; ++i) {
        parameters << consumeParameter(in);
        hasNull = hasNull || parameters.constLast().isNull();
    }

    CountingDialogs dialogs;
    const QString result = basPrograms::ResStrings(dialogs, number, parameters);
    const QString stored = basPrograms::messageText(number);

    // A failure shows exactly one informing box and gives "(Error)"; a text
    // that exists with parameters that all convert never fails.
    if (dialogs.boxes > 0) {
        FUZZ_CHECK(dialogs.boxes == 1);
        FUZZ_CHECK(result == QLatin1String("(Error)"));
        FUZZ_CHECK(dialogs.lastTitle == QLatin1String("basPrograms: ResStrings"));
        FUZZ_CHECK(dialogs.lastStyle == (MsgBox::OKOnly | MsgBox::Critical));
        FUZZ_CHECK(stored.isNull() || hasNull || number > std::numeric_limits<qint16>::max() ||
                   number < std::numeric_limits<qint16>::min() || !parameters.isEmpty());
    } else {
        FUZZ_CHECK(!stored.isNull());
        FUZZ_CHECK(!hasNull);
        // Without parameters, or with a text without placeholders, the text
        // comes back as stored.
        if (parameters.isEmpty() || !stored.contains(QLatin1Char('%')))
            FUZZ_CHECK(result == stored);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    if (in.ConsumeBool())
        replaceParameter(in);
    else
        resStrings(in);
    return 0;
}
