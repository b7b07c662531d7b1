// Where the database is: the stored path, its default, testing for the file,
// and choosing another file.

#include "SettingsFile.h"
#include "app/Messages.h"
#include "common/PipeWatchdog.h"
#include "common/TestEnvironment.h"
#include "settings/DatabaseLocation.h"
#include "settings/Registry.h"
#include "settings/basRegistry.h"
#include "common/TestMain.h"

#include <QTest>

using namespace basPrograms;

namespace {

// currentDefault joins this name to the current folder, and longDefaultPathIsUsedButNotStored
// counts its length when it looks for a folder too deep to store.
const QString defaultName = QStringLiteral("vkVocabulary.mdb");

// Worked out at each call, so it follows QDir::setCurrent and must be called after the test has
// moved to its folder. It adds a separator in every case. At the root, where the current path
// already ends in one, that would give two, so defaultPathAtTheRoot builds its own expectation.
QString currentDefault()
{
    return QDir::toNativeSeparators(QDir::currentPath()) + QDir::separator() + defaultName;
}

// A path of exactly `length` characters: `letter` repeated after a short folder.
QString pathOf(qsizetype length, const QString &letter = QStringLiteral("a"))
{
    QString path = QStringLiteral("/d/");
    // The length is measured with databasePathLength, the measure the limit itself uses, and not
    // with QString::size, which counts UTF-16 units. The result is exact when each letter counts
    // as one and the length is at least 3: pathOf(100) is "/d/" and 97 letters.
    while (databasePathLength(path) < length)
        path += letter;
    return path;
}

QByteArray quotedLine(const QString &path)
{
    QByteArray text = path.toUtf8();
    // Backslashes must be doubled before quotes are escaped. In the other order a quote would
    // first become \" and its new backslash would then be doubled as well, giving \\".
    text.replace('\\', "\\\\").replace('"', "\\\"");
    return "\"Database\"=\"" + text + "\"";
}

QString browseFilter()
{
    // Descriptions and patterns alternate between the bars, so these four parts are two filters.
    // browseDialogIsPreset expects the line in the request, and filterLineReadsAsWritten expects
    // its translation for Qt.
    return QStringLiteral("Vocabulary (vkVocabulary.MDB)|vkVocabulary.MDB|Access Database (*.MDB)|*.MDB");
}

} // namespace

// Qt Test runs the private slots in the order they are declared and calls a slot once for each row
// of the slot with the same name and _data. The tests that read or write settings each build their
// own TestEnvironment and Registry.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void firstRunStoresTheDefaults();
    void defaultPathAtTheRoot();
    void joinFolder_data();
    void joinFolder();
    void pathsRoundTrip_data();
    void pathsRoundTrip();
    void storedValueIsRead_data();
    void storedValueIsRead();
    void longPathIsNeverStoredCutShort();
    void longDefaultPathIsUsedButNotStored();
    void fileExists_data();
    void fileExists();

    void browseDialogIsPreset();
    void browse_data();
    void browse();
    void tooLongChoiceIsRefused_data();
    void tooLongChoiceIsRefused();
    void filterLineReadsAsWritten();
};

void TestSettings::firstRunStoresTheDefaults()
{
    TestEnvironment env;
    Registry registry;

    // In the order start-up reads them.
    const QVariant database = GetDatabase(env.platform, registry);
    QCOMPARE(database.typeId(), QMetaType::QString);
    QCOMPARE(database.toString(), currentDefault());
    // The last argument is the default. Reading a missing value also stores that default, which is
    // why these three reads leave three dword lines in the file checked below.
    QCOMPARE(basRegistry::GetRegistryLong(env.platform, registry, settingsKey(), QStringLiteral("Sort"), 0), 0);
    QCOMPARE(basRegistry::GetRegistryLong(env.platform, registry, settingsKey(), QStringLiteral("Identical"), 0), 0);
    QCOMPARE(basRegistry::GetRegistryLong(env.platform, registry, settingsKey(), QStringLiteral("TabsStyle"), 1), 1);

    const QByteArray content = readSettings(env);
    qDebug().noquote() << "Settings file after the first start:\n" + QString::fromUtf8(content);
    // The whole file is compared, so the header, the blank line and the order of the values count
    // too. The values stand in the order they were first read: changing the order of the reads
    // above changes this text.
    QCOMPARE(content, "REGEDIT4\n\n" + settingsSection + "\n" + quotedLine(currentDefault()) +
                          "\n\"Sort\"=dword:00000000\n\"Identical\"=dword:00000000\n\"TabsStyle\"=dword:00000001\n");

    // The next start finds the same.
    QCOMPARE(GetDatabase(env.platform, registry).toString(), currentDefault());
    // A second read finds the stored value and must not write the file differently.
    QCOMPARE(readSettings(env), content);
    QVERIFY(env.dialogs.boxes.isEmpty());
}

