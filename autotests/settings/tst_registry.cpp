// The settings store and the numeric settings kept in it.

#include "SettingsFile.h"
#include "common/FullDisk.h"
#include "common/PipeWatchdog.h"
#include "common/TestEnvironment.h"
#include "settings/DatabaseLocation.h"
#include "settings/Registry.h"
#include "settings/basRegistry.h"
#include "common/TestMain.h"

#include <QTest>

using namespace Reg;

namespace {

// Lays the number out lowest byte first, the order in which the store keeps REG_DWORD data:
// dword(5) gives 05 00 00 00. Shifting makes the result the same on every machine, whatever its
// own byte order.
QByteArray dword(quint32 number)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(number >> (8 * i) & 0xFF);
    return bytes;
}

// What readBack() found. When the open or the query fails, data stays empty, so a test that
// expects bytes fails on the comparison as well as on the result code.
struct Read
{
    long result = -1;
    quint32 type = 0;
    QByteArray data;
};

// Reads a value of the settings key through a fresh store object, so that
// only what reached the file counts.
Read readBack(const QString &name, quint32 bufferSize = 1024)
{
    // The object is new at each call and therefore holds nothing in memory from an earlier store()
    // or from a Registry the test keeps open.
    Registry registry;
    Registry::Key key = 0;
    quint32 disposition = 0;
    Read read;
    // The open creates a missing key and writes it to the file. A test that checks the raw file
    // for a missing key must therefore do so before it calls this function.
    read.result = registry.CreateKeyEx(settingsKey(), &key, &disposition);
    if (read.result != ERROR_SUCCESS)
        return read;
    // Filled with 0x55 rather than zeros, so that a terminating NUL the store forgot to write
    // shows up as a wrong byte. A value longer than bufferSize gives ERROR_MORE_DATA and leaves
    // read.data empty.
    QByteArray buffer(bufferSize, '\x55');
    quint32 size = bufferSize;
    read.result = registry.QueryValueEx(key, name, &read.type, buffer.data(), &size);
    // The query has replaced size, the room offered, with the number of bytes stored. For text
    // this includes the NUL, so "abc" comes back as four bytes.
    if (read.result == ERROR_SUCCESS)
        read.data = buffer.left(size);
    registry.CloseKey(key);
    return read;
}

// Stores one value through a Registry of its own and returns the first error met. To a test that
// already holds a Registry this acts as a second instance of the program, which
// changeMadeMeanwhileIsRead() makes use of.
long store(const QString &name, quint32 type, const QByteArray &data)
{
    Registry registry;
    Registry::Key key = 0;
    if (const long result = registry.CreateKeyEx(settingsKey(), &key, nullptr); result != ERROR_SUCCESS)
        return result;
    // data.size() does not count the NUL that QByteArray keeps behind its bytes, so "/x.mdb" is
    // handed over as six bytes without one. A test that wants the NUL stored must count it in, as
    // QByteArray("/x.mdb", 7) does.
    const long result = registry.SetValueEx(key, name, type, data.constData(), quint32(data.size()));
    registry.CloseKey(key);
    return result;
}

// Builds a new QFileInfo for each call, because QFileInfo keeps the times it has once read and a
// kept object would go on reporting the old one.
QDateTime modified(const TestEnvironment &env)
{
    return QFileInfo(env.settingsFile()).fileTime(QFileDevice::FileModificationTime);
}

// The "Sort" value as `registry` reads it through an open of the key: the
// number, -1 when there is none, or minus the error of the open.
qint32 sortAsRead(Registry &registry)
{
    Registry::Key key = 0;
    // An open error is returned negated, which keeps it apart from a number read and from the -1
    // for a missing value. It is returned before CloseKey, since a failed open leaves no handle to
    // close.
    if (const long result = registry.CreateKeyEx(settingsKey(), &key, nullptr); result != ERROR_SUCCESS)
        return -qint32(result);
    // Starts at zero because the store fills only as many bytes as the value has; the rest of the
    // number must be zero. The value is copied as raw bytes, so a value of more than four bytes
    // does not fit and counts as none.
    quint32 number = 0;
    quint32 size = sizeof number;
    const long result = registry.QueryValueEx(key, QStringLiteral("Sort"), nullptr, reinterpret_cast<char *>(&number),
                                              &size);
    registry.CloseKey(key);
    return result == ERROR_SUCCESS ? qint32(number) : -1;
}

} // namespace

// Each test slot makes its own TestEnvironment and so begins with a fresh configuration folder; no
// slot relies on what another left behind. Qt Test runs a slot once for each row its _data partner
// adds, and QFETCH finds a column by its name and exact type, so the two must be changed together.
class TestRegistry : public QObject
{
    Q_OBJECT

private slots:
    void storeLivesInTheConfigurationFolder();
    void creatingAKeyPersistsIt();
    void valuesRoundTripThroughTheFile_data();
    void valuesRoundTripThroughTheFile();
    void queryFillsTheCallersBuffer_data();
    void queryFillsTheCallersBuffer();
    void handEditedFileIsRead_data();
    void handEditedFileIsRead();
    void handlesAreChecked();

    // These slots deal with files that are damaged, blocked, oversized or changed by someone else.
    // The common rule is that the store reports an error or leaves a value out, but does not lose
    // what the user had in the file.
    void unreadableStoreIsNeverOverwritten_data();
    void unreadableStoreIsNeverOverwritten();
    void oneUnreadableValueIsLeftOut_data();
    void oneUnreadableValueIsLeftOut();
    void unreadableValuesAreNamedInOneLine();
    void noRegularFileIsReadWithoutWaiting_data();
    void noRegularFileIsReadWithoutWaiting();
    void storeThatCannotBeWritten_data();
    void storeThatCannotBeWritten();
    void failedWriteKeepsTheOldFile_data();
    void failedWriteKeepsTheOldFile();
    void hugeValueIsReplacedByTheDefault();
    void unchangedFileIsReadOnce_data();
    void unchangedFileIsReadOnce();
    void changeMadeMeanwhileIsRead_data();
    void changeMadeMeanwhileIsRead();
    void storingWhatTheFileHoldsLeavesIt_data();
    void storingWhatTheFileHoldsLeavesIt();

    // These slots go through basRegistry, the numeric layer above the store, which decides when a
    // default takes the place of what is stored and when that default is written back.
    void firstRunWritesTheNumericDefaults();
    void numberIsReadFromWhateverFitsInFourBytes_data();
    void numberIsReadFromWhateverFitsInFourBytes();
    void nullDefaultNeverWrites_data();
    void nullDefaultNeverWrites();
    void optionBeyondSixteenBitsIsReplaced_data();
    void optionBeyondSixteenBitsIsReplaced();
    void setRegistryLongReplacesAnyType();
    void defaultThatIsNoNumberIsReported_data();
    void defaultThatIsNoNumberIsReported();
};

void TestRegistry::storeLivesInTheConfigurationFolder()
{
    TestEnvironment env;
    // Registry() is given no path, so it has to arrive at the environment's folder by itself; env
    // must exist before it is made. With a path it uses that file instead.
    QCOMPARE(Registry().filePath(), env.settingsFile());
    QCOMPARE(Registry(env.path(QStringLiteral("other.reg"))).filePath(), env.path(QStringLiteral("other.reg")));
}

