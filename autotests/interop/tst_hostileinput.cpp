// Files nobody means to import, named to --import: a pipe, a device, a
// folder, programs and databases, and text that is broken in the ways real
// files are.  Each is refused at once with a message that says why (exit
// 1, the database byte for byte as it was) or read as the text it is.
#include "common/PipeWatchdog.h"
#include "common/TestEnvironment.h"
#include "db/Database.h"
#include "interop/CommandLine.h"
#include "interop/ImportTable.h"
#include "common/TestMain.h"

#include <QtTest>

namespace {

// What commandLine() puts at the path it names to --import. The test table has no column of this
// type, so a row stores the value as int and the switch casts it back. Bytes is the one kind that
// writes the row's "bytes" column to a file.
enum class Kind { Bytes, Pipe, Device, Folder, OwnProgram, Database, Huge };

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every word as "Category: english|foreign", in ID order.
QStringList storedWords(const QString &path)
{
    // The inner join leaves out a word whose category row is missing, so such a word shows up as a
    // missing entry in the comparison. Ordering by ID gives the order of storing, which for an
    // import is the order of the lines in the file.
    auto db = Database::open(path);
    auto rs = db->OpenRecordset(QStringLiteral("SELECT Categories.Category AS C, Words.WordEnglish AS E, "
                                               "Words.WordForeign AS F FROM Words JOIN Categories "
                                               "ON Words.Category = Categories.ID ORDER BY Words.ID"),
                                Db::dbOpenSnapshot);
    QStringList out;
    for (; !rs->EOF_(); rs->MoveNext()) {
        out << QStringLiteral("%1: %2|%3").arg(rs->Field(QStringLiteral("C")).toString(),
                                               rs->Field(QStringLiteral("E")).toString(),
                                               rs->Field(QStringLiteral("F")).toString());
    }
    db->Close();
    return out;
}

// Writes no byte order mark, so the reader has to tell the byte order from the data alone. For
// example "ü", U+00FC, becomes FC 00 in little endian and 00 FC in big endian.
QByteArray utf16Bytes(const QString &text, bool bigEndian)
{
    QByteArray bytes;
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
        // The explicit length of 1 matters: the high byte of a Latin letter is 0, and a QByteArray
        // made from a plain C string would end there and lose it.
        bytes += bigEndian ? QByteArray{&high, 1} + QByteArray{&low, 1} : QByteArray{&low, 1} + QByteArray{&high, 1};
    }
    return bytes;
}

} // namespace

// Each row of commandLine_data() is one run of commandLine(): it makes a database holding one old
// word, puts the hostile thing in place, calls the command line within this process and then
// compares both output streams, the exit code and the database. A row that adds no words demands
// an unchanged database file; a row that adds some lists what must follow the old word.
class tst_HostileInput : public QObject
{
    Q_OBJECT
private slots:
    void commandLine_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("bytes"); // the file's, for Kind::Bytes
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("err");      // contained in standard error ("" : empty)
        QTest::addColumn<QString>("out");      // contained in standard output
        QTest::addColumn<QStringList>("added"); // words stored; none: the file is left byte for byte