void TestSettings::defaultPathAtTheRoot()
{
    TestEnvironment env;
    // QDir::currentPath has no trailing separator except at the root. The path expected here has a
    // single separator before the name, not two.
    QDir::setCurrent(QDir::rootPath());
    QCOMPARE(defaultDatabasePath(), QDir::toNativeSeparators(QDir::rootPath()) + defaultName);
}

void TestSettings::joinFolder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("joined");

    const QString sep = QDir::separator();
    QTest::addRow("folder") << "/home/anna" << "/home/anna" + sep + "x.mdb";
    // The separator already there must be kept and not doubled; the root is the everyday case of a
    // folder that ends in one.
    QTest::addRow("folder ending in a separator") << "/home/anna" + sep << "/home/anna" + sep + "x.mdb";
    QTest::addRow("root") << QDir::toNativeSeparators(QDir::rootPath())
                          << QDir::toNativeSeparators(QDir::rootPath()) + "x.mdb";
}

void TestSettings::joinFolder()
{
    QFETCH(QString, folder);
    QFETCH(QString, joined);
    // The namespace is needed: inside the class the plain name finds this test slot, which takes
    // no arguments and hides the function under test.
    QCOMPARE(basPrograms::joinFolder(folder, QStringLiteral("x.mdb")), joined);
}

void TestSettings::pathsRoundTrip_data()
{
    QTest::addColumn<QString>("path");

    QTest::addRow("plain") << "/home/anna/words.mdb";
    QTest::addRow("quotes, apostrophes, backslashes") << "/home/it's \"mine\"\\x.mdb";
    QTest::addRow("spaces at both ends") << " /home/x.mdb ";
    // An empty path is a stored value like any other. It comes back empty and is not replaced by
    // the default, unlike the missing value in storedValueIsRead.
    QTest::addRow("empty") << "";
    QTest::addRow("100 characters") << pathOf(100);
    QTest::addRow("100 accented letters") << pathOf(100, QStringLiteral("é"));
    // The limit is in letters, not bytes: 97 of these after "/d/" take 3 + 97 * 3 = 294 bytes in
    // UTF-8 and must still be stored whole.
    QTest::addRow("100 letters of three bytes") << pathOf(100, QStringLiteral("語"));
    QTest::addRow("100 letters outside the basic plane") << pathOf(100, QStringLiteral("😀"));
}

void TestSettings::pathsRoundTrip()
{
    QFETCH(QString, path);
    TestEnvironment env;
    Registry registry;

    SaveDatabasePath(env.platform, registry, path);
    QCOMPARE(settingsValueLines(env), QList<QByteArray>{quotedLine(path)});
    const QVariant read = GetDatabase(env.platform, registry);
    QCOMPARE(read.typeId(), QMetaType::QString);
    QCOMPARE(read.toString(), path);
    // Checked again after the read, to show that GetDatabase leaves a usable value as it was.
    QCOMPARE(settingsValueLines(env), QList<QByteArray>{quotedLine(path)});
}

void TestSettings::storedValueIsRead_data()
{
    QTest::addColumn<QByteArray>("stored"); // the value's line, empty for none
    QTest::addColumn<QString>("path");      // null: replaced by the default path

    // The bytes 2f 78 are "/x"; the closing 00 must not become part of the path. The next row has
    // the same text as binary data without a terminator.
    QTest::addRow("string with its NUL") << QByteArray("\"Database\"=hex(1):2f,78,00") << "/x";
    QTest::addRow("binary") << QByteArray("\"Database\"=hex:2f,78") << "/x";
    // A number is read as text too: 0x41 is the letter A, and the zero bytes of the dword do not
    // show up in the path.
    QTest::addRow("dword") << QByteArray("\"Database\"=dword:00000041") << "A";
    QTest::addRow("missing") << QByteArray() << QString();
    // One character over the limit is enough for the stored path to be dropped in favour of the
    // default.
    QTest::addRow("101 characters") << quotedLine(pathOf(101)) << QString();
    QTest::addRow("101 letters of three bytes") << quotedLine(pathOf(101, QStringLiteral("語"))) << QString();
    QTest::addRow("longer than any 100 letters") << quotedLine(pathOf(500)) << QString();
    // The bytes ff and fe never occur in UTF-8, so this value cannot be turned into a path and the
    // default takes its place.
    QTest::addRow("no UTF-8") << QByteArray("\"Database\"=hex(1):2f,ff,fe") << QString();
}