void TestRegistry::creatingAKeyPersistsIt()
{
    TestEnvironment env;
    {
        // The block ends this object's life, so that the second Registry below knows the key from
        // the file alone and has not made it itself.
        Registry registry;
        Registry::Key key = 0;
        quint32 disposition = 0;
        QCOMPARE(registry.CreateKeyEx(settingsKey(), &key, &disposition), ERROR_SUCCESS);
        // The disposition tells whether the call made the key or found it. In the fresh folder the
        // first open makes it, and the second half of the test expects the opposite answer.
        QCOMPARE(disposition, quint32(REG_CREATED_NEW_KEY));
        QCOMPARE(registry.CloseKey(key), ERROR_SUCCESS);
        // It remembers having begun these settings, whatever the letter case
        // asked in; a key only above it it did not make itself.
        QVERIFY(registry.madeKey(settingsKey()));
        QVERIFY(registry.madeKey(settingsKey().toLower()));
        QVERIFY(!registry.madeKey(QStringLiteral("Software\\velko-SOFTWARE")));
    }
    // Only the innermost key gets a heading. Software and velko-SOFTWARE exist through its path
    // alone, which is why the loop below can open a key that no line of the file names.
    QCOMPARE(readSettings(env), "REGEDIT4\n\n" + settingsSection + "\n");

    // Another instance finds the key, and so the keys above it, in any letter case.
    Registry registry;
    for (const QString &path : {settingsKey(), settingsKey().toUpper(), QStringLiteral("Software\\velko-SOFTWARE")}) {
        Registry::Key key = 0;
        quint32 disposition = 0;
        QCOMPARE(registry.CreateKeyEx(path, &key, &disposition), ERROR_SUCCESS);
        QCOMPARE(disposition, quint32(REG_OPENED_EXISTING_KEY));
        registry.CloseKey(key);
    }
    // madeKey() speaks of this object only: it opened the key and did not make it. The comparison
    // after it shows that opening an existing key in other letter case adds no second heading.
    QVERIFY(!registry.madeKey(settingsKey()));
    QCOMPARE(readSettings(env), "REGEDIT4\n\n" + settingsSection + "\n");
}

void TestRegistry::valuesRoundTripThroughTheFile_data()
{
    // A row holds what is stored, the line the file must then show and what a query returns.
    // Stored and returned data differ for text handed over without its NUL: the 11 bytes of
    // "/home/x.mdb" come back as 12.
    QTest::addColumn<QString>("name");
    QTest::addColumn<quint32>("type");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("line"); // how the file shows it
    QTest::addColumn<QByteArray>("readBack");

    // The label goes through "%s" because addRow takes a printf format, in which a percent sign
    // inside a label would be read as a conversion.
    const auto row = [](const char *label, const QString &name, quint32 type, const QByteArray &data,
                        const QByteArray &line, const QByteArray &readBack) {
        QTest::addRow("%s", label) << name << type << data << line << readBack;
    };
    row("dword", "Sort", REG_DWORD, dword(1), "\"Sort\"=dword:00000001", dword(1));
    // The file knows no sign: -2 as 32 bits is fffffffe, written in eight lower-case digits, and
    // the caller turns it back into a signed number.
    row("negative dword", "Sort", REG_DWORD, dword(quint32(-2)), "\"Sort\"=dword:fffffffe", dword(quint32(-2)));
    row("string without NUL", "Database", REG_SZ, "/home/x.mdb", "\"Database\"=\"/home/x.mdb\"",
        QByteArray("/home/x.mdb", 12));
    row("string with NUL", "Database", REG_SZ, QByteArray("/home/x.mdb", 12), "\"Database\"=\"/home/x.mdb\"",
        QByteArray("/home/x.mdb", 12));
    // In the file each backslash is doubled and each quote gets a backslash before it. The text
    // itself is nine characters, C:\a "b"\, and ten bytes with the NUL. Its last backslash must be
    // doubled, or it would escape the closing quote.
    row("backslashes and quotes", "Database", REG_SZ, "C:\\a \"b\"\\", "\"Database\"=\"C:\\\\a \\\"b\\\"\\\\\"",
        QByteArray("C:\\a \"b\"\\", 10));
    // The length is taken with qstrlen because UTF-8 needs several bytes for most of these
    // letters; the 1 added takes in the NUL written at the end of the literal.
    row("any script", "Database", REG_SZ, "/Größe/ドイツ/😀", "\"Database\"=\"/Größe/ドイツ/😀\"",
        QByteArray("/Größe/ドイツ/😀\0", int(qstrlen("/Größe/ドイツ/😀")) + 1));
    // No bytes stored come back as one: a text is returned with its NUL even when it is empty.
    row("empty string", "Database", REG_SZ, "", "\"Database\"=\"\"", QByteArray(1, '\0'));
    // A line break cannot stand inside a quoted line, so such text is written as hex with its type
    // number, 1 for REG_SZ. The bytes are written as handed over, without a NUL, and the NUL is
    // added when they are read: three bytes in, four out.
    row("string with a line break", "Database", REG_SZ, "a\nb", "\"Database\"=hex(1):61,0a,62",
        QByteArray("a\nb", 4));
    // Bytes that are no UTF-8 would not survive as quoted text, so they take the hex form too and
    // come back unchanged, with the NUL added.
    row("string that is no UTF-8", "Database", REG_SZ, "\xff\xfe", "\"Database\"=hex(1):ff,fe",
        QByteArray("\xff\xfe", 3));
    row("binary", "Blob", REG_BINARY, QByteArray("\x00\xff", 2), "\"Blob\"=hex:00,ff", QByteArray("\x00\xff", 2));
    row("empty binary", "Blob", REG_BINARY, QByteArray(), "\"Blob\"=hex:", QByteArray());
    row("expandable string", "Path", REG_EXPAND_SZ, QByteArray("%A%", 4), "\"Path\"=hex(2):25,41,25,00",
        QByteArray("%A%", 4));
    // The dword: form stands for exactly four bytes. Three bytes under the same type are written
    // as hex(4), which keeps both the type and the true length.
    row("short dword", "Sort", REG_DWORD, "\x01\x02\x03", "\"Sort\"=hex(4):01,02,03", "\x01\x02\x03");
    // The number in the brackets is hexadecimal, so type 0x1234 appears as hex(1234). A type
    // unknown to the store is kept and not refused.
    row("type of its own", "Odd", 0x1234, "\x07", "\"Odd\"=hex(1234):07", "\x07");
    // The empty name means the key's default value, which the file shows as @ without quotes.
    row("default value", "", REG_DWORD, dword(5), "@=dword:00000005", dword(5));
    row("name with quotes and backslashes", "a\"b\\c", REG_DWORD, dword(0), "\"a\\\"b\\\\c\"=dword:00000000",
        dword(0));
}

void TestRegistry::valuesRoundTripThroughTheFile()
{
    QFETCH(QString, name);
    QFETCH(quint32, type);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, readBack);
    TestEnvironment env;

    QCOMPARE(store(name, type, data), ERROR_SUCCESS);
    QCOMPARE(settingsValueLines(env), QList<QByteArray>{line});
    // The leading :: is needed: QFETCH has declared a local variable readBack, which hides the
    // function of that name.
    const Read read = ::readBack(name);
    QCOMPARE(read.result, ERROR_SUCCESS);
    QCOMPARE(read.type, type);
    QCOMPARE(read.data, readBack);

    // Writing the file again changes nothing.
    const QByteArray before = readSettings(env);
    // Storing a second value makes a new Registry read the whole file and write it out again, so
    // the first value has to survive being parsed and formatted once more. The new line belongs at
    // the end, hence the startsWith() check.
    QCOMPARE(store(QStringLiteral("Other"), REG_DWORD, dword(0)), ERROR_SUCCESS);
    QCOMPARE(::readBack(name).data, readBack);
    QVERIFY(readSettings(env).startsWith(before));
}

void TestRegistry::queryFillsTheCallersBuffer_data()
{
    // bufferSize is the room the caller offers, size the length reported back. The two differ when
    // the data does not fit: "abcde" with room for four reports 6, its five letters and the NUL,
    // so the caller learns how much to offer.
    QTest::addColumn<quint32>("type");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<quint32>("bufferSize");
    QTest::addColumn<long>("result");
    QTest::addColumn<quint32>("size");
    QTest::addColumn<QByteArray>("bytes");

    QTest::addRow("dword, room to spare") << quint32(REG_DWORD) << dword(7) << 8u << long(ERROR_SUCCESS) << 4u
                                          << dword(7);
    QTest::addRow("dword, buffer too small") << quint32(REG_DWORD) << dword(7) << 3u << long(ERROR_MORE_DATA) << 4u
                                             << QByteArray();
    QTest::addRow("string and its NUL fit") << quint32(REG_SZ) << QByteArray("abc") << 4u << long(ERROR_SUCCESS)
                                            << 4u << QByteArray("abc", 4);
    // The NUL is left off when only the letters fit: "abcd" in four bytes succeeds with size 4. A
    // caller may therefore not rely on finding a NUL and must go by the size.
    QTest::addRow("string fits without its NUL") << quint32(REG_SZ) << QByteArray("abcd") << 4u
                                                 << long(ERROR_SUCCESS) << 4u << QByteArray("abcd");
    QTest::addRow("string too long") << quint32(REG_SZ) << QByteArray("abcde") << 4u << long(ERROR_MORE_DATA) << 6u
                                     << QByteArray();
    // The same rule at its limit: a text of no letters fits into no room at all, so the query
    // succeeds and reports 0 bytes.
    QTest::addRow("empty string, empty buffer") << quint32(REG_SZ) << QByteArray() << 0u << long(ERROR_SUCCESS)
                                                << 0u << QByteArray();
}

