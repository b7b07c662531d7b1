// Another learner's vocabulary database imported: its languages, categories
// and words merged into ours, its answers when asked, nothing of its schema;
// and the files that must be refused, each with its reason, without anything
// of theirs running or anything stored.
#include "common/AnotherTool.h"
#include "common/CommandLineRun.h"
#include "common/TestEnvironment.h"
#include "common/TestMain.h"
#include "db/Database.h"
#include "db/UntrustedFile.h"
#include "interop/CommandLine.h"
#include "interop/ImportTable.h"
#include "interop/Importer.h"

#include <QFile>
#include <QtTest>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace vocabularyimport {

// Another learner's file: German with two lessons, French with one; four
// answers to "dog".
QString otherLearner(TestEnvironment &env, const QString &name = QStringLiteral("other.mdb"))
{
    // The totals here are what the tests below count on: four words in three categories, and
    // answers for one word only. Change them and the expected numbers in mergedIntoOurs and
    // fileHarmless change too.
    const QString path = env.makeDatabase(name);
    auto db = Database::open(path);
    const qint64 german = addLanguage(*db, QStringLiteral("German"));
    const qint64 animals = addCategory(*db, QStringLiteral("Animals"), german);
    const qint64 food = addCategory(*db, QStringLiteral("Food"), german);
    const qint64 french = addLanguage(*db, QStringLiteral("French"));
    const qint64 colours = addCategory(*db, QStringLiteral("Colours"), french);
    const qint64 dog = addWord(*db, animals, QStringLiteral("dog"), QStringLiteral("der"), QStringLiteral("Hund"));
    addWord(*db, animals, QStringLiteral("cat"), QStringLiteral("die"), QStringLiteral("Katze"));
    addWord(*db, food, QStringLiteral("bread"), QStringLiteral("das"), QStringLiteral("Brot"));
    addWord(*db, colours, QStringLiteral("red"), QVariant(), QStringLiteral("rouge"));
    // The grades come out as 3, 0, 0, 0 on four successive days. The odd one stands first so that
    // a change of order shows: mergedIntoOurs expects the string 3000, and a reversed copy would
    // give 0003.
    for (int day = 1; day <= 4; ++day)
        db->Execute(QStringLiteral("INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) VALUES (?, ?, 0, ?, 0)"),
                    Db::dbFailOnError, {dog, QStringLiteral("2026-03-0%1T09:30:00.000Z").arg(day), day == 1 ? 3 : 0});
    return path;
}

// Puts the type and name of each schema object into one string, so that two states of a file
// compare with a single QCOMPARE. The inner query does the sorting because group_concat joins rows
// as they reach it. The SQL of the objects is not part of the string.
QString schemaOf(Database &db)
{
    QString text;
    db.ReadRows(QStringLiteral("SELECT group_concat(type || ' ' || name, ', ') FROM "
                               "(SELECT type, name FROM main.sqlite_schema ORDER BY name)"),
                [&](const RowReader &row) { text = row.text(0); });
    return text;
}

// Damages a file in place: ReadWrite does not truncate, so the bytes around the patch stay as they
// were. The offset must lie inside the file, or the write would lengthen it instead of damaging a
// page.
void overwrite(const QString &path, qint64 offset, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(offset));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The kinds of peculiar but readable file that fileHarmless builds, one for each row of its data.
enum class Source { Trigger, View, Collation, Wal };

} // namespace vocabularyimport

using namespace vocabularyimport;
// The macro specialises a Qt template, so it stands at global scope with the qualified name, ahead
// of the addColumn and QFETCH that carry the enum.
Q_DECLARE_METATYPE(vocabularyimport::Source)

class tst_VocabularyImport : public QObject
{
    Q_OBJECT

private slots:
    void mergedIntoOurs_data();
    void mergedIntoOurs();
    void refused_data();
    void refused();
    void fileHarmless_data();
    void fileHarmless();
};

// The answers column counts only those that come with the import; the one already in our file is
// added in the check. The languages column is the whole sorted list afterwards, so German stays in
// the last row because our file had it before, while French is not created there.
void tst_VocabularyImport::mergedIntoOurs_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<qint64>("answers");
    QTest::addColumn<QString>("languages");
    QTest::addRow("its languages and lessons") << QStringList{} << qint64(0) << "French, German";
    QTest::addRow("with its answers") << QStringList{"--with-answers"} << qint64(4) << "French, German";
    QTest::addRow("all under one language") << QStringList{"--language", "Deutsch"} << qint64(0) << "Deutsch, German";
}