void TestSettings::storedValueIsRead()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, path);
    TestEnvironment env;
    Registry registry;
    // With no line given, the key is written without a value, so the key exists but Database is
    // missing.
    writeSettingsKey(env, stored.isEmpty() ? QByteArray() : stored + "\n");

    const QVariant read = GetDatabase(env.platform, registry);
    QCOMPARE(read.typeId(), QMetaType::QString);
    // Null, not empty, marks the rows that fall back. There the default must also replace the
    // unusable line in the file. In the other rows the line must stay exactly as stored, so a
    // binary or dword value is not rewritten as a string.
    if (path.isNull()) {
        QCOMPARE(read.toString(), currentDefault());
        QCOMPARE(settingsValueLines(env), QList<QByteArray>{quotedLine(currentDefault())});
    } else {
        QCOMPARE(read.toString(), path);
        QCOMPARE(settingsValueLines(env), QList<QByteArray>{stored});
    }
}

void TestSettings::longPathIsNeverStoredCutShort()
{
    TestEnvironment env;
    Registry registry;
    SaveDatabasePath(env.platform, registry, QStringLiteral("/old.mdb"));
    // One character too many: the save is dropped without a message and the earlier path stays,
    // where a shortened path would name some other file.
    SaveDatabasePath(env.platform, registry, pathOf(101));
    QCOMPARE(GetDatabase(env.platform, registry).toString(), QStringLiteral("/old.mdb"));
    QVERIFY(env.dialogs.boxes.isEmpty());
}

void TestSettings::longDefaultPathIsUsedButNotStored()
{
    TestEnvironment env;
    Registry registry;
    QString deep = env.folder();
    // Each step adds seven characters, and the loop ends at the first folder whose default path no
    // longer fits. With a shorter one the default would be stored and the test would show nothing.
    while (databasePathLength(deep + QDir::separator() + defaultName) <= DatabasePathCapacity)
        deep += QStringLiteral("/folder");
    // The folder has to exist before the next line, because QDir::setCurrent fails for a missing
    // one and currentDefault would then stay short.
    QVERIFY(QDir().mkpath(deep));
    QDir::setCurrent(deep);

    QCOMPARE(GetDatabase(env.platform, registry).toString(), currentDefault());
    // The section is there but holds no Database line: the default path was returned without being
    // saved.
    QCOMPARE(readSettings(env), "REGEDIT4\n\n" + settingsSection + "\n");
}

void TestSettings::fileExists_data()
{
    QTest::addColumn<QString>("name"); // in the current folder
    QTest::addColumn<bool>("exists");

    QTest::addRow("file") << "vkVocabulary.mdb" << true;
    QTest::addRow("empty file") << "empty.mdb" << true;
    QTest::addRow("name in any script") << "Wörter 語.mdb" << true;
    // Links are followed, so the answer depends on the target: this one counts as a file, the
    // dangling one below does not.
    QTest::addRow("link to a file") << "link.mdb" << true;
    QTest::addRow("missing file") << "missing.mdb" << false;
    QTest::addRow("link to a missing file") << "dangling.mdb" << false;
    QTest::addRow("folder") << "folder" << false;
    QTest::addRow("named pipe") << "pipe.mdb" << false; // opening it would wait for a writer
    QTest::addRow("device") << "/dev/zero" << false;
    QTest::addRow("no name") << "" << false;
}