void TestRegistry::queryFillsTheCallersBuffer()
{
    QFETCH(quint32, type);
    QFETCH(QByteArray, data);
    QFETCH(quint32, bufferSize);
    QFETCH(long, result);
    QFETCH(quint32, size);
    QFETCH(QByteArray, bytes);
    TestEnvironment env;
    QCOMPARE(store(QStringLiteral("Value"), type, data), ERROR_SUCCESS);

    Registry registry;
    Registry::Key key = 0;
    QCOMPARE(registry.CreateKeyEx(settingsKey(), &key, nullptr), ERROR_SUCCESS);
    // At least one byte is allocated, so there is a real byte behind the pointer even in the row
    // with an empty buffer. The store is still told the true room through actualSize.
    QByteArray buffer(qMax(bufferSize, 1u), '\x55');
    quint32 actualSize = bufferSize;
    quint32 actualType = 0;
    // Stored as "Value" and asked for as "VALUE": value names are found in any letter case, and
    // the type is reported even when the data does not fit.
    QCOMPARE(registry.QueryValueEx(key, QStringLiteral("VALUE"), &actualType, buffer.data(), &actualSize), result);
    QCOMPARE(actualType, type);
    QCOMPARE(actualSize, size);
    if (result == ERROR_SUCCESS)
        QCOMPARE(buffer.left(actualSize), bytes);

    // With null for the data the query only measures. It succeeds and reports the full length, NUL
    // included, so an empty text needs 1 byte here although it also fits into a buffer of 0.
    quint32 needed = 0;
    QCOMPARE(registry.QueryValueEx(key, QStringLiteral("Value"), nullptr, nullptr, &needed), ERROR_SUCCESS);
    QCOMPARE(needed, quint32(data.size()) + (type == REG_SZ ? 1 : 0));
    QCOMPARE(registry.QueryValueEx(key, QStringLiteral("Missing"), &actualType, buffer.data(), &actualSize),
             ERROR_FILE_NOT_FOUND);
}

// Files written by hand or exported by the registry editor, read as the
// editor reads them.
void TestRegistry::handEditedFileIsRead_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("sort");
    QTest::addColumn<QByteArray>("database"); // as read, with its NUL
    QTest::addColumn<QByteArray>("blob");     // null: none stored

    const QByteArray database("C:\\x.mdb", 9);
    // The key stands here twice in different letter case and both parts count as one. The later
    // "sort" of 3 wins over the 2, while Blob from the first part is kept. The backslash at the
    // line's end joins the next line: 01,02 and 03,0A make four bytes.
    QTest::addRow("byte-order mark, CRLF, comments, keys in any case")
        << QByteArray("\xEF\xBB\xBF"
                      "REGEDIT4\r\n\r\n"
                      "; kept by hand\r\n"
                      "[HKEY_CURRENT_USER\\Software\\velko-SOFTWARE\\velko-VOCABULARY]\r\n"
                      "\"Sort\"=dword:2\r\n"
                      "\"Blob\"=hex:01,02,\\\r\n"
                      "  03,0A\r\n"
                      "\r\n"
                      "[hkey_current_user\\software\\VELKO-SOFTWARE\\velko-vocabulary]\r\n"
                      "\"sort\"=dword:00000003\r\n"
                      "\"Database\"=\"C:\\\\x.mdb\"\r\n")
        << dword(3) << database << QByteArray("\x01\x02\x03\x0a");
    // A semicolon after a finished value or heading begins a comment, even after the backslash
    // that continues a line. Quotes inside the comment do not become part of the text before it.
    QTest::addRow("comments after values")
        << QByteArray("REGEDIT4\n" + settingsSection + " ; ours\n"
                      "\"Sort\"=dword:00000003 ; by hand\n"
                      "\"Database\"=\"C:\\\\x.mdb\"\t; a ; inside \"quotes\" stays\n"
                      "\"Blob\"=hex:01,02,\\ ; goes on\n"
                      "  03,0a ; four bytes\n")
        << dword(3) << database << QByteArray("\x01\x02\x03\x0a");
    // Between the quotes a semicolon is an ordinary letter: the text C:\x;y.mdb has ten
    // characters, so 11 bytes are read. Only the second semicolon begins a comment.
    QTest::addRow("semicolon inside a text")
        << QByteArray("REGEDIT4\n" + settingsSection + "\n\"Sort\"=dword:3\n\"Database\"=\"C:\\\\x;y.mdb\" ; z\n")
        << dword(3) << QByteArray("C:\\x;y.mdb", 11) << QByteArray();
    QTest::addRow("blanks around the equals sign, comment lines of either kind")
        << QByteArray("  REGEDIT4  \n# mine\n\t; mine too\n\n" + settingsSection +
                      "\n\"Sort\" = dword:00000003\n\t\"Database\"\t=\t\"C:\\\\x.mdb\"\n@ = hex:01\n")
        << dword(3) << database << QByteArray();

    // What the registry editor exports: UTF-16 with its byte-order mark, and
    // hex data of text types in UTF-16 as well.
    const QString exported = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                                            "[HKEY_CURRENT_USER\\Software\\velko-SOFTWARE\\velko-VOCABULARY]\r\n"
                                            "\"Database\"=\"C:\\\\Wörter\\\\語.mdb\"\r\n"
                                            "\"Sort\"=dword:00000003\r\n"
                                            "\"Blob\"=hex(2):43,00,3a,00,5c,00,e4,00,00,00\r\n\r\n");
    QByteArray utf16("\xFF\xFE");
    // utf16() gives 16-bit units in the machine's own byte order, which agrees with the FF FE mark
    // on a little-endian machine. size() counts units, so it is doubled to get bytes.
    utf16.append(reinterpret_cast<const char *>(exported.utf16()), exported.size() * 2);
    // The hex bytes of Blob are C:\ä and a NUL in UTF-16. The store hands text out in UTF-8, where
    // ä takes the two bytes c3 a4, so ten bytes in the file become six.
    QTest::addRow("exported by the registry editor")
        << utf16 << dword(3) << QByteArray("C:\\Wörter\\語.mdb\0", int(qstrlen("C:\\Wörter\\語.mdb")) + 1)
        << QByteArray("C:\\\xc3\xa4\0", 6);
    // The file is UTF-8 this time, yet its hex text is still read as UTF-16. What decides is the
    // header: under REGEDIT4 the same type holds one byte for each letter, as the round-trip row
    // of the expandable string shows.
    QTest::addRow("newer header in UTF-8")
        << exported.toUtf8() << dword(3) << QByteArray("C:\\Wörter\\語.mdb\0", int(qstrlen("C:\\Wörter\\語.mdb")) + 1)
        << QByteArray("C:\\\xc3\xa4\0", 6);
}

