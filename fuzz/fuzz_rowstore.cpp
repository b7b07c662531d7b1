// The grid's row store under any sequence of rows, replacements and resets:
// every value reads back exactly as it went in.
#include "FuzzSupport.h"

#include "db/RowStore.h"

#include <QVariant>
#include <QVector>

#include <cstring>

namespace {

QVariant consumeValue(FuzzedDataProvider &in)
{
    switch (in.ConsumeIntegralInRange(0, 5)) {
    case 0:
        return QVariant(QMetaType::fromType<QString>());
    case 1:
        return QVariant(in.ConsumeIntegral<qlonglong>());
    case 2:
        return QVariant(in.ConsumeFloatingPoint<double>());
    case 3: {
        // Sizes up to past a quarter block, where values go to the large store.
        const size_t size = in.ConsumeBool() ? in.ConsumeIntegralInRange<size_t>(0, 20000) : 0;
        return QVariant(QByteArray(qsizetype(size), char(in.ConsumeIntegral<char>())));
    }
    case 4:
        return QVariant(QString(in.ConsumeIntegralInRange<qsizetype>(0, 20000), QChar(u'é')));
    default:
        return QVariant(consumeText(in));
    }
}

// Texts go through UTF-8: a lone surrogate comes back as a replacement.
QVariant stored(const QVariant &v)
{
    if (v.typeId() == QMetaType::QString && !v.isNull())
        return QVariant(QString::fromUtf8(v.toString().toUtf8()));
    return v;
}

bool same(const QVariant &a, const QVariant &b)
{
    if (a.typeId() != b.typeId() || a.isNull() != b.isNull())
        return false;
    if (a.typeId() == QMetaType::Double)
        return std::memcmp(a.constData(), b.constData(), sizeof(double)) == 0;
    return a == b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    int columns = in.ConsumeIntegralInRange(0, 6);
    // Few blocks, so that the large store fills in as it would past 4 GiB.
    RowStore store(columns, in.ConsumeIntegralInRange<qsizetype>(1, 4));
    QVector<QVector<QVariant>> rows;
    while (in.remaining_bytes() > 0 && rows.size() < 2000) {
        switch (in.ConsumeIntegralInRange(0, 9)) {
        case 0:
            columns = in.ConsumeIntegralInRange(0, 6);
            store.reset(columns);
            rows.clear();
            break;
        case 1:
            if (!rows.isEmpty()) {
                const qsizetype at = in.ConsumeIntegralInRange<qsizetype>(0, rows.size() - 1);
                QVector<QVariant> row;
                for (int c = 0; c < columns; ++c)
                    row << stored(consumeValue(in));
                store.replace(at, row);
                rows[at] = row;
            }
            break;
        default: {
            QVector<QVariant> row;
            // Sometimes short or long: missing values are NULL, extra ones ignored.
            const int given = in.ConsumeIntegralInRange(0, columns + 1);
            for (int c = 0; c < given; ++c)
                row << consumeValue(in);
            store.append(row);
            row.resize(columns);
            for (int c = 0; c < columns; ++c)
                row[c] = row[c].isValid() ? stored(row[c]) : QVariant(QMetaType::fromType<QString>());
            rows << row;
        }
        }
    }
    FUZZ_CHECK(store.rows() == rows.size());
    for (qsizetype r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < columns; ++c)
            FUZZ_CHECK(same(store.value(r, c), rows[r][c]));
    }
    FUZZ_CHECK(!store.value(rows.size(), 0).isValid());
    return 0;
}