// Merges the other learner's file into one that already shares a language and a category with it,
// then checks the schema, the totals, the languages, the order of answers and the number of
// categories.
void tst_VocabularyImport::mergedIntoOurs()
{
    QFETCH(QStringList, options);
    QFETCH(qint64, answers);
    QFETCH(QString, languages);
    TestEnvironment env;
    const QString source = otherLearner(env);
    // Our own file already has German / Animals with a word and an answer.
    const QString ours = env.makeDatabase(QStringLiteral("ours.mdb"));
    QString before;
    {
        auto db = Database::open(ours);
        const qint64 animals = addCategory(*db, QStringLiteral("Animals"), addLanguage(*db, QStringLiteral("German")));
        const qint64 owl = addWord(*db, animals, QStringLiteral("owl"), QStringLiteral("die"), QStringLiteral("Eule"));
        db->Execute(QStringLiteral("INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) "
                                   "VALUES (?, '2026-01-01T08:00:00.000Z', 0, 0, 0)"),
                    Db::dbFailOnError, {owl});
        // Taken once our own rows are in and before the import, so that any object the import adds
        // or drops shows as a difference.
        before = schemaOf(*db);
    }
    // Its own schema has more than ours; none of it may come along.
    anotherTool::run(source, QStringLiteral("CREATE TABLE Notes (x); CREATE VIEW Everything AS SELECT * FROM Words; "
                                         "CREATE INDEX WordsByEnglish ON Words (WordEnglish); "
                                         "CREATE TRIGGER Cleaner AFTER INSERT ON Notes BEGIN DELETE FROM Words; END"));

    const CommandLineRun outcome = runCommandLine(QStringList{"--database", ours, "--import", source} + options);
    QVERIFY2(outcome.code == CommandLine::Success, qPrintable(outcome.err));
    // The number is three for each row, because Animals counts as a category imported into even
    // when it was already there.
    QVERIFY2(outcome.out.contains(QLatin1String("4 words imported into 3 categories")), qPrintable(outcome.out));

    auto db = Database::open(ours);
    QCOMPARE(schemaOf(*db), before);
    // Four imported words and our own owl.
    QCOMPARE(anotherTool::countOf(*db, QStringLiteral("SELECT COUNT(*) FROM Words")), qint64(5));
    // One answer was ours, so the total is 1 without --with-answers and 5 with it.
    QCOMPARE(anotherTool::countOf(*db, QStringLiteral("SELECT COUNT(*) FROM Answers")), 1 + answers);
    QString names;
    db->ReadRows(QStringLiteral("SELECT group_concat(Language, ', ') FROM (SELECT Language FROM Languages ORDER BY Language)"),
                 [&](const RowReader &row) { names = row.text(0); });
    QCOMPARE(names, languages);
    // The answers are the new word's, in their order.
    if (answers > 0) {
        QString grades;
        // The word is found by its text, since its ID in our file need not be the one it had in
        // the other. Ordering by Answers.ID gives the order in which the answers were stored.
        db->ReadRows(QStringLiteral("SELECT group_concat(Grade, '') FROM (SELECT Grade FROM Answers JOIN Words ON "
                                    "Words.ID = Answers.Word WHERE WordForeign = 'Hund' ORDER BY Answers.ID)"),
                     [&](const RowReader &row) { grades = row.text(0); });
        QCOMPARE(grades, QStringLiteral("3000"));
    }
    // German / Animals is the same category as ours.
    QCOMPARE(anotherTool::countOf(*db, QStringLiteral("SELECT COUNT(*) FROM Categories WHERE Category = 'Animals'")),
             options.contains(QLatin1String("Deutsch")) ? qint64(2) : qint64(1));
}

// The first column picks the branch in refused that prepares the source; the second is a piece of
// the error text, not the whole of it.
void tst_VocabularyImport::refused_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("message");
    QTest::addRow("not a database") << "text" << "not an SQLite database";
    QTest::addRow("empty file") << "empty" << "empty";
    QTest::addRow("a folder") << "folder" << "folder";
    QTest::addRow("a pipe") << "fifo" << "pipe";
    QTest::addRow("a corrupt page") << "corrupt page" << "damaged";
    QTest::addRow("page size 65536 with a corrupt page") << "corrupt big page" << "damaged";
    QTest::addRow("cut short") << "cut" << "";
    QTest::addRow("the open database itself") << "itself" << "the vocabulary database that is open";
    QTest::addRow("the open database through a link") << "link" << "the vocabulary database that is open";
    QTest::addRow("a view in place of the words") << "view" << "no table Words";
    QTest::addRow("no words table") << "no words" << "no table Words";
}