void TestRegistry::handEditedFileIsRead()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, sort);
    QFETCH(QByteArray, database);
    QFETCH(QByteArray, blob);
    TestEnvironment env;
    writeSettingsFile(env, content);

    QCOMPARE(readBack(QStringLiteral("Sort")).data, sort);
    QCOMPARE(readBack(QStringLiteral("Database")).data, database);
    // Rows without a Blob pass a default-made QByteArray, which is null. An empty but not null
    // array would be compared, so the two must not be exchanged in the table.
    if (!blob.isNull())
        QCOMPARE(readBack(QStringLiteral("Blob")).data, blob);
    // Reading is all: the file stays as the user wrote it.
    QVERIFY(readSettings(env) == content);

    // The start-up reads find the same, and the first change keeps every value.
    Registry registry;
    // Each row's Sort reads as 3 and the default is 0, so a 3 can only come from the file. Storing
    // Identical then makes the store write the file in its own form, after which the values read
    // from the user's form must still be there.
    QCOMPARE(basRegistry::GetRegistryLong(env.platform, registry, settingsKey(), QStringLiteral("Sort"), 0), 3);
    basRegistry::SetRegistryLong(env.platform, registry, settingsKey(), QStringLiteral("Identical"), 1);
    QCOMPARE(readBack(QStringLiteral("Sort")).data, sort);
    QCOMPARE(readBack(QStringLiteral("Database")).data, database);
    if (!blob.isNull())
        QCOMPARE(readBack(QStringLiteral("Blob")).data, blob);
    QVERIFY(env.dialogs.boxes.isEmpty());
}

void TestRegistry::handlesAreChecked()
{
    TestEnvironment env;
    Registry registry;
    Registry::Key key = 0;
    QCOMPARE(registry.CreateKeyEx(settingsKey(), &key, nullptr), ERROR_SUCCESS);
    QCOMPARE(registry.CloseKey(key), ERROR_SUCCESS);
    // key still holds the number of the closed handle, and the calls below use it again: closing,
    // querying and storing must each notice that it is no longer open.
    QCOMPARE(registry.CloseKey(key), ERROR_INVALID_HANDLE);
    quint32 size = 4;
    char buffer[4];
    QCOMPARE(registry.QueryValueEx(key, QStringLiteral("Sort"), nullptr, buffer, &size), ERROR_INVALID_HANDLE);
    QCOMPARE(registry.SetValueEx(key, QStringLiteral("Sort"), REG_DWORD, buffer, 4), ERROR_INVALID_HANDLE);
    // Without the C++ escapes the path is Software\\x, with an empty name between two backslashes.
    // Such a path is refused as a wrong parameter and not shortened to Software\x.
    QCOMPARE(registry.CreateKeyEx(QStringLiteral("Software\\\\x"), &key, nullptr), ERROR_INVALID_PARAMETER);
}

// Every way into the store refuses a file it cannot read, and nothing writes
// over it: the user's settings may still be in there.
void TestRegistry::unreadableStoreIsNeverOverwritten_data()
{
    QTest::addColumn<QByteArray>("content");

    const QByteArray key = "REGEDIT4\n\n" + settingsSection + "\n";
    QTest::addRow("no header") << QByteArray("\"Sort\"=dword:00000001\n");
    QTest::addRow("unknown header") << QByteArray("Windows Registry Editor Version 6.00\n\n" + settingsSection);
    // Two bytes of mark, eight letters of two bytes and one single byte make 19, so the last
    // letter is only half there. The 4 follows \000 written out in full, since a shorter octal
    // escape would swallow the digit.
    QTest::addRow("UTF-16 cut inside a letter") << QByteArray("\xFF\xFER\0E\0G\0E\0D\0I\0T\0004\0\n", 19);
    // The line feed is cut off so that the x lands behind the bracket on the heading's own line. A
    // comment in that place is allowed, other text is not.
    QTest::addRow("text after a key") << key.left(key.size() - 1) + " x\n";
    QTest::addRow("value outside a key") << QByteArray("REGEDIT4\n\"Sort\"=dword:00000001\n");
    QTest::addRow("unterminated key") << QByteArray("REGEDIT4\n[HKEY_CURRENT_USER\\Software\n");
    // A line that names no value is no value left out: the file is damaged.
    QTest::addRow("unterminated name") << key + "\"Sort=dword:00000001\n\"Zoom\"=dword:00000001\n";
    QTest::addRow("no equals sign after the name") << key + "\"Sort\" dword:00000001\n";
    QTest::addRow("a line of words") << key + "\"Sort\"=dword:00000001\nsort it by English\n";
    // The length is given because the data begins with a NUL, at which a plain literal would end:
    // five odd bytes and the eight letters of the header make 13.
    QTest::addRow("binary noise") << QByteArray("\x00\x01\xff\xfe\x80REGEDIT4", 13);
    QTest::addRow("megabytes of noise") << QByteArray(4 * 1024 * 1024, 'x');
    // The padding is a well-formed comment after a valid key, so the size is the only reason to
    // refuse this file.
    QTest::addRow("larger than the store reads")
        << key + "; " + QByteArray(int(Registry::MaximumFileSize), 'x') + "\n";
}

void TestRegistry::unreadableStoreIsNeverOverwritten()
{
    QFETCH(QByteArray, content);
    TestEnvironment env;
    writeSettingsFile(env, content);
    Registry registry;

    Registry::Key key = 0;
    QCOMPARE(registry.CreateKeyEx(settingsKey(), &key, nullptr), ERROR_BADDB);
    // The error comes back negated in place of the default 1, so the caller can tell a store it
    // cannot read from a stored option. The default is not written either.
    QCOMPARE(basRegistry::GetRegistryLong(env.platform, registry, settingsKey(), QStringLiteral("TabsStyle"), 1),
             -qint32(ERROR_BADDB));
    basRegistry::SetRegistryLong(env.platform, registry, settingsKey(), QStringLiteral("Sort"), 2);
    // GetDatabase() answers with a path as text or with an error number as an int, here not
    // negated. The type has to be checked first, because only it tells the two answers apart.
    const QVariant database = basPrograms::GetDatabase(env.platform, registry);
    QCOMPARE(database.typeId(), QMetaType::Int);
    QCOMPARE(database.toInt(), int(ERROR_BADDB));
    basPrograms::SaveDatabasePath(env.platform, registry, env.path(QStringLiteral("x.mdb")));

    QVERIFY(env.dialogs.boxes.isEmpty());
    QVERIFY(readSettings(env) == content);
    // Listing the folder also catches a temporary file left beside the settings by one of the
    // refused writes.
    QCOMPARE(QDir(QFileInfo(env.settingsFile()).path()).entryList(QDir::Files),
             QStringList{QStringLiteral("velko-VOCABULARY.reg")});
}

// A hand edit that spoils one value's line spoils only that value: the rest
// of the file is read, the value reads as missing and is named, and its
// lines stay in the file as written until the value is stored anew.
void TestRegistry::oneUnreadableValueIsLeftOut_data()
{
    QTest::addColumn<QByteArray>("spoilt"); // its lines, each ending in a line feed
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("where"); // "between" two good values, "last" in the key, "before a key" without a blank

    // The number is still 1 in this row and in the next one; it is the count of digits beyond
    // eight that spoils the line. Fewer digits are accepted, as dword:2 is in
    // handEditedFileIsRead().
    QTest::addRow("dword of 32 hex digits") << QByteArray("\"TabsStyle\"=dword:" + QByteArray(31, '0') + "1\n")
                                            << "TabsStyle" << "between";
    QTest::addRow("dword of nine digits") << QByteArray("\"TabsStyle\"=dword:000000001\n") << "TabsStyle" << "between";
    QTest::addRow("dword of letters") << QByteArray("\"TabsStyle\"=dword:0000000g\n") << "TabsStyle" << "between";
    QTest::addRow("dword without digits") << QByteArray("\"TabsStyle\"=dword:\n") << "TabsStyle" << "between";
    QTest::addRow("text after a number") << QByteArray("\"TabsStyle\"=dword:00000001 x\n") << "TabsStyle" << "between";
    QTest::addRow("a number in decimal") << QByteArray("\"TabsStyle\"=1\n") << "TabsStyle" << "between";
    QTest::addRow("deletion entry") << QByteArray("\"TabsStyle\"=-\n") << "TabsStyle" << "between";
    QTest::addRow("unterminated string") << QByteArray("\"Database\"=\"/x.mdb\n") << "Database" << "between";
    // In the file this is a single backslash before the x. Only a doubled backslash or one before
    // a quote is an escape the file format here uses, so the path is not guessed at.
    QTest::addRow("unknown escape") << QByteArray("\"Database\"=\"C:\\x.mdb\"\n") << "Database" << "between";
    QTest::addRow("text after a string") << QByteArray("\"Database\"=\"x\" y\n") << "Database" << "between";
    QTest::addRow("the default value") << QByteArray("@=dword:0000000g\n") << "" << "between";
    QTest::addRow("hex with a gap") << QByteArray("\"Blob\"=hex:01,,02\n") << "Blob" << "between";
    QTest::addRow("hex ending in a comma") << QByteArray("\"Blob\"=hex:01,02,\n") << "Blob" << "between";
    QTest::addRow("type not closed") << QByteArray("\"Blob\"=hex(7:41,00\n") << "Blob" << "between";
    // Its continued lines go with it, and the value after them is read.
    QTest::addRow("hex spoilt on a continued line")
        << QByteArray("\"Blob\"=hex:01,02,\\\n  03,zz,\\\n  05\n") << "Blob" << "between";
    // The backslash promises another line, but a blank line follows. In the row below, the next
    // key's heading follows directly and must still be read as a heading, not as more hex digits.
    QTest::addRow("continuation at the end of the key") << QByteArray("\"Blob\"=hex:01,\\\n") << "Blob" << "last";
    QTest::addRow("continuation into the next key") << QByteArray("\"Blob\"=hex:01,\\\n") << "Blob"
                                                    << "before a key";
}

