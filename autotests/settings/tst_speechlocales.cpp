// The voices chosen per language, as the settings file keeps them: a text
// anyone can edit, so every kind of damage must read as some sensible choice.
#include "common/TestMain.h"

#include "settings/SpeechLocales.h"

#include <QTest>

using Choice = QHash<QString, QString>;

// Checks SpeechLocales in both directions. The text puts the locale first, "el=greek", while the
// hash is keyed by the language with the locale as its value, so two locales for one language
// compete and two languages can share a locale. Each row of parse() is also written out and read
// again.
class tst_speechlocales : public QObject
{
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<Choice>("chosen");
        QTest::addRow("empty") << QByteArray() << Choice();
        QTest::addRow("one") << QByteArray("el=greek") << Choice{{"greek", "el"}};
        // Only the language is folded to lower case; the locale keeps its capitals.
        QTest::addRow("language in capitals") << QByteArray("pt_BR=Portuguese") << Choice{{"portuguese", "pt_BR"}};
        QTest::addRow("blank lines") << QByteArray("\n\nel=greek\n\n") << Choice{{"greek", "el"}};
        QTest::addRow("no locale, no language, no equals")
            << QByteArray("=greek\nel=\nnothing\nla=latin") << Choice{{"latin", "la"}};
        // The first equals sign splits the line, so the rest belongs to the language.
        QTest::addRow("equals in the language") << QByteArray("x=a=b") << Choice{{"a=b", "x"}};
        QTest::addRow("the last of two wins") << QByteArray("el=greek\ngrc=greek") << Choice{{"greek", "grc"}};
        // The length is given because a plain C string would end at the NUL: 8 + 1 + 8 = 17 bytes.
        QTest::addRow("up to a NUL") << QByteArray("el=greek\0la=latin", 17) << Choice{{"greek", "el"}};
        QTest::addRow("bytes that are not UTF-8")
            << QByteArray("\xff\xfe=\x80\nla=latin") << Choice{{QString(QChar(0xFFFD)), "\uFFFD\uFFFD"}, {"latin", "la"}};
    }
    void parse()
    {
        QFETCH(QByteArray, stored);
        QFETCH(Choice, chosen);
        QCOMPARE(SpeechLocales::parse(stored), chosen);
        // Whatever was read is written so that it reads back the same.
        const std::optional<QByteArray> written = SpeechLocales::format(chosen);
        QVERIFY(written);
        QCOMPARE(SpeechLocales::parse(*written), chosen);
    }

    void formatLeavesOutWhatWouldBreakALine_data()
    {
        QTest::addColumn<Choice>("chosen");
        QTest::addColumn<QByteArray>("written");
        QTest::addRow("sorted") << Choice{{"latin", "la"}, {"greek", "el"}} << QByteArray("el=greek\nla=latin");
        QTest::addRow("new line in a language") << Choice{{"gr\neek", "el"}, {"latin", "la"}} << QByteArray("la=latin");
        QTest::addRow("equals in a locale") << Choice{{"greek", "e=l"}} << QByteArray();
        QTest::addRow("empty locale") << Choice{{"greek", ""}} << QByteArray();
    }
    void formatLeavesOutWhatWouldBreakALine()
    {
        QFETCH(Choice, chosen);
        QFETCH(QByteArray, written);
        // A refusal by format() becomes "too long", which no row expects, so it fails readably.
        QCOMPARE(SpeechLocales::format(chosen).value_or("too long"), written);
    }

    void tooLongIsNotWritten()
    {
        Choice many;
        // An entry such as "xx=language0" takes at least 3 + 8 + 1 = 12 bytes, so the loop ends
        // only once the text must outgrow the capacity.
        for (int i = 0; many.size() * 12 < int(SpeechLocales::capacity); ++i)
            many.insert(QStringLiteral("language%1").arg(i), QStringLiteral("xx"));
        QVERIFY(!SpeechLocales::format(many));
    }
};

VELKO_TEST_GUILESS_MAIN(tst_speechlocales)
#include "tst_speechlocales.moc"
