// The program's files damaged under it: the database file emptied, cut
// short, overwritten or deleted while the window is open; the settings file
// unreadable, empty, huge or holding values of the wrong type at start-up.
#include "VocabularyWindow.h"
#include "common/TestMain.h"
#include "words/WordGrid.h"
#include "words/WordRowsModel.h"

#include "app/Dialogs.h"
#include "app/Messages.h"
#include "categories/CategoryTree.h"
#include "quiz/TestRun.h"
#include "quiz/TestTab.h"
#include "settings/basRegistry.h"
#include "words/WordList.h"
#include "progress/AnswerLog.h"
#include "progress/Practice.h"
#include "progress/WordMemory.h"

#include <sqlite3.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSet>
#include <QTabWidget>
#include <QtTest>
#include <functional>

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes into the file itself, as another program or a failing disk would:
// the open connection sees the change, unlike a new file put in its place.
void overwriteInPlace(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.resize(0));
    QCOMPARE(file.write(bytes), bytes.size());
}

enum class Damage { Emptied, CutAfterFirstPage, Text, Zeros, Noise };

QByteArray damaged(Damage damage, const QByteArray &sound)
{
    switch (damage) {
    case Damage::Emptied:
        return {};
    case Damage::CutAfterFirstPage:
        return sound.left(4096);
    case Damage::Text:
        return QByteArray("These are my holiday notes, not a vocabulary.\n").repeated(200);
    case Damage::Zeros:
        return QByteArray(sound.size(), '\0');
    case Damage::Noise: {
        QByteArray noise = sound;
        for (qsizetype i = 0; i < noise.size(); i += 7)
            noise[i] = char(noise[i] ^ 0x5A);
        return noise;
    }
    }
    return {};
}

} // namespace

Q_DECLARE_METATYPE(Damage)

class tst_DamagedFiles : public QObject
{
    Q_OBJECT

private slots:
    void databaseDamagedWhileOpen_data();
    void databaseDamagedWhileOpen();
    void databaseDeletedWhileOpen();
    void hostileSchemaAtStartUp_data();
    void hostileSchemaAtStartUp();
    void settingsFileAtStartUp_data();
    void settingsFileAtStartUp();
};

void tst_DamagedFiles::databaseDamagedWhileOpen_data()
{
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<QString>("action");
    for (const char *action : {"save a typed word", "load a category's words", "rebuild the tree", "start a test"}) {
        QTest::addRow("emptied, %s", action) << Damage::Emptied << action;
        QTest::addRow("cut after the first page, %s", action) << Damage::CutAfterFirstPage << action;
        QTest::addRow("overwritten with text, %s", action) << Damage::Text << action;
        QTest::addRow("overwritten with zeros, %s", action) << Damage::Zeros << action;
        QTest::addRow("every seventh byte changed, %s", action) << Damage::Noise << action;
    }
}

void tst_DamagedFiles::databaseDamagedWhileOpen()
{
    QFETCH(Damage, damage);
    QFETCH(QString, action);
    TestEnvironment setup;
    const QString path = setup.makeDatabase(QStringLiteral("words.mdb"));
    qint32 animals = 0, food = 0;
    {
        auto db = Database::open(path);
        const qint32 german = addLanguage(*db, QStringLiteral("German"));
        animals = addCategory(*db, QStringLiteral("Animals"), german);
        food = addCategory(*db, QStringLiteral("Food"), german);
        // Enough words to fill pages beyond the first few.
        db->Execute(QStringLiteral("BEGIN"));
        for (int i = 0; i < 400; ++i)
            addWord(*db, i % 2 ? animals : food, QStringLiteral("word %1").arg(i), QStringLiteral("der"),
                    QStringLiteral("Wort %1").arg(i));
        db->Execute(QStringLiteral("COMMIT"));
    }
    VocabularyWindow f(path);
    QVERIFY(f.open(animals));
    const QByteArray sound = readFile(path);
    QVERIFY(sound.size() > 4096);

    // Every box is the error dialog; the first Retry comes once the file is
    // sound again, and must then succeed.
    QList<ShownBox> boxes;
    f.env.dialogs.onBox = [&](const ShownBox &box) {
        boxes << box;
        if (box.buttons != MsgBox::AbortRetryIgnore)
            return MsgBox::OK;
        if (boxes.size() > 3)
            return MsgBox::Ignore; // Retry did not help: the test fails below
        overwriteInPlace(path, sound);
        return MsgBox::Retry;
    };

    overwriteInPlace(path, damaged(damage, sound));
    bool done = false;
    if (action == QLatin1String("save a typed word")) {
        done = f.typeWord(QStringLiteral("owl"), QStringLiteral("Eule"));
    } else if (action == QLatin1String("load a category's words")) {
        done = f.open(food) && f.rows()->realRowCount() > 0;
    } else if (action == QLatin1String("rebuild the tree")) {
        f.w().categories().ShowCategories();
        done = f.node(QStringLiteral("T %1").arg(food)) != nullptr;
    } else {
        f.showTab(1);
        QListWidgetItem *first = f.testCategories()->item(0);
        QVERIFY(first);
        first->setSelected(true);
        f.w().test().cmdStartStop_Click();
        done = f.w().testRun().running() && !f.control<QLineEdit>("txtWordEnglish")->text().isEmpty();
    }

    for (const ShownBox &box : std::as_const(boxes))
        qInfo("%s: %s", qPrintable(box.title), qPrintable(box.prompt));
    QCOMPARE(f.env.exit.ended, 0);
    QVERIFY(!boxes.isEmpty());
    for (const ShownBox &box : std::as_const(boxes)) {
        QCOMPARE(box.buttons, MsgBox::AbortRetryIgnore);
        QCOMPARE(box.icon, MsgBox::Critical);
        QVERIFY(!box.prompt.isEmpty());
    }
    QVERIFY(done);
    QCOMPARE(integrityCheck(path), QStringLiteral("ok"));
    if (action == QLatin1String("save a typed word"))
        QVERIFY(storedWords(path, animals).contains(QStringLiteral("owl|<null>|Eule")));
}