void TestRegistry::oneUnreadableValueIsLeftOut()
{
    QFETCH(QByteArray, spoilt);
    QFETCH(QString, name);
    QFETCH(QString, where);
    TestEnvironment env;
    const QByteArray sort = "\"Sort\"=dword:00000002\n", zoom = "\"Zoom\"=dword:00000003\n";
    const QByteArray other = "[HKEY_CURRENT_USER\\Software\\Other]\n\"Kept\"=\"yes\"\n";
    const QByteArray start = "REGEDIT4\n\n" + settingsSection + "\n" + sort;
    if (where == QLatin1String("between"))
        writeSettingsFile(env, start + spoilt + zoom + "\n" + other);
    else if (where == QLatin1String("last"))
        writeSettingsFile(env, start + zoom + spoilt + "\n" + other);
    else
        writeSettingsFile(env, start + zoom + spoilt + other);
    Registry registry;

    // StoredLong() gives no value when there is none to read, and -1 stands for that here. The
    // values asked for are 2 and 3, so there is no confusion.
    const auto number = [&](const QString &valueName) {
        return basRegistry::StoredLong(registry, settingsKey(), valueName).value_or(-1);
    };
    QCOMPARE(number(QStringLiteral("Sort")), 2);
    QCOMPARE(number(QStringLiteral("Zoom")), 3);
    Registry::Key key = 0;
    QCOMPARE(registry.CreateKeyEx(settingsKey(), &key, nullptr), ERROR_SUCCESS);
    quint32 size = 0;
    QCOMPARE(registry.QueryValueEx(key, name, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    // The names are kept for each key apart: the spoilt line is reported under the settings key
    // only, and the key beside it stays without a complaint.
    QCOMPARE(registry.unreadableValues(settingsKey()), QStringList{name});
    QVERIFY(registry.unreadableValues(QStringLiteral("Software\\Other")).isEmpty());

    // Another value stored: the spoilt lines are written back as they were.
    QCOMPARE(registry.SetValueEx(key, QStringLiteral("Identical"), REG_DWORD, dword(1).constData(), 4), ERROR_SUCCESS);
    QVERIFY2(readSettings(env).contains(spoilt), readSettings(env).constData());
    QVERIFY(readSettings(env).contains(other));
    {
        // What was written reads as it was meant: the spoilt lines take
        // nothing written after them.
        Registry between;
        // This matters most for the row whose Blob line ends in a backslash at the end of the key:
        // the Identical line written after it must not be taken for Blob's continuation.
        QCOMPARE(basRegistry::StoredLong(between, settingsKey(), QStringLiteral("Identical")), std::optional<qint32>(1));
        QCOMPARE(basRegistry::StoredLong(between, settingsKey(), QStringLiteral("Zoom")), std::optional<qint32>(3));
        QCOMPARE(between.unreadableValues(settingsKey()), QStringList{name});
        Registry::Key otherKey = 0;
        QCOMPARE(between.OpenKeyEx(QStringLiteral("Software\\Other"), &otherKey), ERROR_SUCCESS);
        quint32 otherSize = 0;
        QCOMPARE(between.QueryValueEx(otherKey, QStringLiteral("Kept"), nullptr, nullptr, &otherSize), ERROR_SUCCESS);
        between.CloseKey(otherKey);
    }
    // The value stored anew takes their place.
    QCOMPARE(registry.SetValueEx(key, name, REG_DWORD, dword(5).constData(), 4), ERROR_SUCCESS);
    registry.CloseKey(key);
    QVERIFY2(!readSettings(env).contains(spoilt), readSettings(env).constData());
    Registry fresh;
    QCOMPARE(basRegistry::StoredLong(fresh, settingsKey(), name), std::optional<qint32>(5));
    QCOMPARE(basRegistry::StoredLong(fresh, settingsKey(), QStringLiteral("Zoom")), std::optional<qint32>(3));
    QVERIFY(fresh.unreadableValues(settingsKey()).isEmpty());
    // Still named by the object that met them: the start-up's note.
    QCOMPARE(registry.unreadableValues(settingsKey()), QStringList{name});
}

// The start-up's line names the values left out.
void TestRegistry::unreadableValuesAreNamedInOneLine()
{
    TestEnvironment env;
    // Three of the four lines are spoilt, each in another way: a letter among the digits, a text
    // without its closing quote and a word behind a number. Zoom between them stays readable.
    writeSettingsKey(env, "\"Sort\"=dword:0000000g\n\"Zoom\"=dword:00000001\n@=\"x\n\"TabsStyle\"=dword:1 x\n");
    Registry registry;
    // Nothing has been read yet, as making a Registry does not open the file. The note is filled
    // by the first open, so it must be asked for after the settings have been read.
    QCOMPARE(basRegistry::unreadableSettingsNote(registry), QString());
    QCOMPARE(basRegistry::StoredLong(registry, settingsKey(), QStringLiteral("Zoom")), std::optional<qint32>(1));
    // Reading Zoom alone was enough to collect the names of the whole file, in the order of its
    // lines. The default value has no name and appears as (Default), without quotes.
    QCOMPARE(basRegistry::unreadableSettingsNote(registry),
             QStringLiteral("Lines of the settings file cannot be read, so \"Sort\", (Default) and \"TabsStyle\" "
                            "have their standard values."));
    writeSettingsKey(env, "\"Sort\"=dword:00000001\n");
    // A new object is needed because a Registry goes on naming the values it once met as
    // unreadable, even after the file has been mended.
    Registry other;
    QCOMPARE(basRegistry::StoredLong(other, settingsKey(), QStringLiteral("Sort")), std::optional<qint32>(1));
    QCOMPARE(basRegistry::unreadableSettingsNote(other), QString());
    writeSettingsKey(env, "\"Sort\"=dword:\n");
    Registry one;
    QCOMPARE(basRegistry::StoredLong(one, settingsKey(), QStringLiteral("Sort")), std::nullopt);
    QCOMPARE(basRegistry::unreadableSettingsNote(one),
             QStringLiteral("A line of the settings file cannot be read, so \"Sort\" has its standard value."));
}

// Something by the file's name that is no regular file counts as unreadable
// at once: start-up must not wait on a pipe nor read a device without end.
void TestRegistry::noRegularFileIsReadWithoutWaiting_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<long>("error");

    QTest::addRow("a named pipe") << "pipe" << long(ERROR_ACCESS_DENIED);
    QTest::addRow("a link to /dev/zero") << "zero" << long(ERROR_ACCESS_DENIED);
    QTest::addRow("a file larger than the store reads") << "large" << long(ERROR_BADDB);
}

void TestRegistry::noRegularFileIsReadWithoutWaiting()
{
    QFETCH(QString, kind);
    QFETCH(long, error);
    TestEnvironment env;
    const QString path = env.settingsFile();
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    std::unique_ptr<PipeWatchdog> pipe;
    if (kind == QLatin1String("pipe")) {
        pipe = std::make_unique<PipeWatchdog>(path);
        QVERIFY(pipe->made());
    } else if (kind == QLatin1String("zero")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("REGEDIT4\n") == 9);
        // The header is valid, and one byte beyond the limit is enough for the refusal. This is a
        // regular file, so the error is ERROR_BADDB and not the ERROR_ACCESS_DENIED of the pipe
        // and the device.
        QVERIFY(file.resize(Registry::MaximumFileSize + 1)); // sparse: no time, no room
    }
    const QFileInfo before(path);
    Registry registry;

    Registry::Key key = 0;
    QCOMPARE(registry.CreateKeyEx(settingsKey(), &key, nullptr), error);
    QCOMPARE(basRegistry::GetRegistryLong(env.platform, registry, settingsKey(), QStringLiteral("Sort"), 0),
             -qint32(error));
    basRegistry::SetRegistryLong(env.platform, registry, settingsKey(), QStringLiteral("Sort"), 2);
    QCOMPARE(basPrograms::GetDatabase(env.platform, registry), QVariant(int(error)));

    if (pipe)
        QVERIFY2(!pipe->released(), "the store waited on the pipe");
    const QFileInfo after(path);
    QCOMPARE(after.isFile(), before.isFile());
    QCOMPARE(after.isDir(), before.isDir());
    QCOMPARE(after.isSymLink(), before.isSymLink());
    QCOMPARE(after.size(), before.size());
    QVERIFY(env.dialogs.boxes.isEmpty());
}