// Starts from a sound file and then either spoils it in place or points source at something else.
// Whatever the damage, the run must end with Failed, give its reason and leave our file without
// words.
void tst_VocabularyImport::refused()
{
    QFETCH(QString, damage);
    QFETCH(QString, message);
    TestEnvironment env;
    const QString ours = env.makeDatabase(QStringLiteral("ours.mdb"));
    QString source = otherLearner(env);
    if (damage == QLatin1String("text")) {
        QFile file(source);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("English\tGerman\n");
        source = env.path(QStringLiteral("other.mdb"));
    } else if (damage == QLatin1String("empty")) {
        QVERIFY(QFile::resize(source, 0));
    } else if (damage == QLatin1String("folder")) {
        source = env.path(QStringLiteral("folder.mdb"));
        QVERIFY(QDir().mkdir(source));
    } else if (damage == QLatin1String("fifo")) {
        source = env.path(QStringLiteral("pipe.mdb"));
        // Nothing ever opens the writing end, and an ordinary blocking open for reading would wait
        // for a writer. The import has to recognise the pipe without waiting on it, or this row
        // would hang.
        QCOMPARE(::mkfifo(QFile::encodeName(source).constData(), 0600), 0);
    } else if (damage == QLatin1String("corrupt page")) {
        // With pages of 4096 bytes this is offset 12296, eight bytes into the fourth page. A leaf
        // page's header takes those first eight bytes, so the header survives and the cell
        // pointers after it are overwritten.
        overwrite(source, 4096 * 3 + 8, QByteArray(64, '\xff'));
    } else if (damage == QLatin1String("corrupt big page")) {
        // The new page size takes effect only when VACUUM rebuilds the file, so the two statements
        // belong together in this order.
        anotherTool::run(source, QStringLiteral("PRAGMA page_size = 65536; VACUUM;"));
        // Three pages are 196608 bytes. The patch below starts at 131080, inside the third page,
        // so this check ensures that it hits existing content and does not extend the file.
        QVERIFY(QFileInfo(source).size() >= 65536 * 3);
        overwrite(source, 65536 * 2 + 8, QByteArray(64, '\xff'));
    } else if (damage == QLatin1String("cut")) {
        // Leaves 8292 bytes: with 4096-byte pages, two whole ones and the first 100 bytes of a
        // third.
        QVERIFY(QFile::resize(source, 4096 * 2 + 100));
    } else if (damage == QLatin1String("itself")) {
        source = ours;
    } else if (damage == QLatin1String("link")) {
        source = env.path(QStringLiteral("link.mdb"));
        // The link has a path of its own but leads to our file, so comparing the two paths as text
        // would not be enough to refuse it.
        QVERIFY(QFile::link(ours, source));
    } else if (damage == QLatin1String("view")) {
        // The view has the name and columns of the real table, so a plain SELECT on Words would
        // succeed. The refusal therefore depends on asking what kind of object Words is.
        anotherTool::run(source, QStringLiteral("DROP TABLE Words; CREATE TABLE W (ID INTEGER PRIMARY KEY, Category, "
                                             "WordEnglish, Article, WordForeign); CREATE VIEW Words AS SELECT * FROM W"));
    } else if (damage == QLatin1String("no words")) {
        anotherTool::run(source, QStringLiteral("DROP TABLE Words"));
    }
    const QString before = QString::number(QFileInfo(ours).size());
    const CommandLineRun outcome = runCommandLine({"--database", ours, "--import", source});
    QCOMPARE(outcome.code, int(CommandLine::Failed));
    QVERIFY2(outcome.err.contains(message), qPrintable(outcome.err));
    auto db = Database::open(ours);
    // Our file was created without words, so zero here shows that nothing was stored before the
    // refusal.
    QCOMPARE(anotherTool::countOf(*db, QStringLiteral("SELECT COUNT(*) FROM Words")), qint64(0));
}