void TestSettings::fileExists()
{
    QFETCH(QString, name);
    QFETCH(bool, exists);
    TestEnvironment env;
    env.makeDatabase();
    // The temporary QFile closes at the end of the statement and leaves a file of zero bytes.
    QFile(env.path(QStringLiteral("empty.mdb"))).open(QIODevice::WriteOnly);
    env.makeDatabase(QStringLiteral("Wörter 語.mdb"));
    QFile::link(env.path(QStringLiteral("vkVocabulary.mdb")), env.path(QStringLiteral("link.mdb")));
    QFile::link(env.path(QStringLiteral("missing.mdb")), env.path(QStringLiteral("dangling.mdb")));
    QDir().mkdir(env.path(QStringLiteral("folder")));
    const PipeWatchdog pipe(env.path(QStringLiteral("pipe.mdb")));
    QVERIFY(pipe.made());
    // QDir::System is needed for the listing to include the named pipe and the dangling link. The
    // list is compared again at the end, to show that asking about a file neither creates nor
    // removes one.
    const QStringList before = QDir(env.folder()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);

    // Empty and absolute names go in unchanged; env.path would turn them into something inside the
    // test folder and the row would test another case.
    QCOMPARE(FileExists(name.isEmpty() || QDir::isAbsolutePath(name) ? name : env.path(name)), exists);
    QCOMPARE(FileExists(name), exists); // relative to the current folder, as start-up asks
    QVERIFY2(!pipe.released(), "FileExists waited on a named pipe");
    QCOMPARE(QDir(env.folder()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), before);
}

void TestSettings::browseDialogIsPreset()
{
    TestEnvironment env;
    Registry registry;
    QString box = QStringLiteral("/home/anna/vkVocabulary.mdb");
    // A null name stands for a cancelled dialog. The request is recorded all the same, so the
    // presets can be checked without choosing a file.
    env.dialogs.chooseFiles({QString()});

    QVERIFY(!BrowseForDatabase(env.platform, registry, box, -1));
    QCOMPARE(env.dialogs.fileDialogs.size(), 1);
    const OpenFileRequest &request = env.dialogs.fileDialogs.first();
    QCOMPARE(request.dialogTitle, QStringLiteral("Open Vocabulary Database"));
    QCOMPARE(request.fileName, QStringLiteral("/home/anna/vkVocabulary.mdb"));
    QCOMPARE(request.filter, browseFilter());
    // The index counts from 1, so this selects the first pair of the filter line, the vocabulary
    // file itself.
    QCOMPARE(request.filterIndex, 1);
    QCOMPARE(request.defaultExt, QStringLiteral(".MDB"));
    // The six bits do not overlap, so together they make 0x289804, and a flag missing or added
    // fails the comparison.
    QCOMPARE(request.flags, 0x80000 | 0x1000 | 0x4 | 0x200000 | 0x8000 | 0x800);
}

void TestSettings::browse_data()
{
    QTest::addColumn<QString>("chosen"); // null: cancelled
    QTest::addColumn<int>("askRestart");
    QTest::addColumn<int>("answer"); // to the question, 0 when none is expected
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("endProgram");

    const QString shown = QStringLiteral("/home/anna/vkVocabulary.mdb");
    QTest::addRow("cancelled") << QString() << -1 << 0 << false << false;
    // Choosing the file already in use changes nothing: no write and no question, just as when
    // cancelled.
    QTest::addRow("the file shown") << shown << -1 << 0 << false << false;
    // The paths are compared with letter case, so this counts as another file: it is stored and
    // the question is asked.
    QTest::addRow("the file shown in other letter case") << shown.toUpper() << -1 << int(MsgBox::No) << true
                                                         << false;
    QTest::addRow("another file, stay") << "/home/anna/other.mdb" << -1 << int(MsgBox::No) << true << false;
    QTest::addRow("another file, end now") << "/home/anna/other.mdb" << -1 << int(MsgBox::Yes) << true << true;
    // With askRestart 0 the new path is stored without a question, and the result is false.
    QTest::addRow("another file at start-up") << "/home/anna/other.mdb" << 0 << 0 << true << false;
    QTest::addRow("another file in any script") << "/home/änna/語 it's.mdb" << 0 << 0 << true << false;
    // Exactly 100 characters are still accepted; tooLongChoiceIsRefused starts at 101.
    QTest::addRow("path of 100 characters") << pathOf(100) << 0 << 0 << true << false;
}