void TestRegistry::storeThatCannotBeWritten_data()
{
    QTest::addColumn<QString>("blocked"); // relative to the configuration folder
    QTest::addColumn<bool>("asFile");
    QTest::addColumn<long>("error");

    // A plain file stands where the path needs a folder, so the path itself cannot be followed. In
    // the second row the path is fine but ends at a folder, which cannot be opened as a file;
    // hence the two different errors.
    QTest::addRow("a file where its folder goes") << "velko-SOFTWARE" << true << long(ERROR_PATH_NOT_FOUND);
    QTest::addRow("a folder where the file goes") << "velko-SOFTWARE/velko-VOCABULARY.reg" << false
                                                  << long(ERROR_ACCESS_DENIED);
}

void TestRegistry::storeThatCannotBeWritten()
{
    QFETCH(QString, blocked);
    QFETCH(bool, asFile);
    QFETCH(long, error);
    TestEnvironment env;
    const QString path = env.configFolder() + QLatin1Char('/') + blocked;
    if (asFile) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        // mkpath() makes the folders above as well, so velko-SOFTWARE exists in this row and only
        // the last name is in the way.
        QVERIFY(QDir().mkpath(path));
    }
    Registry registry;

    Registry::Key key = 0;
    QCOMPARE(registry.CreateKeyEx(settingsKey(), &key, nullptr), error);
    // Start-up falls back to its own defaults on a negative result.
    QCOMPARE(basRegistry::GetRegistryLong(env.platform, registry, settingsKey(), QStringLiteral("Sort"), 0),
             -qint32(error));
    basRegistry::SetRegistryLong(env.platform, registry, settingsKey(), QStringLiteral("Sort"), 2);
    const QVariant database = basPrograms::GetDatabase(env.platform, registry);
    QCOMPARE(database.typeId(), QMetaType::Int);
    QCOMPARE(database.toInt(), int(error));
    basPrograms::SaveDatabasePath(env.platform, registry, env.path(QStringLiteral("x.mdb")));

    QVERIFY(env.dialogs.boxes.isEmpty());
    QCOMPARE(QFileInfo(path).isFile(), asFile);
    QCOMPARE(QFileInfo(path).isDir(), !asFile);
    // Counts plain files directly in the configuration folder. In the first row that is the
    // blocking file itself, in the second there is none, since velko-SOFTWARE is a folder. Any
    // more would be something a failed write left behind.
    QVERIFY(QDir(env.configFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot).size() == (asFile ? 1 : 0));
}

// A write that fails part-way (a full disk) leaves the old file as it was,
// and says so; the next start still finds every setting.
void TestRegistry::failedWriteKeepsTheOldFile_data()
{
    QTest::addColumn<bool>("fullDisk"); // else: a limit on the size of files

    QTest::addRow("full disk") << true;
    QTest::addRow("file size limit") << false;
}

void TestRegistry::failedWriteKeepsTheOldFile()
{
    QFETCH(bool, fullDisk);
    TestEnvironment env;
    const QString folder = QFileInfo(env.settingsFile()).path();
    std::unique_ptr<SmallDisk> disk;
    if (fullDisk) {
        // Set up before the first store(), so that the old settings are written to the small disk
        // and the later write meets the same full disk.
        disk = std::make_unique<SmallDisk>(folder);
        if (!disk->mounted())
            QSKIP("no right to mount a small file system here");
    }
    QCOMPARE(store(QStringLiteral("Database"), REG_SZ, "/home/anna/vkVocabulary.mdb"), ERROR_SUCCESS);
    QCOMPARE(store(QStringLiteral("Sort"), REG_DWORD, dword(2)), ERROR_SUCCESS);
    const QByteArray before = readSettings(env);
    QVERIFY(!before.isEmpty());

    long result = ERROR_SUCCESS;
    {
        // Only the third store() falls into this block. The limit goes away with its pointer at
        // the closing brace, before the checks read the file again.
        std::unique_ptr<FileSizeLimit> limit;
        if (disk)
            QVERIFY(disk->fill());
        else
            limit = std::make_unique<FileSizeLimit>(16);
        result = store(QStringLiteral("Identical"), REG_DWORD, dword(1));
    }
    if (disk)
        disk->empty();

    QCOMPARE(result, ERROR_WRITE_FAULT);
    QVERIFY(readSettings(env) == before);
    // QDir::Hidden is included so that a half-written temporary file is noticed even if its name
    // begins with a dot.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("velko-VOCABULARY.reg")});
    Registry registry;
    QCOMPARE(basPrograms::GetDatabase(env.platform, registry).toString(), QStringLiteral("/home/anna/vkVocabulary.mdb"));
    QCOMPARE(basRegistry::GetRegistryLong(env.platform, registry, settingsKey(), QStringLiteral("Sort"), 0), 2);
}

void TestRegistry::hugeValueIsReplacedByTheDefault()
{
    TestEnvironment env;
    // Each byte takes three characters in the file, two digits and a comma, so 3 MiB of data make
    // a file of more than 9 MiB. The store still has to read that, as it is the number layer that
    // rejects the value.
    QCOMPARE(store(QStringLiteral("Sort"), REG_BINARY, QByteArray(3 * 1024 * 1024, '\x01')), ERROR_SUCCESS);
    QCOMPARE(store(QStringLiteral("Identical"), REG_DWORD, dword(1)), ERROR_SUCCESS);
    QVERIFY(QFileInfo(env.settingsFile()).size() > 9 * 1024 * 1024);

    Registry registry;
    QCOMPARE(basRegistry::GetRegistryLong(env.platform, registry, settingsKey(), QStringLiteral("Sort"), 2), 2);
    QCOMPARE(basRegistry::GetRegistryLong(env.platform, registry, settingsKey(), QStringLiteral("Identical"), 0), 1);
    // The default takes the place of the huge value on the same line, so Sort still comes before
    // Identical and the order of the file does not change.
    QCOMPARE(settingsValueLines(env),
             (QList<QByteArray>{"\"Sort\"=dword:00000002", "\"Identical\"=dword:00000001"}));
}

void TestRegistry::unchangedFileIsReadOnce_data()
{
    QTest::addColumn<bool>("earlierRun");
    QTest::addColumn<int>("reads");
    QTest::addRow("file of an earlier run") << true << 1;
    // Three reads for three opens: a file this young is read each time, while the older one is
    // read once and then served from memory. The number must follow the loop's count below.
    QTest::addRow("file written just now") << false << 3;
}

