// The grid's row store gives back every value exactly as it was put in,
// whatever its kind or size and in whatever order the kinds arrive: an empty
// text before any other text once read outside the store's memory.
#include "db/RowStore.h"
#include "common/TestMain.h"

#include <QRandomGenerator>
#include <QTest>

#include <sqlite3.h>

#include <limits>
#include <memory>

namespace {

using Row = QVector<QVariant>;

QVariant nullValue()
{
    return QVariant(QMetaType::fromType<QString>());
}

// The same kind, the same NULL-ness and the same value: QVariant's own
// comparison takes an empty text for NULL.
bool same(const QVariant &a, const QVariant &b)
{
    if (a.typeId() != b.typeId() || a.isNull() != b.isNull())
        return false;
    if (a.typeId() == QMetaType::Double)
        return std::memcmp(a.constData(), b.constData(), sizeof(double)) == 0;
    return a == b;
}

QString describe(const QVariant &v)
{
    QString text = v.isNull() ? QStringLiteral("NULL") : v.toString().left(40);
    return QStringLiteral("%1 %2 (%3 long)").arg(QString::fromLatin1(v.typeName()), text).arg(v.toString().size());
}

// A value of every kind the grid meets, sizes around the store's limits.
QVariant randomValue(QRandomGenerator &random)
{
    const qsizetype sizes[] = {0, 1, 7, 100, 16383, 16384, 16385, 70000};
    const qsizetype size = sizes[random.bounded(int(std::size(sizes)))];
    switch (random.bounded(8)) {
    case 0:
        return nullValue();
    case 1:
        return QVariant(qlonglong(random.bounded(1000)));
    case 2: {
        const qlonglong picks[] = {-1, std::numeric_limits<qint32>::max() + qlonglong(1),
                                   std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
        return QVariant(picks[random.bounded(int(std::size(picks)))]);
    }
    case 3:
        return QVariant(random.generateDouble() * 1e6 - 5e5);
    case 4:
        return QVariant(QByteArray(size, char('a' + random.bounded(26))));
    default: {
        // Texts most of all, with letters of more than one UTF-8 byte.
        QString text(size, QChar(u'a' + random.bounded(26)));
        if (size > 0 && random.bounded(2))
            text[0] = QChar(u'ü');
        return QVariant(text);
    }
    }
}

struct Statement
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *stmt = nullptr;
    ~Statement()
    {
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
};

// The values as SQLite gives them back from a row of a result.
std::unique_ptr<Statement> selectOf(const Row &row)
{
    auto s = std::make_unique<Statement>();
    sqlite3_open(":memory:", &s->db);
    QStringList marks(row.size(), QStringLiteral("?"));
    const QByteArray sql = "SELECT " + marks.join(QLatin1Char(',')).toUtf8();
    sqlite3_prepare_v2(s->db, sql.constData(), -1, &s->stmt, nullptr);
    for (int i = 0; i < row.size(); ++i) {
        const QVariant &v = row[i];
        if (v.isNull()) {
            sqlite3_bind_null(s->stmt, i + 1);
        } else if (v.typeId() == QMetaType::LongLong) {
            sqlite3_bind_int64(s->stmt, i + 1, v.toLongLong());
        } else if (v.typeId() == QMetaType::Double) {
            sqlite3_bind_double(s->stmt, i + 1, v.toDouble());
        } else if (v.typeId() == QMetaType::QByteArray) {
            const QByteArray bytes = v.toByteArray();
            sqlite3_bind_blob64(s->stmt, i + 1, bytes.isEmpty() ? "" : bytes.constData(), sqlite3_uint64(bytes.size()),
                                SQLITE_TRANSIENT);
        } else {
            const QByteArray text = v.toString().toUtf8();
            sqlite3_bind_text64(s->stmt, i + 1, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                SQLITE_UTF8);
        }
    }
    if (sqlite3_step(s->stmt) != SQLITE_ROW)
        return nullptr;
    return s;
}

} // namespace

class tst_RowStore : public QObject
{
    Q_OBJECT

private slots:
    void firstRows_data();
    void firstRows();
    void randomRows_data();
    void randomRows();
    void numbersOnceTheBlocksAreFull();
};

void tst_RowStore::firstRows_data()
{
    QTest::addColumn<Row>("row");
    const QString longText(20000, QLatin1Char('L'));
    QTest::addRow("empty text first") << Row{QString(""), QStringLiteral("Hund")};
    QTest::addRow("English erased, foreign word typed") << Row{qlonglong(1), QString(""), nullValue(), nullValue()};
    QTest::addRow("NULL, NULL, empty") << Row{nullValue(), nullValue(), QString("")};
    QTest::addRow("long English, empty article") << Row{longText, QString(""), QStringLiteral("Wort")};
    QTest::addRow("empty blob first") << Row{QByteArray(""), QByteArray("x")};
    QTest::addRow("only empty values") << Row{QString(""), QByteArray(""), QString("")};
    QTest::addRow("numbers of every size")
        << Row{qlonglong(0), qlonglong(-1), std::numeric_limits<qint64>::max(), 0.5, -0.0};
}

void tst_RowStore::firstRows()
{
    QFETCH(Row, row);
    // As given by the grid, and as read from a statement.
    RowStore given(int(row.size()));
    given.append(row);
    RowStore read(int(row.size()));
    const auto stmt = selectOf(row);
    QVERIFY(stmt);
    read.append(stmt->stmt);
    for (int c = 0; c < row.size(); ++c) {
        QVERIFY2(same(given.value(0, c), row[c]), qPrintable(describe(given.value(0, c))));
        QVERIFY2(same(read.value(0, c), row[c]), qPrintable(describe(read.value(0, c))));
    }
    // A row changed to the same values after others were stored.
    given.append(Row{QStringLiteral("more"), QString("")});
    given.replace(0, row);
    for (int c = 0; c < row.size(); ++c)
        QVERIFY(same(given.value(0, c), row[c]));
}

void tst_RowStore::randomRows_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : {1u, 2u, 3u, 20261217u})
        QTest::addRow("seed %u", seed) << seed;
}