void tst_VocabularyImport::fileHarmless_data()
{
    QTest::addColumn<Source>("source");
    QTest::addColumn<qint64>("words");
    QTest::addRow("trigger deleting rows as it is read") << Source::Trigger << qint64(4);
    QTest::addRow("view shadowing a table the import does not need") << Source::View << qint64(4);
    QTest::addRow("a collation this program does not know") << Source::Collation << qint64(4);
    // Only the main file is read: what its -wal holds stays out.
    QTest::addRow("write-ahead mode, a word only in the -wal") << Source::Wal << qint64(4);
}

// Gives the source one peculiarity, imports it with its answers, and expects the four ordinary
// words to arrive and none of the source's extra objects to come along.
void tst_VocabularyImport::fileHarmless()
{
    QFETCH(Source, source);
    QFETCH(qint64, words);
    TestEnvironment env;
    const QString ours = env.makeDatabase(QStringLiteral("ours.mdb"));
    const QString path = otherLearner(env);
    sqlite3 *keeper = nullptr; // holds the -wal open
    switch (source) {
    case Source::Trigger:
        // Triggers are off on the connection that reads it; none may fire
        // on the program's own file either.
        anotherTool::run(path, QStringLiteral("CREATE TABLE Log (x); "
                                           "CREATE TRIGGER Wipe AFTER INSERT ON Log BEGIN DELETE FROM Words; END; "
                                           "CREATE TRIGGER WipeAnswers AFTER DELETE ON Answers BEGIN DELETE FROM Words; END"));
        break;
    case Source::View:
        // The view offers one row for each word under the column names of an answer. The import is
        // run with --with-answers, so it does meet this view; the words must still come in.
        anotherTool::run(path, QStringLiteral("DROP TABLE Answers; CREATE VIEW Answers AS "
                                           "SELECT ID AS Word, 'x' AS AskedAt, 0 AS Grade FROM Words"));
        break;
    case Source::Collation:
        // The last argument names the collation for the helper's connection: SQLite cannot build
        // or fill these indexes without knowing it. One index is on Words itself, so the import
        // has to read that table without needing the collation.
        anotherTool::run(path,
                      QStringLiteral("CREATE TABLE Extra (x TEXT COLLATE unicase); CREATE INDEX ExtraByX ON Extra (x); "
                                     "INSERT INTO Extra VALUES ('b'), ('a'); "
                                     "CREATE INDEX WordsByForeign ON Words (WordForeign COLLATE unicase)"),
                      "unicase");
        break;
    // The journal mode is recorded in the file, so the connection opened next works in write-ahead
    // mode without asking for it.
    case Source::Wal: {
        anotherTool::run(path, QStringLiteral("PRAGMA journal_mode = WAL"));
        QCOMPARE(sqlite3_open_v2(path.toUtf8().constData(), &keeper, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        // With automatic checkpoints off, the walrus row stays in the -wal and is not moved into
        // the main file. If it were, the import would find five words instead of four.
        QCOMPARE(sqlite3_exec(keeper, "PRAGMA wal_autocheckpoint = 0; "
                                      "INSERT INTO Words (Category, WordEnglish, WordForeign) VALUES (1, 'walrus', 'Walross')",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        QVERIFY(QFileInfo::exists(path + QStringLiteral("-wal")));
        break;
    }
    }
    // The answers are asked for in each row, so that the trigger on Answers and the view in its
    // place lie on the path the import takes.
    const CommandLineRun outcome = runCommandLine({"--database", ours, "--import", path, "--with-answers"});
    // Must not move above the import: when the last connection closes, SQLite checkpoints the -wal
    // into the main file, and the extra word would be read. In the other cases keeper is still
    // null, which sqlite3_close accepts and ignores.
    sqlite3_close(keeper);
    QVERIFY2(outcome.code == CommandLine::Success, qPrintable(outcome.err + outcome.out));
    auto db = Database::open(ours);
    // Our file began without words, so this is exactly what the import brought in.
    QCOMPARE(anotherTool::countOf(*db, QStringLiteral("SELECT COUNT(*) FROM Words")), words);
    // Nothing the file held runs in ours, nor comes along.
    QCOMPARE(anotherTool::countOf(*db, QStringLiteral("SELECT COUNT(*) FROM main.sqlite_schema WHERE name IN "
                                         "('Wipe', 'WipeAnswers', 'Log', 'Extra')")),
             qint64(0));
}

VELKO_TEST_GUILESS_MAIN(tst_VocabularyImport)
#include "tst_vocabularyimport.moc"