void TestRegistry::unchangedFileIsReadOnce()
{
    QFETCH(bool, earlierRun);
    QFETCH(int, reads);
    TestEnvironment env;
    writeSettingsKey(env, "\"Sort\"=dword:00000002\n");
    if (earlierRun)
        dateSettingsBack(env);
    Registry registry;
    for (int i = 0; i < 3; ++i)
        QCOMPARE(sortAsRead(registry), 2);
    QCOMPARE(registry.fileReads(), reads);
}

// One instance has read the file; then it changes.  The next open reads the
// change, and a write of this instance keeps it.
void TestRegistry::changeMadeMeanwhileIsRead_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<qint32>("sortAfter"); // -1: none; below: minus the error
    QTest::addRow("another instance stores a value") << "store" << 7;
    QTest::addRow("edited in place, same size") << "edit" << 7;
    // The change time still moves.
    QTest::addRow("edited in place, same size and time") << "edit, same time" << 7;
    QTest::addRow("replaced by a damaged file") << "damage" << -qint32(ERROR_BADDB);
    QTest::addRow("its line spoilt in place") << "spoil" << -1;
    QTest::addRow("removed") << "remove" << -1;
}

void TestRegistry::changeMadeMeanwhileIsRead()
{
    QFETCH(QString, change);
    QFETCH(qint32, sortAfter);
    TestEnvironment env;
    writeSettingsKey(env, "\"Sort\"=dword:00000002\n");
    // Without the older date the store would read the file at each open anyway, and the test would
    // pass even if the store failed to notice a change.
    dateSettingsBack(env);
    const QDateTime before = modified(env);
    Registry registry;
    QCOMPARE(sortAsRead(registry), 2);

    if (change == QLatin1String("store")) {
        QCOMPARE(store(QStringLiteral("Sort"), REG_DWORD, dword(7)), ERROR_SUCCESS);
    } else if (change.startsWith(QLatin1String("edit"))) {
        // Only the digit differs, so the size stays the same and cannot give the change away. In
        // the "same time" row the modification time is put back as well.
        writeSettingsKey(env, "\"Sort\"=dword:00000007\n");
        if (change.endsWith(QLatin1String("same time")))
            dateSettingsBack(env, before);
    } else if (change == QLatin1String("damage")) {
        // The value stands before any key, which makes the whole file unreadable, not just the one
        // line as in the row below.
        writeSettingsFile(env, "REGEDIT4\n\"Sort\"=dword:00000007\n");
    } else if (change == QLatin1String("spoil")) {
        writeSettingsKey(env, "\"Sort\"=dword:0000000g\n");
    } else {
        QVERIFY(QFile::remove(env.settingsFile()));
    }
    // The same object reads again after its first answer of 2. For the removed file the open makes
    // the key anew without values, so the answer is -1 and not an error.
    QCOMPARE(sortAsRead(registry), sortAfter);

    // Below -1 stands an error of the open. That file may not be written to, so the rest of the
    // test, which stores a value, does not apply.
    if (sortAfter < -1)
        return;
    Registry::Key key = 0;
    QCOMPARE(registry.CreateKeyEx(settingsKey(), &key, nullptr), ERROR_SUCCESS);
    // This object had read the 2 before the change. If it wrote out its old copy together with
    // Identical, the other change would be lost; the fresh Registry below shows whether it was.
    QCOMPARE(registry.SetValueEx(key, QStringLiteral("Identical"), REG_DWORD, dword(1).constData(), 4), ERROR_SUCCESS);
    registry.CloseKey(key);
    Registry fresh;
    QCOMPARE(sortAsRead(fresh), sortAfter);
    QCOMPARE(readBack(QStringLiteral("Identical")).data, dword(1));
}

// Start-up stores each option again as it restores it: a value the file
// already holds is not written (nor synced to the disk) again.
void TestRegistry::storingWhatTheFileHoldsLeavesIt_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<quint32>("type");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("rewritten");
    QTest::addRow("the same number") << "Sort" << quint32(REG_DWORD) << dword(1) << false;
    QTest::addRow("another number") << "Sort" << quint32(REG_DWORD) << dword(2) << true;
    QTest::addRow("the same bytes as another type") << "Sort" << quint32(REG_BINARY) << dword(1) << true;
    // The value is found in any letter case, but the name's spelling counts as part of what is
    // stored, so a new spelling is written.
    QTest::addRow("the name in other letters") << "SORT" << quint32(REG_DWORD) << dword(1) << true;
    QTest::addRow("the same text") << "Database" << quint32(REG_SZ) << QByteArray("/x.mdb") << false;
    // Six letters and the NUL make 7 bytes. Text with and without its NUL counts as the same, so
    // neither form causes a write.
    QTest::addRow("the same text with its NUL") << "Database" << quint32(REG_SZ) << QByteArray("/x.mdb", 7) << false;
    QTest::addRow("a new value") << "Identical" << quint32(REG_DWORD) << dword(0) << true;
}

void TestRegistry::storingWhatTheFileHoldsLeavesIt()
{
    QFETCH(QString, name);
    QFETCH(quint32, type);
    QFETCH(QByteArray, data);
    QFETCH(bool, rewritten);
    TestEnvironment env;
    const QByteArray handEdited = "REGEDIT4\n; kept by hand\n" + settingsSection +
                                  "\n\"Sort\"=dword:00000001\n\"Database\"=\"/x.mdb\"\n";
    writeSettingsFile(env, handEdited);
    // An hour's distance makes any write visible in the modification time, even one that puts the
    // same bytes back.
    dateSettingsBack(env);
    const QDateTime before = modified(env);

    QCOMPARE(store(name, type, data), ERROR_SUCCESS);
    QCOMPARE(readSettings(env) != handEdited, rewritten);
    QCOMPARE(modified(env) != before, rewritten);
    QCOMPARE(readBack(name).type, type);
}

void TestRegistry::firstRunWritesTheNumericDefaults()
{
    TestEnvironment env;
    Registry registry;
    const auto get = [&](const char *name, int defaultValue) {
        return basRegistry::GetRegistryLong(env.platform, registry, settingsKey(), QString::fromLatin1(name),
                                            defaultValue);
    };
    QCOMPARE(get("Sort", 0), 0);
    QCOMPARE(get("Identical", 0), 0);
    QCOMPARE(get("TabsStyle", 1), 1);
    const QList<QByteArray> defaults{"\"Sort\"=dword:00000000", "\"Identical\"=dword:00000000",
                                     "\"TabsStyle\"=dword:00000001"};
    // The lines stand in the order in which the values were first asked for. Each get() both
    // returned its default and stored it.
    QCOMPARE(settingsValueLines(env), defaults);

    // The next start reads them back, whatever its defaults say.
    QCOMPARE(get("Sort", 2), 0);
    QCOMPARE(get("TabsStyle", 0), 1);
    QCOMPARE(settingsValueLines(env), defaults);
    QVERIFY(env.dialogs.boxes.isEmpty());
}

void TestRegistry::numberIsReadFromWhateverFitsInFourBytes_data()
{
    QTest::addColumn<QByteArray>("stored"); // the value's line, empty for none
    QTest::addColumn<qint32>("result");
    QTest::addColumn<QByteArray>("after");

    const QByteArray replaced = "\"Sort\"=dword:00000007";
    QTest::addRow("dword") << QByteArray("\"Sort\"=dword:00000002") << 2 << QByteArray("\"Sort\"=dword:00000002");
    QTest::addRow("negative dword") << QByteArray("\"Sort\"=dword:ffffffff") << -1
                                    << QByteArray("\"Sort\"=dword:ffffffff");
    // The bytes are taken as they are and text is not converted: the letter 1 and its NUL are 31
    // 00, and with the upper bytes zero that is 0x31, not the number 1.
    QTest::addRow("string of one letter") << QByteArray("\"Sort\"=\"1\"") << 0x31 << QByteArray("\"Sort\"=\"1\"");
    // The four letters fill the number exactly and the NUL is left off. The first letter is the
    // lowest byte: 61 62 63 64 reads as 0x64636261.
    QTest::addRow("string of four bytes") << QByteArray("\"Sort\"=\"abcd\"") << 0x64636261
                                          << QByteArray("\"Sort\"=\"abcd\"");
    // What counts is bytes, not letters: in UTF-8 the two letters are c3 a4 c3 b6, which makes
    // 0xb6c3a4c3, a negative number as a qint32.
    QTest::addRow("string of two letters in four bytes") << QByteArray("\"Sort\"=\"äö\"") << qint32(0xb6c3a4c3)
                                                         << QByteArray("\"Sort\"=\"äö\"");
    QTest::addRow("empty string") << QByteArray("\"Sort\"=\"\"") << 0 << QByteArray("\"Sort\"=\"\"");
    QTest::addRow("binary of two bytes") << QByteArray("\"Sort\"=hex:01,02") << 0x0201
                                         << QByteArray("\"Sort\"=hex:01,02");
    // One byte too many: the value cannot be read as a number, so the default 7 is returned and
    // also replaces the text in the file.
    QTest::addRow("string of five bytes") << QByteArray("\"Sort\"=\"abcde\"") << 7 << replaced;
    QTest::addRow("binary of eight bytes") << QByteArray("\"Sort\"=hex:01,02,03,04,05,06,07,08") << 7 << replaced;
    QTest::addRow("value of its own type") << QByteArray("\"Sort\"=hex(b):01,00,00,00,00,00,00,00") << 7 << replaced;
    QTest::addRow("missing value") << QByteArray() << 7 << replaced;
}