void tst_DamagedFiles::databaseDeletedWhileOpen()
{
    // The open file lives on without its name until the program ends.  The
    // window goes on reading it; SQLite notices the lost name on the first
    // write and refuses it, so a typed word is never saved into a file
    // nobody can open again: the save is reported, the word stays in the
    // grid, and Retry fails until the program runs on a database file.
    TestEnvironment setup;
    const QString path = setup.makeDatabase(QStringLiteral("words.mdb"));
    qint32 animals = 0;
    {
        auto db = Database::open(path);
        animals = addCategory(*db, QStringLiteral("Animals"), addLanguage(*db, QStringLiteral("German")));
        addWord(*db, animals, QStringLiteral("cat"), QStringLiteral("die"), QStringLiteral("Katze"));
    }
    VocabularyWindow f(path);
    QVERIFY(f.open(animals));
    QVERIFY(QFile::remove(path));

    f.w().categories().ShowCategories();
    QVERIFY(f.open(animals));
    QCOMPARE(f.rows()->realRowCount(), 1);
    QVERIFY(f.env.dialogs.boxes.isEmpty());

    f.env.dialogs.answer({MsgBox::Retry, MsgBox::Ignore});
    QVERIFY(!f.typeWord(QStringLiteral("owl"), QStringLiteral("Eule")));
    QCOMPARE(f.env.dialogs.boxes.size(), 2);
    for (const ShownBox &box : std::as_const(f.env.dialogs.boxes)) {
        QCOMPARE(box.title, QStringLiteral("frmGlobal: saveWordEdits"));
        QCOMPARE(box.buttons, MsgBox::AbortRetryIgnore);
        QCOMPARE(box.prompt, QStringLiteral("attempt to write a readonly database"));
    }
    QVERIFY(f.rows()->hasPendingEdit());
    QVERIFY(!QFile::exists(path));
    QCOMPARE(f.env.exit.ended, 0);
}

// A file whose own triggers would run inside the program's statements, as
// the window starts on it and counts the due words: the start never hangs,
// and no word or answer is lost.
void tst_DamagedFiles::hostileSchemaAtStartUp_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addRow("a trigger on the summary that never ends")
        << "CREATE TRIGGER Busy AFTER INSERT ON WordMemoryStale BEGIN WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
           "SELECT i + 1 FROM n) SELECT count(*) FROM n; END";
    QTest::addRow("a trigger deleting words as the summary is written")
        << "CREATE TRIGGER Prank AFTER INSERT ON WordMemoryStale BEGIN DELETE FROM Words WHERE ID = new.Word; END";
    QTest::addRow("a trigger deleting answers as the summary is written")
        << "CREATE TRIGGER Prank AFTER INSERT ON WordMemory BEGIN DELETE FROM Answers WHERE Word = new.Word; END";
}