        const int bytes = int(Kind::Bytes);
        const QString pair = QStringLiteral("dog\tHund\nbridge\tBrücke\n");
        const QStringList pairStored{"Imported: dog|Hund", "Imported: bridge|Brücke"};
        QTest::addRow("a pipe: no wait") << int(Kind::Pipe) << QByteArray() << 1
                                         << "this is a pipe, not a file: only regular files are imported." << "" << QStringList();
        QTest::addRow("a device that never ends") << int(Kind::Device) << QByteArray() << 1
                                                  << "/dev/zero: this is a device, not a file" << "" << QStringList();
        QTest::addRow("a folder") << int(Kind::Folder) << QByteArray() << 1 << "this is a folder, not a word list." << ""
                                  << QStringList();
        QTest::addRow("this test program") << int(Kind::OwnProgram) << QByteArray() << 1
                                           << "Not a text file: a NUL byte at byte offset " << "" << QStringList();
        QTest::addRow("the database itself") << int(Kind::Database) << QByteArray() << 1
                                               << "this is the vocabulary database that is open" << "" << QStringList();
        QTest::addRow("over 512 MB, refused before it is read")
            << int(Kind::Huge) << QByteArray() << 1 << "the file is 513 MB; files over 512 MB are not imported." << ""
            << QStringList();
        QTest::addRow("empty") << bytes << QByteArray() << 1 << "the file holds no words." << "" << QStringList();
        // The length is given because the literal holds a NUL and would be cut there. "dog", tab,
        // "Hund" and the line feed fill offsets 0 to 8 and "cat" 9 to 11, so the NUL is at 12; the
        // whole is 20 bytes.
        QTest::addRow("a NUL byte among words") << bytes << QByteArray("dog\tHund\ncat\0\tKatze\n", 20) << 1
                                                << "Not a text file: a NUL byte at byte offset 12." << "" << QStringList();
        QTest::addRow("control characters") << bytes << QByteArray("\x1B[2J\x01\x02\x03\x04\x05\x06") << 1
                                            << "control characters, the first at byte offset 0." << "" << QStringList();
        QTest::addRow("UTF-16LE without BOM") << bytes << utf16Bytes(pair, false) << 0 << ""
                                              << "read as UTF-16LE (no BOM), separated by tab." << pairStored;
        QTest::addRow("UTF-16BE without BOM") << bytes << utf16Bytes(pair, true) << 0 << ""
                                              << "read as UTF-16BE (no BOM), separated by tab." << pairStored;
        // The literal is split after \xBC and \x9F because a hex escape takes in every hex digit
        // that follows, and the "c" of "cke" and the "e" are such digits. The byte FF cannot occur
        // in UTF-8 and becomes U+FFFD. This row succeeds with exit code 0 although standard error
        // holds a warning, and the last line shows that reading goes on after the bad one.
        QTest::addRow("a stray byte in UTF-8: kept, line named")
            << bytes << QByteArray("dog\tHund\nbridge\tBr\xC3\xBC" "cke\nbad\tb\xFF" "se\ngreeting\tGr\xC3\xBC\xC3\x9F" "e\n")
            << 0 << "list.txt: Line 3 has bytes that are not UTF-8" << "read as UTF-8, separated by tab."
            << QStringList{"Imported: dog|Hund", "Imported: bridge|Brücke", QStringLiteral("Imported: bad|b\uFFFDse"),
                           "Imported: greeting|Grüße"};
        // The good line before the quote is not stored either: the file is refused as a whole.
        QTest::addRow("a quote that never closes")
            << bytes << QByteArray("dog\tHund\n\"cat\tKatze\nbird\tVogel\n") << 1
            << "the quote that begins on line 2 is never closed; nothing was imported." << "" << QStringList();
    }
    void commandLine()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, bytes);
        QFETCH(int, code);
        QFETCH(QString, err);
        QFETCH(QString, out);
        QFETCH(QStringList, added);
        TestEnvironment env;
        const QString db = env.makeDatabase(QStringLiteral("words.mdb"));
        {
            // The old word proves that a refused import leaves existing data alone and that a
            // successful one adds to it.
            auto open = Database::open(db);
            addWord(*open, addCategory(*open, QStringLiteral("Old"), addLanguage(*open, QStringLiteral("German"))),
                    QStringLiteral("old"), QVariant(), QStringLiteral("alt"));
            open->Close();
        }
        Database::open(db)->Close(); // the first open after a change makes the words' sort keys
        // Taken after the extra open, so that what the open itself writes is not mistaken for a
        // change made by the import.
        const QByteArray before = bytesOf(db);

        QString path = env.path(QStringLiteral("list.txt"));
        // Declared outside the switch so that the pipe still exists while the import runs; it
        // stays null for the other kinds.
        std::unique_ptr<PipeWatchdog> pipe;
        switch (Kind(kind)) {
        case Kind::Bytes: {
            // The braces of this case end the file's life here, which closes it and writes out its
            // buffer before the import reads the path.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
            break;
        }
        case Kind::Pipe:
            pipe = std::make_unique<PipeWatchdog>(path);
            QVERIFY(pipe->made());
            break;
        case Kind::Device:
            path = QStringLiteral("/dev/zero");
            break;
        case Kind::Folder:
            // The folder takes the name list.txt itself, so the path needs no change.
            QVERIFY(QDir(env.folder()).mkdir(QStringLiteral("list.txt")));
            break;
        case Kind::OwnProgram:
            path = QCoreApplication::applicationFilePath();
            break;
        case Kind::Database:
            path = db;
            break;
        case Kind::Huge: {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // One megabyte past the limit, which makes the 513 MB that the expected message names.
            QVERIFY(file.resize(maxImportFileSize + (1 << 20))); // sparse: no disk used
            break;
        }
        }

        QString output, errors;
        QTextStream outStream(&output), errStream(&errors);
        const int exitCode = CommandLine::run({QStringLiteral("velko-vocabulary"), QStringLiteral("--database"), db,
                                               QStringLiteral("--import"), path, QStringLiteral("--language"),
                                               QStringLiteral("German"), QStringLiteral("--category"),
                                               QStringLiteral("Imported")},
                                              outStream, errStream);
        outStream.flush();
        errStream.flush();
        // Checked first because a failed check leaves the function: a wait on the pipe is then
        // reported as such and not as a wrong message.
        if (pipe)
            QVERIFY2(!pipe->released(), "the import waited on the pipe");
        QVERIFY2(errors.contains(err), qPrintable(errors));
        // Any text contains the empty string, so the check above passes for a row with an empty
        // "err" whatever was printed. This one makes such a row demand an empty standard error. An
        // empty "out" has no such counterpart and accepts any output.
        QCOMPARE(errors.isEmpty(), err.isEmpty());
        QVERIFY2(output.contains(out), qPrintable(output));
        QCOMPARE(exitCode, code);
        // Comparing bytes is stricter than comparing words: it also catches a new category,
        // language or setting left behind by a refused import.
        if (added.isEmpty())
            QVERIFY(bytesOf(db) == before);
        else
            QCOMPARE(storedWords(db), QStringList{"Old: old|alt"} + added);
    }
};

// The class with Q_OBJECT is defined in this .cpp file, so its moc output has to be included after
// it.
VELKO_TEST_GUILESS_MAIN(tst_HostileInput)
#include "tst_hostileinput.moc"
