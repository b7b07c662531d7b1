/*
 * Checks the text ordering in TextCollation through three tests that build on one another. A table
 * of pairs pins down which text comes first, a triple loop over a list of texts checks that the
 * comparison is consistent enough to sort by, and a last loop checks the sort keys against that
 * same comparison. Texts are written as QString and turned into UTF-8 bytes before they reach the
 * code under test. Results are reduced to their sign first, so how large a returned number is
 * plays no part.
 */
#include "db/TextCollation.h"
#include "common/TestMain.h"

#include <QStringList>
#include <QTest>

#include <cstring>

// Holds no state: the helpers are static and each test builds its own texts, so the slots can run
// alone or in any order.
class tst_TextCollation : public QObject
{
    Q_OBJECT

private:
    static int compare(const QString &a, const QString &b) { return TextCollation::compare(a.toUtf8(), b.toUtf8()); }
    // Gives -1, 0 or 1 for a number of any size: 7 becomes 1 - 0 = 1 and -3 becomes 0 - 1 = -1.
    // Without it the tests would depend on how large a result happens to be.
    static int sign(int value) { return (value > 0) - (value < 0); }

private slots:
    void order_data()
    {
        // The column names and types must match the QFETCH lines in order(), and each row must
        // fill the columns in this order.
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");
        QTest::addRow("ASCII case ignored") << "Apple"
                                            << "aPPLE" << 0;
        QTest::addRow("ASCII order ignores case") << "apple"
                                                  << "Banana" << -1;
        // Plain byte order would give -1 here, as Z is 0x5A and a is 0x61.
        QTest::addRow("capital after small ASCII") << "Zebra"
                                                   << "apple" << 1;
        QTest::addRow("prefix first") << "app"
                                      << "apple" << -1;
        QTest::addRow("umlaut case ignored") << QString::fromUtf8("Äpfel") << QString::fromUtf8("äPFEL") << 0;
        QTest::addRow("umlaut is not its base letter") << QString::fromUtf8("Ä") << "A" << 1;
        QTest::addRow("base letter before accented") << "Apfel" << QString::fromUtf8("Äpfel") << -1;
        // The base letters are a, p, f against a, p, p. The f before p in third place decides,
        // although the Ä alone would sort after the a.
        QTest::addRow("accent weighs less than later letters") << QString::fromUtf8("Äpfel") << "apple" << -1;
        QTest::addRow("accented letter before next base letter") << QString::fromUtf8("Äpfel") << "Banana" << -1;
        // The base letters decide first: cafe is a prefix of cafeteria and so comes before it, and
        // the accent is never weighed.
        QTest::addRow("accented among ASCII") << QString::fromUtf8("café") << "cafeteria" << -1;
        // The bytes differ, C3 A9 against 65 CC 81, yet both spell the same letter.
        QTest::addRow("composed equals decomposed")
            << QString::fromUtf8("caf\u00e9") << QString::fromUtf8("cafe\u0301") << 0;
        QTest::addRow("combining accent after ASCII prefix") << "cafe" << QString::fromUtf8("cafe\u0301") << -1;
        // Together with the next row this places ß: its base letters are those of ss, so it comes
        // before st, and only the tie with ss is broken in favour of the plain spelling.
        QTest::addRow("sharp s beside ss, not equal") << QString::fromUtf8("Straße") << "Strasse" << 1;
        QTest::addRow("sharp s before st") << QString::fromUtf8("Straße") << "Strast" << -1;
        QTest::addRow("non-Latin case ignored") << QString::fromUtf8("ΣΟΦΙΑ") << QString::fromUtf8("σοφια") << 0;
        // Digits are compared one by one, not as numbers: 2 comes after 1, so "Wörter 2" follows
        // "WÖRTER 10".
        QTest::addRow("same umlaut prefix, ASCII decides")
            << QString::fromUtf8("Wörter 2") << QString::fromUtf8("WÖRTER 10") << 1;
        QTest::addRow("same umlaut prefix, accent decides")
            << QString::fromUtf8("Wörter á") << QString::fromUtf8("wörter a") << 1;
        QTest::addRow("same umlaut prefix, case ignored")
            << QString::fromUtf8("Wörterbuch") << QString::fromUtf8("wÖrterbuch") << 0;
        QTest::addRow("umlaut prefix, accent on the last letter")
            << QString::fromUtf8("Wöa") << QString::fromUtf8("Wöa\u0301") << -1;
        QTest::addRow("empty first") << ""
                                     << "a" << -1;
        QTest::addRow("both empty") << ""
                                    << "" << 0;
        // Texts longer than a few hundred letters are decomposed in pieces:
        // accents stored in another order still make the same letter, and
        // an accent far along still counts.
        QTest::addRow("long texts, accents stored in either order")
            << QString::fromUtf8("xye\u0301\u0323").repeated(300) << QString::fromUtf8("XYE\u0323\u0301").repeated(300) << 0;
        // The 300 repeated parts are equal, as in the row before, so only the final letter is left
        // to decide: the acute U+0301 sorts after the grave U+0300.
        QTest::addRow("long texts, the last accent decides")
            << QString::fromUtf8("xye\u0301\u0323").repeated(300) + QString::fromUtf8("e\u0301")
            << QString::fromUtf8("xye\u0323\u0301").repeated(300) + QString::fromUtf8("e\u0300") << 1;
    }

