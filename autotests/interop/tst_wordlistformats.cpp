// Reading word lists: decoding, delimited text (separator, quoting, header
// lines and rows), KVTML 2.0 and its refusals, and the article splitter.
#include "app/Failure.h"
#include "interop/ArticleSplitter.h"
#include "interop/DelimitedText.h"
#include "interop/ImportTable.h"
#include "interop/KvtmlReader.h"
#include "interop/TextDecoding.h"
#include "common/TestMain.h"
#include "Fixtures.h"

#include <QtTest>

namespace {

// Records as "cell|cell" lines, with the line each starts on: "3:a|b".
QStringList shown(const QVector<DelimitedRecord> &records)
{
    QStringList out;
    for (const DelimitedRecord &record : records)
        out << QString::number(record.line) + QLatin1Char(':') + record.cells.join(QLatin1Char('|'));
    return out;
}

} // namespace

class tst_WordListFormats : public QObject
{
    Q_OBJECT
private slots:
    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoding");
        QTest::addRow("plain UTF-8") << QByteArray("Stra\xC3\x9F" "e") << QStringLiteral("Straße") << "UTF-8";
        QTest::addRow("UTF-8 with BOM, mark dropped")
            << QByteArray("\xEF\xBB\xBF" "caf\xC3\xA9") << QStringLiteral("café") << "UTF-8 (BOM)";
        QTest::addRow("UTF-16LE with BOM") << QByteArray("\xFF\xFEH\0\xFC\0", 6) << QStringLiteral("Hü") << "UTF-16LE";
        QTest::addRow("UTF-16BE with BOM") << QByteArray("\xFE\xFF\0H\0\xFC", 6) << QStringLiteral("Hü") << "UTF-16BE";
        QTest::addRow("Windows-1252 when not UTF-8")
            << QByteArray("Gr\xFC\xDF" "e \x80 \x93x\x94") << QStringLiteral("Grüße € “x”") << "Windows-1252";
        QTest::addRow("UTF-8 cut in a letter is not UTF-8") << QByteArray("ab\xC3") << QStringLiteral("abÃ")
                                                           << "Windows-1252";
        QTest::addRow("empty") << QByteArray() << QString() << "UTF-8";
    }
    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(QString, encoding);
        const DecodedText decoded = decodeText(bytes);
        QCOMPARE(decoded.text, text);
        QCOMPARE(decoded.encoding, encoding);
    }

    void separator_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("separator");
        QTest::addRow("tab") << "dog\tHund\ncat\tKatze\n" << "\t";
        QTest::addRow("semicolon, commas inside words") << "dog, big;Hund, groß\ncat;Katze\n" << ";";
        QTest::addRow("comma") << "dog,Hund\ncat,Katze" << ",";
        QTest::addRow("quoted semicolons are not counted")
            << "\"a;b;c\",x\n\"d;e\",y\n" << ",";
        QTest::addRow("on every line beats on some") << "a;b,c\nd;e\nf;g\n" << ";";
        QTest::addRow("tab wins a tie") << "a\tb;c\nd\te;f\n" << "\t";
        QTest::addRow("one column") << "dog\ncat\n" << "\t";
    }
    void separator()
    {
        QFETCH(QString, text);
        QFETCH(QString, separator);
        QCOMPARE(QString(detectSeparator(text)), separator);
    }

    void records_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("records");
        QTest::addRow("CRLF and LF") << "a\tb\r\nc\td\ne\tf" << QStringList{"1:a|b", "2:c|d", "3:e|f"};
        QTest::addRow("quoted separator and doubled quotes")
            << "\"x\ty\"\t\"say \"\"hi\"\"\"\n" << QStringList{"1:x\ty|say \"hi\""};
        QTest::addRow("line break inside quotes keeps the record whole")
            << "\"two\nlines\"\tb\nc\td\n" << QStringList{"1:two\nlines|b", "3:c|d"};
        QTest::addRow("blank lines skipped, line numbers kept") << "a\tb\n\n\t\nc\td\n" << QStringList{"1:a|b", "4:c|d"};
        QTest::addRow("unquoted trimmed, quoted kept") << "  a \t\" b \"\n" << QStringList{"1:a| b "};
        QTest::addRow("quote inside a word is a letter") << "5\" nail\tNagel\n" << QStringList{"1:5\" nail|Nagel"};
        QTest::addRow("missing closing quote takes the rest") << "\"open\tb\nc" << QStringList{"1:open\tb\nc"};
        QTest::addRow("header lines skipped, numbering goes on")
            << "#separator:tab\n#html:false\na\tb\n" << QStringList{"3:a|b"};
        QTest::addRow("a later # line is a word") << "a\tb\n#x:y\tz\n" << QStringList{"1:a|b", "2:#x:y|z"};
    }
    void records()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, records);
        QCOMPARE(shown(parseDelimited(text, QLatin1Char('\t')).records), records);
    }

    void headerLines()
    {
        const DelimitedDocument doc = parseDelimited(QStringLiteral(
            "#separator:semicolon\n#html:true\n#columns:Front;Back;Deck\n#deck column:3\n#tags column:4\n"
            "<b>dog</b>;\"der&nbsp;Hund&lt;m&gt;<br>\";A::B;t\n"));
        QCOMPARE(QString(doc.separator), QStringLiteral(";"));
        QCOMPARE(doc.columnNames, (QStringList{"Front", "Back", "Deck"}));
        QCOMPARE(doc.deckColumn, 2);
        QCOMPARE(doc.ignoredColumns, QVector<int>{3});
        QCOMPARE(shown(doc.records), QStringList{QStringLiteral("6:dog|der\u00A0Hund<m>|A::B|t")});
    }

    void headerRow_data()
    {
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<bool>("header");
        QTest::addRow("our own export") << QStringList{"Language", "Category", "English", "Article", "Foreign"} << true;
        QTest::addRow("language names") << QStringList{"english", "Deutsch"} << true;
        QTest::addRow("a word pair") << QStringList{"dog", "Hund"} << false;
        QTest::addRow("one known name and a word") << QStringList{"English", "Hund"} << false;
        QTest::addRow("empty") << QStringList{"", ""} << false;
    }
    void headerRow()
    {
        QFETCH(QStringList, cells);
        QFETCH(bool, header);
        QCOMPARE(looksLikeHeader(cells), header);
    }

    void splitArticles_data()
    {
        QTest::addColumn<QString>("foreign");
        QTest::addColumn<QString>("article");
        QTest::addColumn<QString>("word");
        QTest::addRow("leading article") << "der Hund" << "der" << "Hund";
        QTest::addRow("capital article kept as written") << "Die Katze" << "Die" << "Katze";
        QTest::addRow("elided article joins without a blank") << "l'arbre" << "l'" << "arbre";
        QTest::addRow("typographic apostrophe") << "l’école" << "l’" << "école";
        QTest::addRow("article alone stays whole") << "die" << "" << "die";
        QTest::addRow("article letters inside a word") << "derart" << "" << "derart";
        QTest::addRow("no article") << "laufen" << "" << "laufen";
    }
    void splitArticles()
    {
        QFETCH(QString, foreign);
        QFETCH(QString, article);
        QFETCH(QString, word);
        ArticleSplitter splitter;
        splitter.addArticles({"der", "die", "l'", "l’", "", "two words"});
        const ArticleSplitter::Split split = splitter.split(foreign);
        QCOMPARE(split.article, article);
        QCOMPARE(split.word, word);
    }

    void kvtml()
    {
        QFile file(fixture(QStringLiteral("lessons.kvtml")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const KvtmlDocument doc = readKvtml(file.readAll());
        QCOMPARE(doc.title, QStringLiteral("Basic German"));
        QCOMPARE(doc.identifiers.size(), 2);
        const KvtmlIdentifier &german = doc.identifiers.at(1);
        QCOMPARE(german.name, QStringLiteral("Deutsch"));
        QCOMPARE(german.locale, QStringLiteral("de"));
        QCOMPARE((QStringList{german.definite[0], german.definite[1], german.definite[2]}),
                 (QStringList{"der", "die", "das"}));
        QVERIFY(german.articles.contains(QStringLiteral("eine")));
        QCOMPARE(doc.entries.size(), 6);
        QStringList entries;
        for (const KvtmlEntry &entry : doc.entries) {
            entries << QStringLiteral("%1|%2|%3|%4")
                           .arg(entry.texts.value("0"), entry.texts.value("1"), entry.lesson)
                           .arg(entry.genders.value("1", -1));
        }
        QCOMPARE(entries, (QStringList{"dog|Hund|Unit 1 / Animals|0", "cat|die Katze|Unit 1 / Animals|1",
                                       "house|Haus|Unit 1|2", "to run|laufen|Verbs|-1", "thank you|danke & bitte||-1",
                                       "tree||Verbs|-1"}));
    }

    // Which lesson an entry goes to: the lessons' own tree, entries "0" (dog)
    // and "1" (cat) as <entries> holds them.
    void kvtmlLessons_data()
    {
        QTest::addColumn<QByteArray>("lessons");
        QTest::addColumn<QStringList>("entries");
        QTest::addRow("listed in two lessons: the first")
            << QByteArray("<container><name>A</name><entry id=\"1\"/></container>"
                          "<container><name>B</name><entry id=\"0\"/><entry id=\"1\"/></container>")
            << QStringList{"dog|B", "cat|A"};
        QTest::addRow("listed in a lesson, then in its sublesson: the lesson")
            << QByteArray("<container><name>A</name><entry id=\"0\"/>"
                          "<container><name>B</name><entry id=\"0\"/><entry id=\"1\"/></container></container>")
            << QStringList{"dog|A", "cat|A / B"};
        QTest::addRow("named after its sublessons")
            << QByteArray("<container><container><name>B</name><entry id=\"0\"/></container><name>A</name></container>")
            << QStringList{"dog|A / B", "cat|"};
    }
    void kvtmlLessons()
    {
        QFETCH(QByteArray, lessons);
        QFETCH(QStringList, entries);
        const KvtmlDocument doc = readKvtml(
            "<kvtml version=\"2.0\"><entries>"
            "<entry id=\"0\"><translation id=\"0\"><text>dog</text></translation></entry>"
            "<entry id=\"1\"><translation id=\"0\"><text>cat</text></translation></entry>"
            "</entries><lessons>" + lessons + "</lessons></kvtml>");
        QStringList read;
        for (const KvtmlEntry &entry : doc.entries)
            read << entry.texts.value("0") + QLatin1Char('|') + entry.lesson;
        QCOMPARE(read, entries);
    }

    void kvtmlRefused_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("message");
        QTest::addRow("not well-formed") << QByteArray("<kvtml version=\"2.0\">\n<entries>\n</kvtml>")
                                         << "Line 3, column";
        QTest::addRow("another root") << QByteArray("<html><body/></html>") << "first element is <html>";
        QTest::addRow("KVTML 1") << QByteArray("<kvtml version=\"1.0\"/>") << "version \"1.0\"";
        QTest::addRow("no element") << QByteArray("<?xml version=\"1.0\"?>") << "Line 1";
        QTest::addRow("external entity")
            << QByteArray("<!DOCTYPE kvtml [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n<kvtml version=\"2.0\">&x;</kvtml>")
            << "Entity declarations are not accepted";
        QTest::addRow("entity expansion") << QByteArray("<!DOCTYPE kvtml [<!ENTITY a \"aaaa\">]><kvtml version=\"2.0\"/>")
                                          << "Entity declarations are not accepted";
        QTest::addRow("undeclared entity") << QByteArray("<kvtml version=\"2.0\"><x>&nope;</x></kvtml>") << "Line 1";
        QTest::addRow("garbage after the root") << QByteArray("<kvtml version=\"2.0\"/><more/>") << "Line 1";
    }
    void kvtmlRefused()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, message);
        try {
            readKvtml(xml);
            QFAIL("the file was read");
        } catch (const Failure &failure) {
            QVERIFY2(failure.message().contains(message), qPrintable(failure.message()));
            QVERIFY2(failure.message().startsWith(QLatin1String("Line ")), qPrintable(failure.message()));
        }
    }

    void brokenFixture()
    {
        try {
            readImportFile(fixture(QStringLiteral("broken.kvtml")));
            QFAIL("the file was read");
        } catch (const Failure &failure) {
            QVERIFY2(failure.message().startsWith(QLatin1String("Line 5, column")), qPrintable(failure.message()));
        }
    }
};

VELKO_TEST_GUILESS_MAIN(tst_WordListFormats)
#include "tst_wordlistformats.moc"
