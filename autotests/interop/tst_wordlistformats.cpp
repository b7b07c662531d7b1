// Reading word lists: decoding, delimited text (separator, quoting, header
// lines and rows), KVTML 2.0 and its refusals, and the article splitter;
// how an article and its word are written to KVTML and read back.
#include "common/TestEnvironment.h"
#include "app/Failure.h"
#include "db/Database.h"
#include "interop/Exporter.h"
#include "interop/ArticleSplitter.h"
#include "interop/CommandLine.h"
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
    // The starting line goes in front so that one comparison checks the split and the line
    // numbering together. A cell holding "|" would blur the cell borders, so rows checked through
    // this helper should have none.
    QStringList out;
    for (const DelimitedRecord &record : records)
        out << QString::number(record.line) + QLatin1Char(':') + record.cells.join(QLatin1Char('|'));
    return out;
}

} // namespace

// Qt Test runs each private slot as a test; one with a partner of the same name ending in _data
// runs once for each row added there. The names and types in QFETCH must match the columns added,
// or the row fails at run time.
class tst_WordListFormats : public QObject
{
    Q_OBJECT
private slots:
    void decode_data()
    {
        // A plain literal streamed into a row is stored as a QString, which suits the text and
        // encoding columns. The bytes column needs an explicit QByteArray, or the stored type
        // would not match what QFETCH asks for.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoding");
        // The literal is broken before the "e" because a \x escape takes in as many hex digits as
        // follow; unbroken, \x9Fe would be read as one number.
        QTest::addRow("plain UTF-8") << QByteArray("Stra\xC3\x9F" "e") << QStringLiteral("Straße") << "UTF-8";
        QTest::addRow("UTF-8 with BOM, mark dropped")
            << QByteArray("\xEF\xBB\xBF" "caf\xC3\xA9") << QStringLiteral("café") << "UTF-8 (BOM)";
        // The length has to be given, since a QByteArray made from a bare literal stops at the
        // first zero byte. Six bytes are the two of the mark and two letters of two bytes each.
        QTest::addRow("UTF-16LE with BOM") << QByteArray("\xFF\xFEH\0\xFC\0", 6) << QStringLiteral("Hü") << "UTF-16LE";
        QTest::addRow("UTF-16BE with BOM") << QByteArray("\xFE\xFF\0H\0\xFC", 6) << QStringLiteral("Hü") << "UTF-16BE";
        // FC, DF, 80, 93 and 94 are five stray bytes against no valid multi-byte letter, so UTF-8
        // loses. In Windows-1252, 80 is the euro sign and 93 and 94 are the curly quotes.
        QTest::addRow("Windows-1252 when not UTF-8")
            << QByteArray("Gr\xFC\xDF" "e \x80 \x93x\x94") << QStringLiteral("Grüße € “x”") << "Windows-1252";
        // C3 opens a two-byte letter that the end of the data cuts off. It counts as one stray
        // byte against no good letter, and Windows-1252 reads it as Ã.
        QTest::addRow("UTF-8 cut in a letter is not UTF-8") << QByteArray("ab\xC3") << QStringLiteral("abÃ")
                                                           << "Windows-1252";
        QTest::addRow("empty") << QByteArray() << QString() << "UTF-8";
        // Nine letters make 18 bytes, and the second byte of each pair is zero, which points to
        // little-endian order.
        QTest::addRow("UTF-16LE without BOM, found by its zero bytes")
            << QByteArray("d\0o\0g\0\t\0H\0\xFC\0n\0d\0\n\0", 18) << QStringLiteral("dog\tHünd\n") << "UTF-16LE (no BOM)";
        QTest::addRow("UTF-16BE without BOM")
            << QByteArray("\0d\0o\0g\0\t\0H\0\xFC\0n\0d", 16) << QStringLiteral("dog\tHünd") << "UTF-16BE (no BOM)";
        // U+4E00 is stored as 00 4E, so its zero is on the other side. Five of six pairs have the
        // zero second and one has it first; one is no more than a quarter of five, so the guess
        // holds.
        QTest::addRow("a letter whose low byte is zero stays UTF-16")
            << QByteArray("a\0b\0c\0d\0\0\x4E\n\0", 12) << QStringLiteral("abcd\u4E00\n") << "UTF-16LE (no BOM)";
        // Three good letters (ü, ü, ß) outnumber the one stray FF. The stray byte then shows as
        // U+FFFD and the rest of the text is unharmed.
        QTest::addRow("one stray byte keeps a UTF-8 file UTF-8")
            << QByteArray("Br\xC3\xBC" "cke\nGr\xC3\xBC\xC3\x9F" "e\nb\xFF" "se") << QStringLiteral("Brücke\nGrüße\nb\uFFFDse")
            << "UTF-8";
        // Only the first mark is dropped. The next EF BB BF is decoded like other text and gives
        // U+FEFF.
        QTest::addRow("a second mark is a letter") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFx") << QStringLiteral("\uFEFFx")
                                                   << "UTF-8 (BOM)";
        // By count, one stray byte against no good letter would lose to Windows-1252; the mark
        // settles the encoding before the count matters.
        QTest::addRow("UTF-8 with BOM and a stray byte stays UTF-8")
            << QByteArray("\xEF\xBB\xBF" "a\x80") << QStringLiteral("a\uFFFD") << "UTF-8 (BOM)";
        // One good letter (C3 BC) ties with one stray byte (FC). UTF-8 needs more good letters
        // than stray bytes, so the tie goes to Windows-1252, which shows C3 BC as two letters.
        QTest::addRow("as many stray bytes as letters: Windows-1252")
            << QByteArray("\xC3\xBC \xFC") << QStringLiteral("Ã¼ ü") << "Windows-1252";
    }
    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(QString, encoding);
        // No encoding is passed, so decodeText has to find it. The name is compared as well as the
        // text, because plain ASCII reads the same in more than one encoding.
        const DecodedText decoded = decodeText(bytes);
        QCOMPARE(decoded.text, text);
        QCOMPARE(decoded.encoding, encoding);
    }

    // UTF-8 kept in spite of stray bytes names the lines that have them.
    void badLines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("warning");
        QTest::addRow("none") << QByteArray("caf\xC3\xA9\n") << QString();
        // CRLF counts as one line break, so the lines are the word line, an empty one and the x
        // line, number 3. That line has two stray bytes but is named once; three good letters keep
        // the file UTF-8.
        QTest::addRow("one line, CRLF") << QByteArray("\xC3\xA9\xC3\xA9\xC3\xA9\r\n\r\nx\xFF\xFF\r\ny")
                                        << QStringLiteral("Line 3 has bytes that are not UTF-8; they show as \uFFFD.");
        // The two lone CRs make three lines, with FF on the first and FE on the third. Three good
        // letters against two stray bytes keep it UTF-8.
        QTest::addRow("lone CR ends a line too")
            << QByteArray("\xC3\xA9\xC3\xA9\xC3\xA9\xFF\rx\ry\xFE")
            << QStringLiteral("Lines 1 and 3 have bytes that are not UTF-8; they show as \uFFFD.");
        QByteArray many;
        // 26 good letters are the fewest that outnumber the 25 stray bytes added below; with 25
        // the tie would turn the file into Windows-1252 and no warning could be tested.
        for (int i = 0; i < 26; ++i)
            many += "\xC3\xA9";
        many += '\n';
        for (int i = 0; i < 25; ++i)
            many += "\xFF\n";
        // The bad lines are 2 to 26, which is 25 lines. The warning lists 19 of them, 2 to 20, and
        // counts the other 6.
        QTest::addRow("many lines: the first ones and a count")
            << many
            << QStringLiteral("Lines 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20 and 6 more have "
                              "bytes that are not UTF-8; they show as \uFFFD.");
    }
    void badLines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, warning);
        const DecodedText decoded = decodeText(bytes);
        // Checked first because the warning is about UTF-8 that was kept; if the guess had gone to
        // Windows-1252, the wording below would say little about the cause.
        QCOMPARE(decoded.encoding, QStringLiteral("UTF-8"));
        QCOMPARE(decoded.warning(), warning);
    }

    // The user's choice is used as it is.
    void decodeChosen_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("text");
        QTest::addRow("UTF-16LE for text whose zero bytes are too few")
            << QByteArray("\x0B\x4E\x0B\x4E\n\0", 6) << "utf-16le" << QStringLiteral("\u4E0B\u4E0B\n");
        // The names in these rows vary in letter case and hyphens, so encodingNamed has to accept
        // such spellings. A chosen UTF-16BE still drops its own mark instead of showing it as a
        // letter.
        QTest::addRow("UTF-16BE, its mark dropped") << QByteArray("\xFE\xFF\0x", 4) << "UTF16BE" << "x";
        // Left to the guess, C3 BC would be one good UTF-8 letter and no stray byte. The choice
        // overrides that and gives two letters.
        QTest::addRow("Windows-1252 for bytes that are also UTF-8") << QByteArray("\xC3\xBC") << "cp1252" << "Ã¼";
        QTest::addRow("UTF-8 for an 8-bit file") << QByteArray("Gr\xFC\xDF" "e") << "UTF-8" << "Gr\uFFFD\uFFFDe";
    }
    void decodeChosen()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, encoding);
        QFETCH(QString, text);
        TextEncoding chosen = TextEncoding::Auto;
        // A name that encodingNamed does not know fails the row here, so a misspelt row cannot
        // pass quietly through the Auto that the variable starts with.
        QVERIFY(encodingNamed(encoding, &chosen));
        QCOMPARE(decodeText(bytes, chosen).text, text);
    }

    // Bytes that are not text are refused, naming where they begin.
    void notText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("message");
        // Offsets count from 0: "dog", tab, "Hund" and the line feed take 0 to 8, "cat" 9 to 11,
        // and the NUL is at 12. One zero in nine pairs is too few for UTF-16, so the NUL is not
        // explained away.
        QTest::addRow("a NUL byte") << QByteArray("dog\tHund\ncat\0\tKatze", 19) << "auto"
                                    << "Not a text file: a NUL byte at byte offset 12.";
        // The 15 characters before the first zero put it at offset 15. Of ten pairs, two have a
        // zero byte, which is under one in four, so UTF-16 is ruled out.
        QTest::addRow("a database's header") << QByteArray("SQLite format 3\0\x10\0\x01\x01", 20) << "auto"
                                             << "Not a text file: a NUL byte at byte offset 15.";
        // The offset counts the two bytes of the mark. The zero at 3 belongs to the letter "a";
        // the pair at 4 and 5 is the first letter that is itself NUL.
        QTest::addRow("a NUL letter in UTF-16") << QByteArray("\xFF\xFE" "a\0\0\0b\0", 8) << "auto"
                                                << "Not a text file: a NUL byte at byte offset 4.";
        QTest::addRow("UTF-8 chosen for UTF-16") << QByteArray("a\0b\0", 4) << "UTF-8"
                                                 << "Not a text file: a NUL byte at byte offset 1.";
        // Ten bytes, eight of them control characters from 1B onwards, give 80 %. The two letters
        // in front put the first one at offset 2.
        QTest::addRow("mostly control characters")
            << QByteArray("ab\x1B\x01\x02\x03\x04\x05\x06\x07") << "auto"
            << "Not a text file: 80 % of it is control characters, the first at byte offset 2.";
        // Two of three letters are control characters, 66.7 %, shown cut down to 66. The share is
        // taken over letters while the offset is still in bytes.
        QTest::addRow("control characters in UTF-16")
            << QByteArray("\x01\0\x02\0a\0", 6) << "UTF-16LE"
            << "Not a text file: 66 % of it is control characters, the first at byte offset 0.";
    }
    void notText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, encoding);
        QFETCH(QString, message);
        TextEncoding chosen = TextEncoding::Auto;
        QVERIFY(encodingNamed(encoding, &chosen));
        // QFAIL marks the test failed and leaves the function, so text that was wrongly accepted
        // never reaches the comparison in the handler. An exception of another type is not caught
        // here and fails the test too.
        try {
            const DecodedText decoded = decodeText(bytes, chosen);
            QFAIL(qPrintable(QStringLiteral("read as %1: %2").arg(decoded.encoding, decoded.text)));
        } catch (const Failure &failure) {
            QCOMPARE(failure.message(), message);
        }
    }
    // Each line the guess draws, with a file just inside it and one just
    // outside: a control character in at most one letter in ten; as a
    // control character everything below a blank but tab to carriage
    // return, and DEL; UTF-8 with more good letters (of two to four bytes,
    // each one letter) than stray bytes (each byte one); UTF-16 without a
    // mark with a zero byte in at least one pair in four, and on the other
    // side of a pair in at most a quarter as many.
    void thresholds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("outcome"); // the encoding, or "refused"
        const auto times = [](const QByteArray &piece, int n) { return piece.repeated(n); };
        const QString refused = QStringLiteral("refused");

        // 10 of 100 is exactly one in ten and passes; the next row has 10 of 99, just over, and is
        // refused. Change both rows together if the limit moves.
        QTest::addRow("control characters in one byte in ten") << times("\x01", 10) + times("a", 90) << "UTF-8";
        QTest::addRow("control characters in one byte in ten less one") << times("\x01", 10) + times("a", 89)
                                                                        << refused;
        // The 100 bytes are nothing but these five characters, so counting even one of them as a
        // control character would give 20 % and a refusal.
        QTest::addRow("tab to carriage return are text") << times("\t\n\v\f\r", 20) << "UTF-8";
        // The four values sit at the edges of the ranges: 08 just below tab, 0E just above
        // carriage return, 1F just below the blank, and DEL. Two among ten bytes are 20 %, well
        // over the limit, so each row depends only on how its character is classed.
        for (const char control : {'\x08', '\x0E', '\x1F', '\x7F'})
            QTest::addRow("0x%02X is a control character", control) << times(QByteArray(1, control), 2) + "abcdefgh"
                                                                    << refused;
        // Counted in letters, not bytes, in UTF-16.
        QTest::addRow("UTF-16 with control characters in one letter in ten")
            << "\xFF\xFE" + times(QByteArray("\x01\0", 2), 10) + times(QByteArray("a\0", 2), 90) << "UTF-16LE";
        // 10 of 99 letters is over one in ten, but 10 of the 198 bytes after the mark is only
        // about 5 %. Counting bytes would let this row through, so it tells the two ways of
        // counting apart.
        QTest::addRow("UTF-16 with control characters in one letter in ten less one")
            << "\xFF\xFE" + times(QByteArray("\x01\0", 2), 10) + times(QByteArray("a\0", 2), 89) << refused;

        // One letter each of two, three and four bytes, so the rows below can tell counting
        // letters from counting bytes.
        const QByteArray u = "\xC3\xBC", euro = "\xE2\x82\xAC", emoji = "\xF0\x9F\x98\x80";
        // Three good letters against two stray bytes is the narrowest win; the next row has two
        // against two, and a tie is a loss.
        QTest::addRow("one good letter more than stray bytes") << times(u, 3) + "\xFC \xFC" << "UTF-8";
        QTest::addRow("as many good letters as stray bytes") << times(u, 2) + "\xFC \xFC" << "Windows-1252";
        // Three stray bytes beat two good letters. Counted by lines there would be one bad line
        // against two letters, and the file would wrongly stay UTF-8.
        QTest::addRow("stray bytes on one line each count") << times(u, 2) + "\xFC\xFC\xFC" << "Windows-1252";
        // One letter ties with one stray byte and loses. Counted in bytes it would be three
        // against one and come out as UTF-8; the four-byte row below works the same way.
        QTest::addRow("a letter of three bytes is one letter") << euro + "\xFC" << "Windows-1252";
        QTest::addRow("a letter of four bytes is one letter") << emoji + "x\xFC" << "Windows-1252";
        QTest::addRow("two long letters, one stray byte") << euro + emoji + "\xFC" << "UTF-8";

        // 40 pairs; "a\0" has its zero second, "\0x" first, "bc" none.
        const QByteArray second("a\0", 2), first("\0x", 2), none("bc");
        // Ten of 40 pairs is exactly a quarter. With nine the UTF-16 guess fails, and the zero
        // bytes that are left count as NUL bytes in one-byte text, hence the refusal in the next
        // row.
        QTest::addRow("a zero byte in one pair in four") << times(second, 10) + times(none, 30) << "UTF-16LE (no BOM)";
        QTest::addRow("a zero byte in one pair in four less one") << times(second, 9) + times(none, 31) << refused;
        QTest::addRow("zeros first in one pair in four") << times(first, 10) + times(none, 30) << "UTF-16BE (no BOM)";
        // Five zeros on the other side are exactly a quarter of 20 and are let pass; six in the
        // next row are too many. The filler pairs shrink from 15 to 14 to keep the total at 40.
        QTest::addRow("zeros on the other side a quarter as often")
            << times(second, 20) + times(first, 5) + times(none, 15) << "UTF-16LE (no BOM)";
        QTest::addRow("zeros on the other side more than a quarter as often")
            << times(second, 20) + times(first, 6) + times(none, 14) << refused;
    }
    void thresholds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, outcome);
        // An encoding name and a refusal share one string, so a single comparison covers both
        // outcomes. The refusal's wording is left to notText.
        QString found;
        try {
            found = decodeText(bytes).encoding;
        } catch (const Failure &) {
            found = QStringLiteral("refused");
        }
        QCOMPARE(found, outcome);
    }

    void textWithAFewControlCharacters()
    {
        // A form feed, tabs and one escape sequence in a line of words are text.
        const DecodedText decoded = decodeText(QByteArray("dog\tHund\fcat\tKatze\x1B[0m\n"));
        QCOMPARE(decoded.encoding, QStringLiteral("UTF-8"));
    }

    void separator_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("separator");
        QTest::addRow("tab") << "dog\tHund\ncat\tKatze\n" << "\t";
        // The first line has two commas and one semicolon, but the second has no comma at all.
        // Being on each line outweighs the larger number.
        QTest::addRow("semicolon, commas inside words") << "dog, big;Hund, groß\ncat;Katze\n" << ";";
        QTest::addRow("comma") << "dog,Hund\ncat,Katze" << ",";
        // Three semicolons are all inside quotes, while each line has one comma outside them. A
        // plain count of characters would choose the semicolon.
        QTest::addRow("quoted semicolons are not counted")
            << "\"a;b;c\",x\n\"d;e\",y\n" << ",";
        QTest::addRow("on every line beats on some") << "a;b,c\nd;e\nf;g\n" << ";";
        // Tab and semicolon each occur once on both lines, so only the order of preference
        // decides.
        QTest::addRow("tab wins a tie") << "a\tb;c\nd\te;f\n" << "\t";
        // Without a separator in the text the answer is still usable: tab, which leaves each line
        // as a single cell.
        QTest::addRow("one column") << "dog\ncat\n" << "\t";
        QTest::addRow("a blank line between rows changes nothing") << "dog,Hund\n\ncat;x,Katze\n" << ",";
    }
    void separator()
    {
        QFETCH(QString, text);
        QFETCH(QString, separator);
        // Wrapped in a QString so that both sides have the same type, which QCOMPARE needs, and a
        // failure prints the separator.
        QCOMPARE(QString(detectSeparator(text)), separator);
    }

    void records_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("records");
        // The last record has no line break after it and must still be read; each CRLF or LF moves
        // the line number by one.
        QTest::addRow("CRLF and LF") << "a\tb\r\nc\td\ne\tf" << QStringList{"1:a|b", "2:c|d", "3:e|f"};
        QTest::addRow("quoted separator and doubled quotes")
            << "\"x\ty\"\t\"say \"\"hi\"\"\"\n" << QStringList{"1:x\ty|say \"hi\""};
        QTest::addRow("line break inside quotes keeps the record whole")
            << "\"two\nlines\"\tb\nc\td\n" << QStringList{"1:two\nlines|b", "3:c|d"};
        QTest::addRow("blank lines skipped, line numbers kept") << "a\tb\n\n\t\nc\td\n" << QStringList{"1:a|b", "4:c|d"};
        QTest::addRow("unquoted trimmed, quoted kept") << "  a \t\" b \"\n" << QStringList{"1:a| b "};
        // A quote opens a quoted cell only where the cell begins; after the 5 it is an ordinary
        // letter.
        QTest::addRow("quote inside a word is a letter") << "5\" nail\tNagel\n" << QStringList{"1:5\" nail|Nagel"};
        // The opening quote finds no partner, so the text is read again with the quote as a
        // letter. Otherwise the tab, the "b" and the next line would vanish into a single cell.
        QTest::addRow("a quote that never closes is a letter") << "\"open\tb\nc" << QStringList{"1:\"open|b", "2:c"};
        QTest::addRow("header lines skipped, numbering goes on")
            << "#separator:tab\n#html:false\na\tb\n" << QStringList{"3:a|b"};
        // Lines starting with # are header lines only before the first record, so a word beginning
        // with # is kept further down.
        QTest::addRow("a later # line is a word") << "a\tb\n#x:y\tz\n" << QStringList{"1:a|b", "2:#x:y|z"};
    }
    void records()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, records);
        QCOMPARE(shown(parseDelimited(text, QLatin1Char('\t')).records), records);
    }

    // A quote that never closes is reported where it began, and read as a
    // letter, so the rows after it stay rows.
    void openQuote_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<QStringList>("records");
        QTest::addRow("in a later row") << "a\tb\n\"open\tb\nc\td\n" << 2 << QStringList{"1:a|b", "2:\"open|b", "3:c|d"};
        QTest::addRow("after a quoted line break") << "\"x\ny\"\t1\nz\t\"2\nw\t3" << 3
                                                   << QStringList{"1:x\ny|1", "3:z|\"2", "4:w|3"};
        // The doubled quote after "y" stands for a quote letter inside the cell, so nothing closes
        // it. Read again as letters, the cell keeps its three quotes just as written.
        QTest::addRow("a doubled quote does not close") << "x\t\"y\"\"\n" << 1 << QStringList{"1:x|\"y\"\""};
        // Lines count from 1, which leaves 0 free to mean that no quote was left open.
        QTest::addRow("closed on a later line is fine") << "\"two\nlines\"\tb\n" << 0 << QStringList{"1:two\nlines|b"};
        QTest::addRow("no quotes") << "a\tb\n" << 0 << QStringList{"1:a|b"};
    }
    void openQuote()
    {
        QFETCH(QString, text);
        QFETCH(int, line);
        QFETCH(QStringList, records);
        const DelimitedDocument doc = parseDelimited(text, QLatin1Char('\t'));
        QCOMPARE(doc.openQuoteLine, line);
        QCOMPARE(shown(doc.records), records);
    }

    void nulNeverInAWord()
    {
        // The length of 9 is needed because the text has NUL letters inside it. One is in a plain
        // cell and one in a quoted cell, so both ways of reading a cell must drop it.
        const DelimitedDocument doc = parseDelimited(QString::fromUtf16(u"a\0b\t\"c\0\"\n", 9), QLatin1Char('\t'));
        QCOMPARE(shown(doc.records), QStringList{"1:ab|c"});
    }

    void headerLines()
    {
        // Tab is passed in, but the separator line in the text wins. The semicolons that end the
        // entities are inside quotes, or they would split the cell.
        const DelimitedDocument doc = parseDelimited(QStringLiteral(
            "#separator:semicolon\n#html:true\n#columns:Front;Back;Deck\n#deck column:3\n#tags column:4\n"
            "<b>dog</b>;\"der&nbsp;Hund&lt;m&gt;<br>\";A::B;t\n"));
        QCOMPARE(QString(doc.separator), QStringLiteral(";"));
        QCOMPARE(doc.columnNames, (QStringList{"Front", "Back", "Deck"}));
        // Column numbers in the file count from 1 and are stored from 0: deck column 3 becomes 2,
        // and tags column 4 becomes ignored column 3.
        QCOMPARE(doc.deckColumn, 2);
        QCOMPARE(doc.ignoredColumns, QVector<int>{3});
        QCOMPARE(shown(doc.records), QStringList{QStringLiteral("6:dog|der\u00A0Hund<m>|A::B|t")});
    }

    void headerRow_data()
    {
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<bool>("header");
        QTest::addRow("our own export") << QStringList{"Language", "Category", "English", "Article", "Foreign"} << true;
        // Lower case "english" counts as a known name, so the comparison is not bound to letter
        // case. One known name beside an ordinary word is not enough, as the "Hund" row below
        // shows.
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
        // The word must never come out empty, so an article with nothing after it is taken as the
        // word itself. The same goes for the pair "der/die" in the last row.
        QTest::addRow("article alone stays whole") << "die" << "" << "die";
        QTest::addRow("article letters inside a word") << "derart" << "" << "derart";
        QTest::addRow("no article") << "laufen" << "" << "laufen";
        QTest::addRow("an article of two words is never split off") << "two words apart" << "" << "two words apart";
        QTest::addRow("letter case aside, written as the word has it") << "DER Hund" << "DER" << "Hund";
        QTest::addRow("elided article before a blank") << "l' arbre" << "l'" << "arbre";
        QTest::addRow("blanks after the article") << "der \t Hund" << "der" << "Hund";
        // A pair is split off only if both halves are known articles; it is kept as written, slash
        // and letter case included.
        QTest::addRow("two articles of one noun") << "der/die Teil" << "der/die" << "Teil";
        QTest::addRow("two articles, letter case aside") << "Der/DIE Teil" << "Der/DIE" << "Teil";
        QTest::addRow("one of two is no article") << "der/das Teil" << "" << "der/das Teil";
        QTest::addRow("a pair with an empty part") << "der/ Teil" << "" << "der/ Teil";
        QTest::addRow("a word with a slash") << "km/h" << "" << "km/h";
        QTest::addRow("two articles alone stay whole") << "der/die" << "" << "der/die";
    }
    void splitArticles()
    {
        QFETCH(QString, foreign);
        QFETCH(QString, article);
        QFETCH(QString, word);
        ArticleSplitter splitter;
        // "das" is left out, which the row with "der/das Teil" depends on. The empty entry must
        // not match the start of each word or the empty half of "der/", and the entry of two words
        // must be ignored.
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
        // The positions 0, 1 and 2 are the same numbers the entries use as gender, as the 0, 1 and
        // 2 for Hund, Katze and Haus below show.
        QCOMPARE((QStringList{german.definite[0], german.definite[1], german.definite[2]}),
                 (QStringList{"der", "die", "das"}));
        QVERIFY(german.articles.contains(QStringLiteral("eine")));
        QCOMPARE(doc.entries.size(), 6);
        QStringList entries;
        for (const KvtmlEntry &entry : doc.entries) {
            // A missing translation prints as an empty string and a missing gender as -1, as in
            // the "tree" entry. The number has its own arg call because the form with several
            // arguments takes only strings.
            entries << QStringLiteral("%1|%2|%3|%4")
                           .arg(entry.texts.value("0"), entry.texts.value("1"), entry.lesson)
                           .arg(entry.genders.value("1", -1));
        }
        // readKvtml leaves "die Katze" whole; splitting articles happens later, when the words are
        // prepared. Nested lessons become one path joined by " / ", and an entry in no lesson has
        // an empty one.
        QCOMPARE(entries, (QStringList{"dog|Hund|Unit 1 / Animals|0", "cat|die Katze|Unit 1 / Animals|1",
                                       "house|Haus|Unit 1|2", "to run|laufen|Verbs|-1", "thank you|danke & bitte||-1",
                                       "tree||Verbs|-1"}));
    }

    // KVTML keeps the article inside the foreign text: written out, then
    // imported again with --split-articles, as a learner moves words.
    void kvtmlArticles_data()
    {
        // These rows belong to kvtmlArticles, further down; Qt Test pairs the two by name, so
        // renaming one without the other would leave that test without its rows.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("article");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("text"); // as written in the file
        QTest::addRow("article and word with a blank") << "German" << "der" << "Hund" << "der Hund";
        QTest::addRow("elided article joins without a blank") << "French" << "l'" << "arbre" << "l'arbre";
        QTest::addRow("typographic apostrophe") << "French" << "l’" << "école" << "l’école";
        QTest::addRow("elided, a language the file alone declares") << "Catalan" << "l'" << "arbre" << "l'arbre";
        QTest::addRow("no article") << "German" << "" << "laufen" << "laufen";
        QTest::addRow("two articles") << "German" << "der/das" << "Teil" << "der/das Teil";
        QTest::addRow("two articles, a language the file alone declares") << "Catalan" << "el/la" << "mar"
                                                                         << "el/la mar";
    }

    // A KVTML noun whose gender gives one article and whose text starts
    // with it and another keeps both; so does a pair in its own column.
    void kvtmlGenderWithTwoArticles_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("gender");
        QTest::addColumn<QString>("article");
        QTest::addColumn<QString>("word");
        QTest::addRow("gender's article first") << "der/das Teil" << 0 << "der/das" << "Teil";
        QTest::addRow("gender's article second") << "der/das Teil" << 2 << "der/das" << "Teil";
        // Gender 1 gives "die", which is in neither half of the pair. The text is therefore left
        // whole as the word, and the gender still supplies the article.
        QTest::addRow("pair without the gender's article") << "der/das Teil" << 1 << "die" << "der/das Teil";
        // The article in the text is the one the gender gives, so it is taken off the word and not
        // stored twice. In the next row the text has none, and it comes from the gender alone.
        QTest::addRow("gender's article alone") << "das Teil" << 2 << "das" << "Teil";
        QTest::addRow("no article in the text") << "Teil" << 2 << "das" << "Teil";
    }
    void kvtmlGenderWithTwoArticles()
    {
        QFETCH(QString, text);
        QFETCH(int, gender);
        QFETCH(QString, article);
        QFETCH(QString, word);
        KvtmlDocument doc;
        doc.title = QStringLiteral("Nouns");
        KvtmlIdentifier english;
        english.id = QStringLiteral("0");
        english.name = QStringLiteral("English");
        KvtmlIdentifier german;
        german.id = QStringLiteral("1");
        german.name = QStringLiteral("German");
        // The index is the gender number, so a row with gender 2 picks "das". Texts and genders of
        // the entry are found by the identifier's id, "1" for German.
        german.definite[0] = QStringLiteral("der");
        german.definite[1] = QStringLiteral("die");
        german.definite[2] = QStringLiteral("das");
        german.articles = QStringList{"der", "die", "das"};
        doc.identifiers << english << german;
        KvtmlEntry entry;
        entry.id = QStringLiteral("0");
        entry.texts.insert(QStringLiteral("0"), QStringLiteral("part"));
        entry.texts.insert(QStringLiteral("1"), text);
        entry.genders.insert(QStringLiteral("1"), gender);
        doc.entries << entry;
        const ImportTable table = tableFromKvtml(doc, QStringLiteral("nouns.kvtml"));
        // No articles are added to the splitter handed over, so what is split off has to come from
        // the document's own articles and gender.
        const PreparedImport prepared = prepareWords(table, defaultChoices(table), ArticleSplitter());
        QCOMPARE(prepared.words.size(), 1);
        QCOMPARE(prepared.words.at(0).article, article);
        QCOMPARE(prepared.words.at(0).foreign, word);
    }

    void mapAlternatives_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("mapped");
        QTest::addRow("comma and blank") << "Bank, Sitzbank" << ", " << "Bank; Sitzbank";
        // Blanks around an alternative are trimmed, so the two blanks before "c" do not reach the
        // result.
        QTest::addRow("comma, three alternatives") << "a, b,  c" << ", " << "a; b; c";
        // The separator is the comma with its blank, which keeps decimal commas whole.
        QTest::addRow("comma without a blank stays") << "1,5 Liter" << ", " << "1,5 Liter";
        QTest::addRow("comma inside parentheses stays") << "(sich, einander) treffen, sehen" << ", "
                                                        << "(sich, einander) treffen; sehen";
        QTest::addRow("slash") << "Bank/Sitzbank" << "/" << "Bank; Sitzbank";
        QTest::addRow("slash with blanks") << "Bank / Sitzbank" << "/" << "Bank; Sitzbank";
        QTest::addRow("slash chosen maps km/h too") << "km/h" << "/" << "km; h";
        QTest::addRow("slash not chosen") << "km/h" << ", " << "km/h";
        QTest::addRow("no separator chosen") << "Bank, Sitzbank / Ruhebank" << "" << "Bank, Sitzbank / Ruhebank";
        // Only separators the function knows are mapped; another string leaves the text as it is
        // instead of being split on.
        QTest::addRow("a separator this program does not offer") << "a|b" << "|" << "a|b";
        // Splitting would leave no alternative at all, and an empty word is worse than an odd one,
        // so the text is returned unchanged.
        QTest::addRow("nothing but a slash stays") << "/" << "/" << "/";
        QTest::addRow("an empty alternative dropped") << "Bank/" << "/" << "Bank";
        // The blanks at both ends survive because trimming is part of splitting, and there is
        // nothing to split.
        QTest::addRow("no separator in the text: untouched") << " Bank " << "/" << " Bank ";
        QTest::addRow("already separated") << "Bank; Sitzbank" << ", " << "Bank; Sitzbank";
        // The slash is still inside four open parentheses, so it is not a border between
        // alternatives.
        QTest::addRow("a parenthesis never closed") << "((((a/b" << "/" << "((((a/b";
        // A closing parenthesis with none open must not push the depth below zero; if it did, the
        // slash would no longer count as being outside.
        QTest::addRow("closing before opening") << ")/(" << "/" << "); (";
        QTest::addRow("nothing but separators") << ", , , " << ", " << ", , , ";
        QTest::addRow("a million slashes") << QString(1000000, QLatin1Char('/')) << "/"
                                           << QString(1000000, QLatin1Char('/'));
        // The trailing slash leaves an empty alternative that is dropped, so a million letters are
        // joined by 999999 separators. At this size, work that grows with the square of the length
        // would be plain to see.
        QTest::addRow("a million alternatives") << QString("a/").repeated(1000000) << "/"
                                                << QString("a; ").repeated(999999) + QLatin1Char('a');
    }
    void mapAlternatives()
    {
        QFETCH(QString, text);
        QFETCH(QString, separator);
        QFETCH(QString, mapped);
        // The leading :: is required: inside the class the plain name finds this test slot, which
        // takes no arguments, and the call would not compile.
        QCOMPARE(::mapAlternatives(text, separator), mapped);
    }

    // The separator chosen applies to both word columns, after a pair of
    // articles is split off, and to no article column.
    void alternativesInAnImport_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("stored"); // english|article|foreign
        QTest::addRow("comma in both columns") << "bench, seat\t\tBank, Sitzbank" << ", "
                                               << "bench; seat||Bank; Sitzbank";
        // The order of steps matters. Mapped first, the text would become "der; die Teil; Stück"
        // and the pair of articles could no longer be recognised.
        QTest::addRow("slash after two articles") << "part\t\tder/die Teil/Stück" << "/"
                                                  << "part|der/die|Teil; Stück";
        QTest::addRow("article column keeps its slash") << "part\tder/die\tTeil/Stück" << "/"
                                                        << "part|der/die|Teil; Stück";
        QTest::addRow("slash not chosen") << "speed\t\tkm/h" << ""
                                          << "speed||km/h";
        QTest::addRow("comma chosen, slash kept") << "speed, pace\t\tkm/h" << ", "
                                                  << "speed; pace||km/h";
    }
    void alternativesInAnImport()
    {
        QFETCH(QString, line);
        QFETCH(QString, separator);
        QFETCH(QString, stored);
        // The first line is declared a header, so it names the columns and is not imported as a
        // word; that is why exactly one word is expected below. An empty article shows as two tabs
        // in a row.
        const ImportTable table =
            tableFromDelimited(parseDelimited(QStringLiteral("English\tArticle\tForeign\n") + line + QLatin1Char('\n'),
                                              QLatin1Char('\t')),
                               QStringLiteral("words.txt"), HeaderRow::Yes);
        ImportChoices choices = defaultChoices(table);
        choices.language = QStringLiteral("German");
        choices.splitArticles = true;
        choices.alternativesSeparator = separator;
        ArticleSplitter splitter;
        splitter.addArticles({"der", "die"});
        const PreparedImport prepared = prepareWords(table, choices, splitter);
        // QCOMPARE leaves the function on a mismatch, which keeps at(0) from being reached on an
        // empty list.
        QCOMPARE(prepared.words.size(), 1);
        const ImportWord &word = prepared.words.at(0);
        QCOMPARE(QStringList({word.english, word.article, word.foreign}).join(QLatin1Char('|')), stored);
    }
    void kvtmlArticles()
    {
        QFETCH(QString, language);
        QFETCH(QString, article);
        QFETCH(QString, word);
        QFETCH(QString, text);
        TestEnvironment env;
        {
            // The inner block ends the life of this database object before the file is read back
            // and a second database is opened.
            auto db = Database::open(env.makeDatabase());
            const qint64 category = addCategory(*db, QStringLiteral("Words"), addLanguage(*db, language));
            // An empty article in the row is stored as a null value, not as empty text.
            addWord(*db, category, QStringLiteral("english"), article.isEmpty() ? QVariant() : QVariant(article), word);
            QCOMPARE(exportKvtml(*db, env.path(QStringLiteral("out.kvtml")), {ExportSelection::Category, category}), 1);
        }
        QFile file(env.path(QStringLiteral("out.kvtml")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const KvtmlDocument doc = readKvtml(file.readAll());
        QCOMPARE(doc.entries.size(), 1);
        // The written form is checked before the import, so a wrong join such as "l' arbre" shows
        // here, even if the splitter would have put it right again.
        QCOMPARE(doc.entries.at(0).texts.value("1"), text);

        // The import goes into a database of its own, so the row read at the end cannot be the one
        // that was exported.
        const QString back = env.makeDatabase(QStringLiteral("back.mdb"));
        QString out;
        QTextStream stream(&out);
        QCOMPARE(CommandLine::run({"velko-vocabulary", "--database", back, "--import", file.fileName(), "--split-articles"},
                                  stream, stream),
                 int(CommandLine::Success));
        auto db = Database::open(back);
        auto rs = db->OpenRecordset(QStringLiteral("SELECT Article, WordForeign FROM Words"), Db::dbOpenSnapshot);
        QVERIFY(!rs->EOF_());
        // toString turns a null into an empty string, so for the row without an article this
        // comparison does not tell a null from empty text.
        QCOMPARE(rs->Field(QStringLiteral("Article")).toString(), article);
        QCOMPARE(rs->Field(QStringLiteral("WordForeign")).toString(), word);
    }

    // Which lesson an entry goes to: the lessons' own tree, entries "0" (dog)
    // and "1" (cat) as <entries> holds them.
    void kvtmlLessons_data()
    {
        QTest::addColumn<QByteArray>("lessons");
        QTest::addColumn<QStringList>("entries");
        // "cat" is in both lessons and stays with A, the first in the file; "dog" is only in B.
        QTest::addRow("listed in two lessons: the first")
            << QByteArray("<container><name>A</name><entry id=\"1\"/></container>"
                          "<container><name>B</name><entry id=\"0\"/><entry id=\"1\"/></container>")
            << QStringList{"dog|B", "cat|A"};
        QTest::addRow("listed in a lesson, then in its sublesson: the lesson")
            << QByteArray("<container><name>A</name><entry id=\"0\"/>"
                          "<container><name>B</name><entry id=\"0\"/><entry id=\"1\"/></container></container>")
            << QStringList{"dog|A", "cat|A / B"};
        // The name of A comes after its sublesson, so the path "A / B" can be put together only
        // once the outer container has been read. "cat" is in no lesson and gets an empty path.
        QTest::addRow("named after its sublessons")
            << QByteArray("<container><container><name>B</name><entry id=\"0\"/></container><name>A</name></container>")
            << QStringList{"dog|A / B", "cat|"};
    }
    void kvtmlLessons()
    {
        QFETCH(QByteArray, lessons);
        QFETCH(QStringList, entries);
        // The document has no identifiers at all, and its texts must still be found under their
        // translation id.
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
        // The entity is declared but never used, so the declaration alone has to cause the
        // refusal, before an entity could be expanded.
        QTest::addRow("entity expansion") << QByteArray("<!DOCTYPE kvtml [<!ENTITY a \"aaaa\">]><kvtml version=\"2.0\"/>")
                                          << "Entity declarations are not accepted";
        QTest::addRow("undeclared entity") << QByteArray("<kvtml version=\"2.0\"><x>&nope;</x></kvtml>") << "Line 1";
        // The root is complete and valid by itself; the reader notices the second element only if
        // it goes on to the end of the data.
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
            // Only a part of the message is compared, as the rest may be the XML parser's own
            // wording. The second check holds each refusal to starting with its line, including
            // those about the root or version.
            QVERIFY2(failure.message().contains(message), qPrintable(failure.message()));
            QVERIFY2(failure.message().startsWith(QLatin1String("Line ")), qPrintable(failure.message()));
        }
    }

    void brokenFixture()
    {
        try {
            // Here the file is read by its path through readImportFile, and the parser's position
            // has to come through unchanged at the start of the message.
            readImportFile(fixture(QStringLiteral("broken.kvtml")));
            QFAIL("the file was read");
        } catch (const Failure &failure) {
            QVERIFY2(failure.message().startsWith(QLatin1String("Line 5, column")), qPrintable(failure.message()));
        }
    }
};

// The .moc file is included after the class because a Q_OBJECT class defined in a source file has
// its generated code compiled together with that file; without it the link would fail.
VELKO_TEST_GUILESS_MAIN(tst_WordListFormats)
#include "tst_wordlistformats.moc"
