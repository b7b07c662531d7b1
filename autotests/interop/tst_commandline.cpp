// Import and export from the command line: exit codes 0, 1 and 2, what goes
// to standard output and standard error, the database the settings name,
// and that the real program does it without a window.
#include "common/CommandLineRun.h"
#include "common/TestEnvironment.h"
#include "db/Database.h"
#include "interop/CommandLine.h"
#include "common/TestMain.h"
#include "Fixtures.h"
#include "settings/SettingsFile.h"

#include <QDirIterator>
#include <QProcess>
#include <QtTest>

namespace {

// Opens its own connection and counts the rows of the Words table, whatever language or category
// they belong to. The tests call it after a run, so the number comes from what is stored in the
// file and not from what the program printed.
int words(const QString &path)
{
    auto db = Database::open(path);
    auto rs = db->OpenRecordset(QStringLiteral("SELECT COUNT(*) AS N FROM Words"), Db::dbOpenSnapshot);
    return rs->Field(QStringLiteral("N")).toInt();
}

// Every file and folder under `folder`, with what each file holds.
QMap<QString, QByteArray> contents(const QString &folder)
{
    // The map is sorted by path, so two listings of the same folder compare equal whatever order
    // the iterator visits the entries in. Comparing two maps shows an entry added or removed as
    // well as a file whose bytes changed.
    QMap<QString, QByteArray> found;
    // Hidden and system entries are asked for so that dot files count too. Leaving out "." and
    // ".." keeps the folder and its parent from being listed as entries of their own.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry = it.nextFileInfo();
        QFile file(entry.filePath());
        // Keys are relative to the folder. An entry that is not a regular file, or that cannot be
        // opened, gets the marker "<folder>" in place of contents, so an empty subfolder still
        // takes part in the comparison.
        found.insert(QDir(folder).relativeFilePath(entry.filePath()),
                     entry.isFile() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<folder>"));
    }
    return found;
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data runs first and fills
// the table for the slot without that ending, which is then called once per row; a new row
// therefore needs no new test code.
class tst_CommandLine : public QObject
{
    Q_OBJECT
private slots:
    void requested_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("requested");
        QTest::addRow("nothing: the window") << QStringList{} << false;
        QTest::addRow("a toolkit option: the window") << QStringList{"-style", "fusion"} << false;
        QTest::addRow("--help") << QStringList{"--help"} << true;
        QTest::addRow("--import") << QStringList{"--import", "a.tsv"} << true;
        QTest::addRow("--database=PATH alone") << QStringList{"--database=x.mdb"} << true;
    }
    void requested()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, requested);
        // The rows hold only what follows the program's name. The name is put in front here
        // because the function takes the full argument list, as a program receives it.
        QCOMPARE(CommandLine::requested(QStringList{"velko-vocabulary"} + arguments), requested);
    }

    // Each row runs on a fresh database holding nothing; "DB" stands for its path.
    void commands_data()
    {
        // A row gives the arguments, the exact exit code, one fragment for each output stream and
        // the exact word count. An empty "out" demands nothing of standard output, while an empty
        // "err" demands that standard error be empty.
        QTest::addColumn<QStringList>("arguments");
        // In these rows 2 means the arguments are wrong or incomplete, and 1 means they are well
        // formed but a file, a database or a named language cannot be used. A run that succeeds
        // gives 0.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");    // contained in standard output
        QTest::addColumn<QString>("err");    // contained in standard error
        QTest::addColumn<int>("words");      // in the database afterwards

        const QString csv = fixture(QStringLiteral("spreadsheet.csv"));
        const QString kvtml = fixture(QStringLiteral("lessons.kvtml"));
        QTest::addRow("help") << QStringList{"--help"} << 0 << "--import FILE..." << "" << 0;
        QTest::addRow("import with a language")
            << QStringList{"--database", "DB", "--import", csv, "--language", "German"} << 0
            << "5 words imported into 1 category, 1 row skipped." << "" << 5;
        // Nine is 5 words from the spreadsheet plus 5 from the lessons file, less the one they
        // share. The row also mixes both ways of writing a value, "--language=German" and
        // "--category Mixed".
        QTest::addRow("two files, one command")
            << QStringList{"--database=DB", "--import", csv, kvtml, "--language=German", "--category", "Mixed"} << 0
            << "spreadsheet.csv, line 8: no foreign word" << "" << 9; // the word both files hold, once
        QTest::addRow("a file naming no language needs --language")
            << QStringList{"--database", "DB", "--import", csv} << 2 << "" << "give --language NAME" << 0;
        // The good file comes first and would bring 5 words by itself, so a count of 0 shows that
        // the failure of a later file also keeps out the files before it.
        QTest::addRow("a broken file among good ones stores nothing")
            << QStringList{"--database", "DB", "--import", kvtml, fixture("broken.kvtml")} << 1 << ""
            << "Line 5, column" << 0;
        QTest::addRow("missing file") << QStringList{"--database", "DB", "--import", "nowhere.tsv", "--language", "x"}
                                      << 1 << "" << "nowhere.tsv" << 0;
        // The missing database is a different path from the one made for the row, so the final
        // count is taken on a database this command does not name.
        QTest::addRow("missing database") << QStringList{"--database", "none.mdb", "--export", "x.tsv"} << 1 << ""
                                          << "Could not find file" << 0;
        QTest::addRow("unknown option") << QStringList{"--import", csv, "--frobnicate"} << 2 << ""
                                        << "Unknown argument \"--frobnicate\"" << 0;
        QTest::addRow("neither import nor export") << QStringList{"--database", "DB"} << 2 << ""
                                                   << "Give --import or --export." << 0;
        QTest::addRow("both") << QStringList{"--import", csv, "--export", "x.tsv"} << 2 << "" << "cannot be used together" << 0;
        QTest::addRow("export options on import only") << QStringList{"--export", "x.tsv", "--skip-duplicates"} << 2 << ""
                                                       << "go with --import" << 0;
        // The option stands last on purpose: there is no following argument that could be taken as
        // its value.
        QTest::addRow("value missing") << QStringList{"--import", csv, "--language"} << 2 << "" << "--language needs a value" << 0;
        QTest::addRow("help names --encoding") << QStringList{"--help"} << 0 << "--encoding NAME" << "" << 0;
        // Here standard error holds text although the exit code is 0: bytes that do not fit the
        // chosen encoding bring a warning, and the 4 words are still stored.
        QTest::addRow("a chosen encoding is used and reported")
            << QStringList{"--database", "DB", "--import", fixture("windows1252.txt"), "--language", "German",
                           "--encoding", "utf-8"}
            << 0 << "windows1252.txt: read as UTF-8, separated by tab." << "have bytes that are not UTF-8" << 4;
        QTest::addRow("an encoding it does not know") << QStringList{"--import", csv, "--encoding", "EBCDIC"} << 2 << ""
                                                      << "--encoding: unknown encoding \"EBCDIC\"" << 0;
        QTest::addRow("--encoding goes with --import") << QStringList{"--export", "x.tsv", "--encoding=UTF-8"} << 2 << ""
                                                       << "go with --import" << 0;
        QTest::addRow("help names --alternatives") << QStringList{"--help"} << 0 << "--alternatives SEP" << "" << 0;
        QTest::addRow("a separator of alternatives it does not offer")
            << QStringList{"--import", csv, "--alternatives", "|"} << 2 << "" << "--alternatives: give \", \" or \"/\"" << 0;
        QTest::addRow("--alternatives goes with --import") << QStringList{"--export", "x.tsv", "--alternatives=/"} << 2
                                                           << "" << "go with --import" << 0;
        QTest::addRow("--alternatives given twice")
            << QStringList{"--import", csv, "--alternatives", "/", "--alternatives", ","} << 2 << "" << "given twice" << 0;
        // Asking for a language that does not exist is a failure with code 1, whereas the next
        // row, which names no language, succeeds on the same empty database and reports 0 words.
        QTest::addRow("export a language that is not there")
            << QStringList{"--database", "DB", "--export", "x.tsv", "--language", "Welsh"} << 1 << ""
            << "no language named \"Welsh\"" << 0;
        QTest::addRow("export everything of an empty database") << QStringList{"--database", "DB", "--export", "x.tsv"} << 0
                                                               << "0 words exported to x.tsv" << "" << 0;
    }
    void commands()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(int, words);
        // Made anew for each row, because the function runs once per row; no words carry over from
        // one row to the next.
        TestEnvironment env;
        const QString db = env.makeDatabase(QStringLiteral("words.mdb"));
        // The path exists only once the environment has been made, so the table carries a
        // placeholder. Just the two whole arguments "DB" and "--database=DB" are replaced; one
        // such as "none.mdb" passes through as written.
        for (QString &argument : arguments) {
            if (argument == QLatin1String("DB"))
                argument = db;
            else if (argument == QLatin1String("--database=DB"))
                argument = QStringLiteral("--database=") + db;
        }
        const CommandLineRun result = runCommandLine(arguments);
        // The texts are checked before the exit code, so that a failing row prints what the
        // program really said.
        QVERIFY2(result.out.contains(out), qPrintable(result.out));
        QVERIFY2(result.err.contains(err), qPrintable(result.err));
        // Every string contains the empty string, so the check above cannot fail for a row that
        // expects no errors. This line makes such a row fail if anything at all was written to
        // standard error.
        QCOMPARE(result.err.isEmpty(), err.isEmpty());
        QCOMPARE(result.code, code);
        // The leading "::" is needed because the fetched column, also called words, hides the
        // function here.
        QCOMPARE(::words(db), words);
    }

    // --alternatives rewrites the file's separator in both word columns and
    // leaves a noun's two articles whole.
    void alternativesSeparator_data()
    {
        // In the stored text the English word, the article and the foreign word are joined by "|".
        // With "/" given, "bench/seat" becomes "bench; seat" and "Bank/Sitzbank" becomes "Bank;
        // Sitzbank", but the article stays "der/die".
        QTest::addColumn<QString>("separator"); // "" for none given
        QTest::addColumn<QString>("stored");
        QTest::addRow("slash") << "/" << "bench; seat|der/die|Bank; Sitzbank";
        QTest::addRow("none") << "" << "bench/seat|der/die|Bank/Sitzbank";
    }
    void alternativesSeparator()
    {
        QFETCH(QString, separator);
        QFETCH(QString, stored);
        TestEnvironment env;
        const QString db = env.makeDatabase(QStringLiteral("words.mdb"));
        const QString path = env.path(QStringLiteral("words.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("English\tForeign\nbench/seat\tder/die Bank/Sitzbank\n");
        // Closing flushes the buffered text to disk; the import that follows would otherwise risk
        // reading an empty or partial file.
        file.close();
        // Articles are split in both rows, so the separator option is the only difference between
        // them.
        QStringList arguments{"--database", db, "--import", path, "--language", "German", "--split-articles"};
        // For the row without a separator the option is left out altogether, which is not the same
        // as passing it with an empty value.
        if (!separator.isEmpty())
            arguments << "--alternatives" << separator;
        const CommandLineRun result = runCommandLine(arguments);
        QCOMPARE(result.code, 0);
        auto database = Database::open(db);
        auto rs = database->OpenRecordset(QStringLiteral("SELECT WordEnglish, Article, WordForeign FROM Words"),
                                          Db::dbOpenSnapshot);
        // Fields can be read only from a current record, so an import that stored nothing must
        // stop the test here.
        QVERIFY(!rs->EOF_());
        QCOMPARE(QStringList({rs->Field(QStringLiteral("WordEnglish")).toString(),
                              rs->Field(QStringLiteral("Article")).toString(),
                              rs->Field(QStringLiteral("WordForeign")).toString()})
                     .join(QLatin1Char('|')),
                 stored);
    }

    // Without --database the database is the one the settings name, or the
    // default one in the current folder.
    void settingsDatabase()
    {
        TestEnvironment env;
        const QString db = env.makeDatabase();
        // No --language is given, and the import still succeeds with this file, unlike the
        // spreadsheet in the table above, which is refused without one.
        const CommandLineRun result = runCommandLine({QStringLiteral("--import"), fixture(QStringLiteral("lessons.kvtml"))});
        QCOMPARE(result.code, 0);
        QCOMPARE(words(db), 5);
        // The export works on the 5 words just imported, so the order of the two runs matters. The
        // language and category together narrow them down to 1.
        const CommandLineRun exported = runCommandLine({QStringLiteral("--export"), env.path(QStringLiteral("de.kvtml")),
                                  QStringLiteral("--language"), QStringLiteral("deutsch"), QStringLiteral("--category"),
                                  QStringLiteral("verbs")});
        QCOMPARE(exported.code, 0);
        QVERIFY2(exported.out.startsWith(QLatin1String("1 word exported")), qPrintable(exported.out));
    }

    // A run for a script writes no settings: without --database the
    // settings are read, never made or changed.
    void settingsAreLeftAsTheyWere_data()
    {
        QTest::addColumn<bool>("importing");
        // A null value and a value without the program's key are separate cases: the first writes
        // no settings file, the second writes one that holds only another key.
        QTest::addColumn<QByteArray>("settings"); // null: no settings file; DB: the named database's path
        QTest::addColumn<QString>("database");    // where the words are, in the current folder

        const QByteArray otherKey = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Other]\n\"x\"=dword:00000001\n";
        // "DB" is filled in by the test, since the path of the database is not known while the
        // table is built.
        const QByteArray namesDatabase = "REGEDIT4\n\n" + settingsSection + "\n\"Database\"=\"DB\"\n";
        QTest::addRow("import, no settings file") << true << QByteArray() << "vkVocabulary.mdb";
        QTest::addRow("export, no settings file") << false << QByteArray() << "vkVocabulary.mdb";
        QTest::addRow("import, a settings file without the program's key") << true << otherKey << "vkVocabulary.mdb";
        QTest::addRow("export, a settings file without the program's key") << false << otherKey << "vkVocabulary.mdb";
        QTest::addRow("import, the settings name the database") << true << namesDatabase << "named.mdb";
        QTest::addRow("export, the settings name the database") << false << namesDatabase << "named.mdb";
    }
    void settingsAreLeftAsTheyWere()
    {
        QFETCH(bool, importing);
        QFETCH(QByteArray, settings);
        QFETCH(QString, database);
        TestEnvironment env;
        // When the settings name another database, the default one is made as well and left empty.
        // A run that ignored the settings would then find a database to use, but the word count or
        // the export's message would come out wrong.
        if (database != QLatin1String("vkVocabulary.mdb"))
            env.makeDatabase();
        const QString db = env.makeDatabase(database);
        // An export needs something to write, so one word is stored first, together with the
        // language and category it belongs to. The connection is local to this block and goes out
        // of scope before the program runs.
        if (!importing) {
            auto open = Database::open(db);
            addWord(*open, addCategory(*open, QStringLiteral("verbs"), addLanguage(*open, QStringLiteral("German"))),
                    QStringLiteral("go"), QVariant(), QStringLiteral("gehen"));
        }
        if (!settings.isNull()) {
            writeSettingsFile(env, settings.replace("DB", db.toUtf8()));
            dateSettingsBack(env);
        }
        // Taken after the database and the settings file are in place and just before the run, so
        // a difference found later comes from the run. Moving it earlier would count the test's
        // own preparation as a change.
        const QMap<QString, QByteArray> before = contents(env.configFolder());

        const QString exported = env.path(QStringLiteral("out.tsv"));
        const CommandLineRun result = importing ? runCommandLine({QStringLiteral("--import"), fixture(QStringLiteral("lessons.kvtml"))})
                                     : runCommandLine({QStringLiteral("--export"), exported});
        // Checked this way rather than with QCOMPARE so that a failure shows the program's error
        // text.
        QVERIFY2(result.code == 0, qPrintable(result.err));
        QCOMPARE(contents(env.configFolder()), before);
        // The import brings the 5 words of the lessons file; the export must leave the single
        // prepared word as it was.
        QCOMPARE(words(db), importing ? 5 : 1);
        if (!importing)
            QVERIFY2(result.out.startsWith(QLatin1String("1 word exported")), qPrintable(result.out));
    }

    // The program itself: no display needed, output and exit code as told.
    void realProgram()
    {
        // The program is looked for one folder above the one that holds this test. If it is not
        // there the test is skipped and does not fail.
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../velko-vocabulary");
        if (!QFileInfo::exists(program))
            QSKIP("the program is not built");
        TestEnvironment env;
        const QString db = env.makeDatabase(QStringLiteral("words.mdb"));
        QProcess process;
        // Starts from a copy of the caller's environment, so everything else the program may need
        // is kept. Both display variables go, and so does QT_QPA_PLATFORM: a test runner often
        // sets that to "offscreen", which would let a program that does open a window pass.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process.setProcessEnvironment(environment);
        process.start(program, {QStringLiteral("--database"), db, QStringLiteral("--import"),
                                fixture(QStringLiteral("utf16.txt"))});
        // Returns false if the program did not start or is still running after 30 seconds, for
        // instance because it waits in a window. The exit code means something only after this has
        // succeeded.
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(process.readAllStandardOutput().startsWith("3 words imported"));
        QCOMPARE(words(db), 3);

        // The same QProcess is started again, which is possible because the first run has ended.
        // It keeps the environment set above, so a wrong command line is also reported without a
        // display.
        process.start(program, {QStringLiteral("--export")});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 2);
        QVERIFY(process.readAllStandardError().contains("--export needs a value"));
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so the generated moc file has to be included
// after it; without that the class's meta-object would be undefined at link time.
VELKO_TEST_GUILESS_MAIN(tst_CommandLine)
#include "tst_commandline.moc"