void TestSettings::browse()
{
    QFETCH(QString, chosen);
    QFETCH(int, askRestart);
    QFETCH(int, answer);
    QFETCH(bool, stored);
    QFETCH(bool, endProgram);
    TestEnvironment env;
    Registry registry;
    const QString shown = QStringLiteral("/home/anna/vkVocabulary.mdb");
    SaveDatabasePath(env.platform, registry, shown);
    // Taken after the save, so that rows expecting no change can compare the file byte for byte.
    const QByteArray before = readSettings(env);
    env.dialogs.chooseFiles({chosen});
    // An answer is queued only for rows that expect the question; the others check below that no
    // box was shown.
    if (answer)
        env.dialogs.answer({answer});

    QString box = shown;
    // The box is passed by reference and takes on the new path. The result says whether to end the
    // program, which is true only in the row answered with Yes.
    QCOMPARE(BrowseForDatabase(env.platform, registry, box, qint16(askRestart)), endProgram);

    if (stored) {
        QCOMPARE(box, chosen);
        // The text box and the settings must agree after a change, so the path is also read back
        // through GetDatabase.
        QCOMPARE(GetDatabase(env.platform, registry).toString(), chosen);
    } else {
        QCOMPARE(box, shown);
        QCOMPARE(readSettings(env), before);
    }
    if (answer) {
        QCOMPARE(env.dialogs.boxes.size(), 1);
        const ShownBox question = env.dialogs.last();
        QCOMPARE(question.prompt, ResStrings(env.dialogs, 26));
        QCOMPARE(question.title, programTitle());
        QCOMPARE(question.buttons | question.icon, 36);
    } else {
        QVERIFY(env.dialogs.boxes.isEmpty());
    }
}

void TestSettings::tooLongChoiceIsRefused_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("length");

    QTest::addRow("101 characters") << pathOf(101) << 101;
    // The 98 accented letters after "/d/" make 199 bytes in UTF-8, yet the message must give the
    // length as 101 characters.
    QTest::addRow("101 accented letters") << pathOf(101, QStringLiteral("é")) << 101;
    QTest::addRow("300 characters") << pathOf(300) << 300;
}

void TestSettings::tooLongChoiceIsRefused()
{
    QFETCH(QString, chosen);
    QFETCH(int, length);
    TestEnvironment env;
    Registry registry;
    const QString shown = QStringLiteral("/home/anna/vkVocabulary.mdb");
    SaveDatabasePath(env.platform, registry, shown);
    const QByteArray before = readSettings(env);
    env.dialogs.chooseFiles({chosen});

    QString box = shown;
    // The -1 would bring up the question if the path were accepted. Here the refusal takes its
    // place, and both the box and the settings keep the old path.
    QVERIFY(!BrowseForDatabase(env.platform, registry, box, -1));

    QCOMPARE(box, shown);
    QCOMPARE(readSettings(env), before);
    QCOMPARE(env.dialogs.boxes.size(), 1); // no question about ending the program
    const ShownBox refusal = env.dialogs.last();
    QCOMPARE(refusal.prompt, QStringLiteral("The path of the database is too long (%1 characters). The settings can "
                                            "hold at most 100 characters: please move the database to a folder "
                                            "with a shorter path.")
                                 .arg(length));
    QCOMPARE(refusal.buttons, MsgBox::OKOnly);
    QCOMPARE(refusal.icon, MsgBox::Information);
    QCOMPARE(refusal.title, programTitle());
}

// The filter line as the user reads it; that the dialog finds the files in
// any letter case is shown with the real dialog.
void TestSettings::filterLineReadsAsWritten()
{
    // The bars separate pairs of description and pattern. Patterns come out in lower case, and a
    // description that already names its pattern in brackets does not get it twice.
    QCOMPARE(qtNameFilters(browseFilter()),
             (QStringList{QStringLiteral("Vocabulary (vkVocabulary.mdb)"), QStringLiteral("Access Database (*.mdb)")}));
    // Here the descriptions have no brackets, so the patterns are added in them, with the
    // semicolon between patterns turned into the space Qt expects.
    QCOMPARE(qtNameFilters(QStringLiteral("Word lists|*.TXT;*.Csv|All files|*")),
             (QStringList{QStringLiteral("Word lists (*.txt *.csv)"), QStringLiteral("All files (*)")}));
}

// The class with Q_OBJECT is defined in a .cpp file, so the code moc generates for it has to be
// included here, after the class.
VELKO_TEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