void tst_DamagedFiles::hostileSchemaAtStartUp()
{
    QFETCH(QString, sql);
    TestEnvironment setup;
    const QString path = setup.makeDatabase(QStringLiteral("words.mdb"));
    qint32 animals = 0;
    {
        auto db = Database::open(path);
        AnswerSchema::ensure(*db);
        animals = addCategory(*db, QStringLiteral("Animals"), addLanguage(*db, QStringLiteral("German")));
        for (int i = 0; i < 10; ++i) {
            const qint64 word = addWord(*db, animals, QStringLiteral("word %1").arg(i), QString(), QStringLiteral("Wort %1").arg(i));
            db->Execute(QStringLiteral("INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) "
                                       "VALUES (?, '2026-01-01T12:00:00.000Z', 0, 0, 0)"),
                        Db::dbFailOnError, {word});
        }
        WordMemory::refresh(*db, WordMemory::parametersFor(90));
        // Every word stale again: the next look at the figures writes the summary.
        db->Execute(QStringLiteral("DELETE FROM WordMemoryRetention"), Db::dbFailOnError);
    }
    {
        sqlite3 *tool = nullptr;
        QCOMPARE(sqlite3_open_v2(path.toUtf8().constData(), &tool, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        const int rc = sqlite3_exec(tool, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
        sqlite3_close(tool);
        QCOMPARE(rc, SQLITE_OK);
    }
    VocabularyWindow f(path);
    QVERIFY(f.open(animals));
    // The learner is told what was removed, in the status bar.
    const QString note = f.w().findChild<QLabel *>(QStringLiteral("sbrPanel1"))->text();
    QVERIFY2(note.contains(QLatin1String("Prank")) || note.contains(QLatin1String("Busy")), qPrintable(note));
    f.showTab(1);
    f.w().practice().updateDueCounts();
    QListWidgetItem *item = f.testCategories()->item(0);
    QVERIFY(item);
    QVERIFY2(item->toolTip().contains(QLatin1String("due today")), qPrintable(item->toolTip()));
    QVERIFY(f.env.dialogs.boxes.isEmpty());
    QCOMPARE(f.env.exit.ended, 0);
    QCOMPARE(storedWords(path, animals).size(), 10);
    auto db = Database::open(path);
    qint64 answers = 0;
    db->ReadRows(QStringLiteral("SELECT COUNT(*) FROM Answers"), [&](const RowReader &row) { answers = row.integer(0); });
    QCOMPARE(answers, qint64(10));
}

void tst_DamagedFiles::settingsFileAtStartUp_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("readable"); // false: text 29, defaults, file kept as it is
    QTest::addColumn<int>("sort");
    QTest::addColumn<bool>("identical");
    QTest::addColumn<bool>("smallTabs");
    QTest::addColumn<QString>("note"); // the status bar's, once the window is loaded

    const QByteArray section = "[HKEY_CURRENT_USER\\Software\\velko-SOFTWARE\\velko-VOCABULARY]\n";
    const QByteArray key = "REGEDIT4\n\n" + section;
    const QByteArray database = "\"Database\"=\"@DATABASE@\"\n";
    const QByteArray stored = key + database + "\"Sort\"=dword:00000001\n\"Identical\"=dword:00000001\n"
                                               "\"TabsStyle\"=dword:00000000\n";
    QTest::addRow("sound") << stored << true << 1 << true << false << QString();
    QTest::addRow("empty") << QByteArray() << true << 0 << false << true << QString();
    QTest::addRow("cut off inside a value") << stored.left(stored.indexOf("Identical") + 4) << false << 0 << false
                                            << true << QString();
    QTest::addRow("binary noise") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16).repeated(100) << false << 0 << false
                                  << true << QString();
    QTest::addRow("not UTF-8 in a key name") << QByteArray("REGEDIT4\n[HKEY_CURRENT_USER\\\xff\xfe]\n") + section + database
                                             << true << 0 << false << true << QString();

    // Megabytes of other programs' keys around ours: read, kept, not slow.
    QByteArray big = "REGEDIT4\n";
    for (int i = 0; i < 40000; ++i)
        big += "\n[HKEY_CURRENT_USER\\Software\\Other\\Key" + QByteArray::number(i) + "]\n\"Value" +
               QByteArray::number(i) + "\"=\"" + QByteArray(40, 'x') + "\"\n";
    QTest::addRow("megabytes of other keys") << big + stored.mid(9) << true << 1 << true << false << QString();
    QByteArray values = key + database;
    for (int i = 0; i < 100000; ++i)
        values += "\"Other" + QByteArray::number(i) + "\"=dword:0000002a\n";
    QTest::addRow("a hundred thousand values in our key") << values << true << 0 << false << true << QString();
    QTest::addRow("larger than the store reads") << stored + QByteArray(17 * 1024 * 1024, ';') << false << 0 << false
                                                 << true << QString();

    // The numbers are taken from whatever fits in four bytes; what does not
    // fit is replaced by the default.
    QTest::addRow("number stored as text") << key + database + "\"Sort\"=\"\x01\"\n\"TabsStyle\"=\"\"\n" << true << 1
                                           << false << false << QString();
    QTest::addRow("number stored as long binary")
        << key + database + "\"Sort\"=hex:01,00,00,00,00\n\"Identical\"=hex(7):41,00,42,00,00,00\n" << true << 0 << false
        << true << QString();
    QTest::addRow("negative numbers") << key + database + "\"Sort\"=dword:ffffffff\n\"TabsStyle\"=dword:ffffffff\n"
                                      << true << 0 << false << true << QString();
    QTest::addRow("numbers out of range")
        << key + database + "\"Sort\"=dword:7fffffff\n\"Identical\"=dword:00000005\n\"TabsStyle\"=dword:00010000\n"
        << true << 0 << true << true << QString();

    // A hand edit that spoils one number: the rest is read and the window
    // says which setting has its standard value.
    QTest::addRow("one number of 32 hex digits")
        << key + database + "\"Sort\"=dword:00000001\n\"TabsStyle\"=dword:" + QByteArray(31, '0') +
               "0\n\"Identical\"=dword:00000001\n"
        << true << 1 << true << true
        << QStringLiteral("A line of the settings file cannot be read, so \"TabsStyle\" has its standard value.");
    QTest::addRow("the database's line spoilt") << key + "\"Database\"=\"C:\\vocabulary.mdb\"\n\"Sort\"=dword:00000001\n"
                                                << true << 1 << false << true
                                                << QStringLiteral("A line of the settings file cannot be read, so "
                                                                  "\"Database\" has its standard value.");
}

void tst_DamagedFiles::settingsFileAtStartUp()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, readable);
    QFETCH(int, sort);
    QFETCH(bool, identical);
    QFETCH(bool, smallTabs);
    QFETCH(QString, note);

    // The window is made once the files are in place, as a user's files are
    // there before the program starts.
    MainWindow::Options options;
    options.load = false;
    MainWindow f(options);
    TestEnvironment &env = f.env;
    // The stored database and the program folder's are two different files;
    // the fixture made the current folder's default.
    const QString stored = env.makeDatabase(QStringLiteral("stored.mdb"));
    QDir(env.folder()).mkdir(QStringLiteral("program"));
    const QString programDatabase = env.makeDatabase(QStringLiteral("program/vkVocabulary.mdb"));
    content.replace("@DATABASE@", stored.toUtf8());
    QDir().mkpath(QFileInfo(env.settingsFile()).path());
    {
        QFile file(env.settingsFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }

    f.make();
    frmGlobal &window = f.w();
    window.setProgramFolder(QDir::toNativeSeparators(env.path(QStringLiteral("program"))));
    QElapsedTimer timer;
    timer.start();
    f.load();
    qInfo("start-up took %lld ms", timer.elapsed());

    QVERIFY(window.dbVocabulary());
    QCOMPARE(window.words().sortOrder(), sort);
    QCOMPARE(f.control<QCheckBox>("chkIdentical")->isChecked(), identical);
    QCOMPARE(f.control<QCheckBox>("chkTabsStyle")->isChecked(), smallTabs);
    QCOMPARE(f.control<QLabel>("sbrPanel1")->text(), note);
    if (readable) {
        QVERIFY(env.dialogs.boxes.isEmpty());
        if (content.contains(stored.toUtf8()))
            QCOMPARE(window.dbVocabulary()->fileName(), stored);
        // Whatever else the file held is still there.
        const QList<QByteArray> afterLines = readFile(env.settingsFile()).split('\n');
        const QSet<QByteArray> after(afterLines.cbegin(), afterLines.cend());
        for (const QByteArray &line : content.split('\n')) {
            if (line.startsWith("[HKEY_CURRENT_USER\\Software\\Other") || line.startsWith("\"Other") ||
                line.startsWith("\"Value"))
                QVERIFY2(after.contains(line), line.constData());
        }
    } else {
        QCOMPARE(env.dialogs.prompts(),
                 QStringList{basPrograms::messageText(29) + QStringLiteral("\n\n") +
                             basPrograms::messageText(35).arg(QDir::toNativeSeparators(env.settingsFile()))});
        QCOMPARE(window.dbVocabulary()->fileName(), programDatabase);
        QVERIFY(readFile(env.settingsFile()) == content);
    }
}

VELKO_TEST_MAIN(tst_DamagedFiles)
#include "tst_damagedfiles.moc"