void tst_RowStore::randomRows()
{
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    const int columns = 1 + random.bounded(5);
    RowStore store(columns);
    QVector<Row> rows;
    for (int r = 0; r < 600; ++r) {
        Row row;
        for (int c = 0; c < columns; ++c)
            row << randomValue(random);
        if (random.bounded(2)) {
            const auto stmt = selectOf(row);
            QVERIFY(stmt);
            store.append(stmt->stmt);
        } else {
            store.append(row);
        }
        rows << row;
        // Now and then a row written again, as a save does.
        if (r > 0 && random.bounded(8) == 0) {
            const qsizetype at = random.bounded(r);
            for (int c = 0; c < columns; ++c)
                rows[at][c] = randomValue(random);
            store.replace(at, rows[at]);
        }
    }
    QCOMPARE(store.rows(), qsizetype(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < columns; ++c) {
            QVERIFY2(same(store.value(r, c), rows[r][c]),
                     qPrintable(QStringLiteral("row %1 column %2: %3, not %4")
                                    .arg(r)
                                    .arg(c)
                                    .arg(describe(store.value(r, c)), describe(rows[r][c]))));
        }
    }
}

void tst_RowStore::numbersOnceTheBlocksAreFull()
{
    // Small values past what the blocks can address go to the large store,
    // numbers too, and still read back as numbers.
    RowStore store(3, 1);
    QVector<Row> rows;
    for (int r = 0; r < 400; ++r) {
        rows << Row{QString(300, QLatin1Char('t')), -qlonglong(r) - 1, r + 0.25};
        store.append(rows.last());
    }
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < 3; ++c)
            QVERIFY2(same(store.value(r, c), rows[r][c]), qPrintable(QStringLiteral("row %1 column %2").arg(r).arg(c)));
    }
}

VELKO_TEST_APPLESS_MAIN(tst_RowStore)
#include "tst_rowstore.moc"