    void order()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        QCOMPARE(sign(compare(a, b)), expected);
        // Swapping the arguments must flip the sign, so each row also covers its mirror image; an
        // expected 0 stays 0.
        QCOMPARE(sign(compare(b, a)), -expected);
    }

    // Sorting needs a consistent order, and the shortcuts must agree with
    // decoding the texts whole.
    void isTotalOrder()
    {
        // The list mixes texts that tie, such as "a" and "A", with near neighbours. Its 28 entries
        // make 28 x 28 x 28 = 21952 triples, so the work grows with the cube of its length.
        const QStringList texts = {"a",
                                   "A",
                                   "ab",
                                   "aB",
                                   QString::fromUtf8("á"),
                                   QString::fromUtf8("a\u0301"),
                                   QString::fromUtf8("áb"),
                                   "abc",
                                   QString::fromUtf8("abc\u0301"),
                                   "abd",
                                   QString::fromUtf8("Äpfel"),
                                   "Apfel",
                                   "apple",
                                   "ss",
                                   QString::fromUtf8("ß"),
                                   "st",
                                   "b",
                                   " a",
                                   "1",
                                   QString::fromUtf8("Ø"),
                                   "z",
                                   QString::fromUtf8("ζ"),
                                   QString::fromUtf8("Wö"),
                                   QString::fromUtf8("wÖa"),
                                   QString::fromUtf8("Wöá"),
                                   QString::fromUtf8("Wöa\u0301"),
                                   QString::fromUtf8("Woa"),
                                   QString::fromUtf8("Wöb")};
        for (const QString &x : texts) {
            QCOMPARE(compare(x, x), 0);
            for (const QString &y : texts) {
                const int xy = sign(compare(x, y));
                // Only the signs must agree; the two functions may return numbers of different
                // size.
                QVERIFY2(xy == sign(TextCollation::compareDecoded(x.toUtf8(), y.toUtf8())), qPrintable(x + " / " + y));
                QVERIFY2(xy == -sign(compare(y, x)), qPrintable(x + " / " + y));
                for (const QString &z : texts) {
                    const int yz = sign(compare(y, z));
                    if (xy <= 0 && yz <= 0)
                        QVERIFY2(sign(compare(x, z)) <= 0, qPrintable(x + " / " + y + " / " + z));
                    // Equality has to carry over as well: "á" written in one piece or two must
                    // stand in the same relation to any third text.
                    if (xy == 0 && yz == 0)
                        QCOMPARE(sign(compare(x, z)), 0);
                }
            }
        }
    }

    // An index walks the keys; only texts whose keys tie are compared in
    // full.  So where keys differ they must order the texts as compare()
    // does, and texts that compare equal must have one key.
    void sortKeyNeverContradictsTheOrder()
    {
        // One byte short of maxKeyBytes, so the endings added below reach or cross that length:
        // "a" lands exactly on it, "ab" and the two-byte "é" go one past, and the four-byte emoji
        // three past.
        const QString longer = QString("x").repeated(int(TextCollation::maxKeyBytes) - 1);
        const QStringList texts = {"",
                                   "a",
                                   "A",
                                   "ab",
                                   QString::fromUtf8("á"),
                                   QString::fromUtf8("a\u0301b"),
                                   QString::fromUtf8("Äpfel"),
                                   "Apfel",
                                   "apple",
                                   "ss",
                                   QString::fromUtf8("Straße"),
                                   "Strasse",
                                   QString::fromUtf8("æther"),
                                   "aether",
                                   QString::fromUtf8("œuvre"),
                                   "[",
                                   "_",
                                   "~",
                                   QString::fromUtf8("\u00a0"),
                                   QString::fromUtf8("Ø"),
                                   QString::fromUtf8("ζώο"),
                                   QString::fromUtf8("ΖΏΟ"),
                                   QString::fromUtf8("中文"),
                                   QString::fromUtf8("😀"),
                                   QString::fromUtf8("\uffff"),
                                   longer,
                                   longer + "a",
                                   longer + "ab",
                                   longer + "Z",
                                   longer + QString::fromUtf8("é"),
                                   longer + QString::fromUtf8("ü") + "b",
                                   longer + QString::fromUtf8("ζ"),
                                   longer + QString::fromUtf8("😀")};
        for (const QString &x : texts) {
            const QByteArray kx = TextCollation::sortKey(x.toUtf8());
            QVERIFY(kx.size() <= TextCollation::maxKeyBytes);
            for (const QString &y : texts) {
                const QByteArray ky = TextCollation::sortKey(y.toUtf8());
                const int order = sign(compare(x, y));
                // Texts that differ only in case, such as "ζώο" and "ΖΏΟ", must share a key, or a
                // lookup by key would miss one of them.
                if (order == 0)
                    QVERIFY2(kx == ky, qPrintable(x + " / " + y));
                // Equal keys for texts that compare as different are allowed and pass unchecked.
                if (kx != ky) {
                    // SQLite's BLOB order: bytes first, then the shorter.
                    const int common = memcmp(kx.constData(), ky.constData(), size_t(qMin(kx.size(), ky.size())));
                    // The keys differ here, so if their common bytes match, their lengths cannot.
                    // The result is therefore never 0, and a pair that compares equal but has two
                    // keys would fail here too.
                    const int keyOrder = common != 0 ? sign(common) : (kx.size() < ky.size() ? -1 : 1);
                    QVERIFY2(keyOrder == order, qPrintable(x + " / " + y));
                }
            }
        }
    }
};

VELKO_TEST_GUILESS_MAIN(tst_TextCollation)
#include "tst_textcollation.moc"