void TestRegistry::numberIsReadFromWhateverFitsInFourBytes()
{
    QFETCH(QByteArray, stored);
    QFETCH(qint32, result);
    QFETCH(QByteArray, after);
    TestEnvironment env;
    // For the row without a line the key is written empty, so the value is missing while the key
    // is there.
    writeSettingsKey(env, stored.isEmpty() ? QByteArray() : stored + "\n");
    Registry registry;

    QCOMPARE(basRegistry::GetRegistryLong(env.platform, registry, settingsKey(), QStringLiteral("Sort"), 7), result);
    QCOMPARE(settingsValueLines(env), QList<QByteArray>{after});
}

void TestRegistry::nullDefaultNeverWrites_data()
{
    QTest::addColumn<QByteArray>("file"); // empty: no settings yet
    QTest::addColumn<qint32>("result");

    // A null default stands for "only look": the result is 0 for a missing or overlong value, and
    // the file keeps even the value that could not be read. With a number as default the same
    // cases would be overwritten.
    QTest::addRow("missing value") << QByteArray("REGEDIT4\n\n" + settingsSection + "\n\"Other\"=dword:00000005\n")
                                   << 0;
    QTest::addRow("value too long to read")
        << QByteArray("REGEDIT4\n\n" + settingsSection + "\n\"Sort\"=hex:01,02,03,04,05\n") << 0;
    QTest::addRow("value that can be read") << QByteArray("REGEDIT4\n\n" + settingsSection + "\n\"Sort\"=dword:00000002\n")
                                            << 2;
    QTest::addRow("key created just now") << QByteArray() << 0;
}

void TestRegistry::nullDefaultNeverWrites()
{
    QFETCH(QByteArray, file);
    QFETCH(qint32, result);
    TestEnvironment env;
    if (!file.isEmpty())
        writeSettingsFile(env, file);
    Registry registry;

    QCOMPARE(basRegistry::GetRegistryLong(env.platform, registry, settingsKey(), QStringLiteral("Sort"), QVariant()),
             result);
    // Opening the key makes it, so the file does come into being with the bare heading, but
    // without a line for Sort.
    if (file.isEmpty())
        QCOMPARE(readSettings(env), "REGEDIT4\n\n" + settingsSection + "\n");
    else
        QCOMPARE(readSettings(env), file);
    QVERIFY(env.dialogs.boxes.isEmpty());
}

// The options are 16-bit: a stored value they cannot hold is not cut to
// 16 bits (65536 would read as 0) but replaced by the default.
void TestRegistry::optionBeyondSixteenBitsIsReplaced_data()
{
    QTest::addColumn<quint32>("stored");
    QTest::addColumn<qint16>("result");

    QTest::addRow("largest") << quint32(32767) << qint16(32767);
    // Negative numbers are stored in 32 bits: -32768 is ffff8000 and fits, while -32769 is
    // ffff7fff and does not. The bare 00008000 is 32768 and too large, although its lower 16 bits
    // alone would read as -32768.
    QTest::addRow("smallest") << quint32(-32768) << qint16(-32768);
    QTest::addRow("one beyond the largest") << quint32(32768) << qint16(1);
    QTest::addRow("65536") << quint32(65536) << qint16(1);
    QTest::addRow("one beneath the smallest") << quint32(-32769) << qint16(1);
    QTest::addRow("largest 32-bit number") << quint32(0x7fffffff) << qint16(1);
}

void TestRegistry::optionBeyondSixteenBitsIsReplaced()
{
    QFETCH(quint32, stored);
    QFETCH(qint16, result);
    TestEnvironment env;
    // Written in base 16 and filled up to eight digits as the store writes it, so 65536 becomes
    // 00010000. A value that fits must leave these very bytes in the file.
    writeSettingsKey(env, "\"TabsStyle\"=dword:" + QByteArray::number(stored, 16).rightJustified(8, '0') + "\n");
    const QByteArray before = readSettings(env);
    Registry registry;

    QCOMPARE(basRegistry::GetRegistryInteger(env.platform, registry, settingsKey(), QStringLiteral("TabsStyle"), 1),
             result);
    // True just for the rows whose number fits. Elsewhere the result is the default 1, which none
    // of the rows stores, and the file must then hold that default.
    if (qint32(stored) == result)
        QVERIFY(readSettings(env) == before);
    else
        QCOMPARE(settingsValueLines(env), QList<QByteArray>{"\"TabsStyle\"=dword:00000001"});
    QVERIFY(env.dialogs.boxes.isEmpty());
}

void TestRegistry::setRegistryLongReplacesAnyType()
{
    TestEnvironment env;
    writeSettingsKey(env, "\"Sort\"=\"a long text\"\n\"Database\"=\"/x.mdb\"\n");
    Registry registry;

    // The old value is text and too long for a number, yet storing needs no look at it. The new
    // line takes its place in the file, and the name not there before goes to the end.
    basRegistry::SetRegistryLong(env.platform, registry, settingsKey(), QStringLiteral("Sort"), 2);
    basRegistry::SetRegistryLong(env.platform, registry, settingsKey(), QStringLiteral("TabsStyle"), 0);
    QCOMPARE(settingsValueLines(env), (QList<QByteArray>{"\"Sort\"=dword:00000002", "\"Database\"=\"/x.mdb\"",
                                                         "\"TabsStyle\"=dword:00000000"}));
    QVERIFY(env.dialogs.boxes.isEmpty());
}

void TestRegistry::defaultThatIsNoNumberIsReported_data()
{
    QTest::addColumn<QVariant>("defaultValue");
    QTest::addColumn<QString>("message");

    // 3e10 is a number but far beyond the 2147483647 a 32-bit value can hold, so it overflows. The
    // text in the next row is no number to begin with and gives the other message.
    QTest::addRow("too large") << QVariant(3e10) << "Overflow";
    QTest::addRow("text") << QVariant(QStringLiteral("one")) << "Type mismatch";
}

void TestRegistry::defaultThatIsNoNumberIsReported()
{
    QFETCH(QVariant, defaultValue);
    QFETCH(QString, message);
    TestEnvironment env;
    Registry registry;
    // The answer has to be laid ready before the call, which shows the box and goes on with the
    // answer it gets. After Ignore the function returns 0.
    env.dialogs.answer({MsgBox::Ignore});

    QCOMPARE(basRegistry::GetRegistryLong(env.platform, registry, settingsKey(), QStringLiteral("Sort"), defaultValue),
             0);
    QCOMPARE(env.dialogs.boxes.size(), 1);
    QCOMPARE(env.dialogs.last().title, QStringLiteral("basRegistry: GetRegistryLong"));
    QVERIFY2(env.dialogs.last().prompt.contains(message), qPrintable(env.dialogs.last().prompt));
    QCOMPARE(env.dialogs.last().buttons, MsgBox::AbortRetryIgnore);
}

VELKO_TEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
