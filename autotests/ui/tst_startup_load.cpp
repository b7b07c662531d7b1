// Start-up of the main window with its database: the open loop, the
// template copy, the file dialog, the settings restored.
#include "common/PermissionBits.h"
#include "common/FullDisk.h"
#include "common/PipeWatchdog.h"
#include "common/MainWindow.h"
#include "settings/SettingsFile.h"
#include "common/TestMain.h"
#include "common/MessageText.h"

#include "app/Messages.h"
#include "app/frmIntro.h"
#include "window/gui_Main.h"
#include "db/Database.h"
#include "settings/Registry.h"
#include "settings/WindowZoom.h"
#include "settings/basRegistry.h"
#include "window/frmGlobal.h"
#include "words/WordList.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {
// The window is made and loaded once the test has set up what it meets.
MainWindow::Options unloaded()
{
    // Tests that start from these options call f.load(), or f.make() followed by Form_Load() when
    // something must be set on the window between the two.
    return {.source = MainWindow::Source::None, .load = false};
}

// One statusShown signal of the splash, kept in order of arrival so that the whole run of texts
// and values can be compared at the end.
struct Shown
{
    QString text;
    int value;
    int maximum;
};

// Gives -999 both when the key cannot be opened and when the value is not there, so a test that
// expects 0 also proves that the value was really written.
qint32 storedLong(Registry &registry, const QString &name)
{
    Registry::Key key = 0;
    quint32 disposition = 0;
    if (registry.CreateKeyEx(settingsKey(), &key, &disposition) != Reg::ERROR_SUCCESS)
        return -999;
    qint32 value = -999;
    // Goes in as the room available, four bytes for a qint32.
    quint32 size = sizeof value;
    quint32 type = 0;
    // A failed query sets -999 again, whatever the call may have left in value.
    if (registry.QueryValueEx(key, name, &type, reinterpret_cast<char *>(&value), &size) != Reg::ERROR_SUCCESS)
        value = -999;
    registry.CloseKey(key);
    return value;
}

// QCOMPARE needs a void function, as it returns on failure. It leaves only this helper: the
// calling test is marked as failed but carries on with the value not stored.
void storeLong(Registry &registry, const QString &name, qint32 value)
{
    Registry::Key key = 0;
    quint32 disposition = 0;
    QCOMPARE(registry.CreateKeyEx(settingsKey(), &key, &disposition), long(Reg::ERROR_SUCCESS));
    // The four bytes go in as they lie in memory, so a negative number survives: -1 is stored as
    // all bits set, and storedLong reads it back as -1.
    registry.SetValueEx(key, name, Reg::REG_DWORD, reinterpret_cast<const char *>(&value), sizeof value);
    registry.CloseKey(key);
}

void storePath(Registry &registry, const QString &path)
{
    Registry::Key key = 0;
    quint32 disposition = 0;
    QCOMPARE(registry.CreateKeyEx(settingsKey(), &key, &disposition), long(Reg::ERROR_SUCCESS));
    // The length passed on counts UTF-8 bytes, not characters, and leaves out the terminating
    // zero. A path with one umlaut is thus one byte longer than its character count.
    const QByteArray data = path.toUtf8();
    registry.SetValueEx(key, QStringLiteral("Database"), Reg::REG_SZ, data.constData(), quint32(data.size()));
    registry.CloseKey(key);
}
} // namespace

// Qt Test runs the private slots one by one, and a slot with a _data partner once for each row
// that the partner adds. The test functions share no members: each builds its own environment, so
// a row cannot see the files or settings of another.
class tst_StartupLoad : public QObject
{
    Q_OBJECT

private slots:
    void firstStartCopiesTheTemplate();
    void noTemplateAsksForAFile();
    void missingStoredPathKeepsAsking();
    void pickedFileThatWillNotOpenSaysWhy_data();
    void pickedFileThatWillNotOpenSaysWhy();
    void settingsStoreUnusable_data();
    void settingsStoreUnusable();
    void templateThatCannotBeCopiedAsksForAFile_data();
    void templateThatCannotBeCopiedAsksForAFile();
    void unreadableSettingsStillStart_data();
    void unreadableSettingsStillStart();
    void storedOptionsRestored_data();
    void storedOptionsRestored();
    void unloadEndsTheProgram();
    void settingsAreReadOncePerStart_data();
    void settingsAreReadOncePerStart();
};

void tst_StartupLoad::firstStartCopiesTheTemplate()
{
    TestEnvironment env;
    // Only the template is put in the folder. With no database and no stored path, the start has
    // to make vkVocabulary.mdb from it.
    QVERIFY(QFile::copy(TestEnvironment::templatePath(), env.path(QStringLiteral("vkVocabulary.tem"))));
    Registry registry;
    basPrograms::Windows windows;
    // The splash is made before Main runs, because the recorder below has to be connected when the
    // first text is sent.
    windows.intro = std::make_unique<frmIntro>(env.platform);
    QList<Shown> shown;
    connect(windows.intro.get(), &frmIntro::statusShown, this,
            [&](const QString &t, int v, int m) { shown.append({t, v, m}); });

    basPrograms::Main(env.platform, registry, windows);

    QVERIFY(QFile::exists(env.path(QStringLiteral("vkVocabulary.mdb"))));
    // The database reports its name with forward slashes, while the text box shows the path with
    // the platform's separators, hence the two different expectations.
    QCOMPARE(windows.global->dbVocabulary()->fileName(),
             QDir(env.folder()).filePath(QStringLiteral("vkVocabulary.mdb")));
    QCOMPARE(windows.global->findChild<QLineEdit *>(QStringLiteral("txtDatabasePath"))->text(),
             QDir::toNativeSeparators(QDir(env.folder()).filePath(QStringLiteral("vkVocabulary.mdb"))));
    QVERIFY(env.dialogs.boxes.isEmpty());
    QVERIFY(env.dialogs.fileDialogs.isEmpty());

    // The splash walked through its texts; the open loop ran twice.
    QStringList texts;
    QList<int> values;
    for (const Shown &s : shown) {
        texts << s.text;
        values << s.value;
        QCOMPARE(s.maximum, 5);
    }
    // Text 5 comes twice at value 2: the first pass finds no database, the template is copied, and
    // the second pass opens the copy. The repeat does not move the count on, so the last text,
    // text 3, still arrives at 5, the maximum.
    QCOMPARE(texts, (QStringList{text(2), text(4), text(5), text(5), text(6), text(7), text(3)}));
    QCOMPARE(values, (QList<int>{0, 1, 2, 2, 3, 4, 5}));

    // The defaults and the path are in the settings.
    QCOMPARE(storedLong(registry, QStringLiteral("Sort")), 0);
    QCOMPARE(storedLong(registry, QStringLiteral("Identical")), 0);
    QCOMPARE(storedLong(registry, QStringLiteral("TabsStyle")), 1);
    // Read from the file itself and not through the registry object, which shows that the path has
    // reached the disk.
    QFile settings(env.settingsFile());
    QVERIFY(settings.open(QIODevice::ReadOnly));
    const QString content = QString::fromUtf8(settings.readAll());
    QVERIFY2(content.contains(QStringLiteral("vkVocabulary.mdb")), qPrintable(content));

    // Tab 0 shows, with the tree rebuilt and no words; the window is up and the splash is hidden.
    QCOMPARE(windows.global->findChild<QTabWidget *>(QStringLiteral("tabsGlobal"))->currentIndex(), 0);
    QVERIFY(windows.global->isVisible());
    QVERIFY(!windows.intro->isVisible());
    QVERIFY(!windows.global->findChild<QFrame *>(QStringLiteral("pnlWords"))->isVisible());
    QCOMPARE(windows.global->findChild<QLabel *>(QStringLiteral("lblSelectCat"))->text(), text(27));
    QVERIFY(windows.global->findChild<QCheckBox *>(QStringLiteral("chkTabsStyle"))->isChecked());
    // The button's suffix is the sort order, so optSort_0 belongs to the stored Sort of 0.
    QVERIFY(windows.global->findChild<QRadioButton *>(QStringLiteral("optSort_0"))->isChecked());
}

void tst_StartupLoad::noTemplateAsksForAFile()
{
    MainWindow f(unloaded());
    TestEnvironment &env = f.env;
    QDir(env.folder()).mkdir(QStringLiteral("elsewhere"));
    // The database lies in a subfolder under another name, so it can only be found through the
    // dialog.
    const QString chosen = env.makeDatabase(QStringLiteral("elsewhere/mine.mdb"));
    env.dialogs.chooseFiles({chosen});
    f.load();
    frmGlobal &window = f.w();

    // A single dialog is enough: without a template there is nothing to copy, and the first answer
    // already opens.
    QCOMPARE(env.dialogs.fileDialogs.size(), 1);
    QCOMPARE(env.dialogs.fileDialogs[0].dialogTitle, text(10));
    QCOMPARE(window.dbVocabulary()->fileName(), chosen);
    // The picked file is used where it lies. It is not copied to the default name, nor is an empty
    // database made there.
    QVERIFY(!QFile::exists(env.path(QStringLiteral("vkVocabulary.mdb"))));
    // Picked at start-up: no question about ending the program.
    QVERIFY(env.dialogs.boxes.isEmpty());
}

void tst_StartupLoad::missingStoredPathKeepsAsking()
{
    MainWindow f(unloaded());
    TestEnvironment &env = f.env;
    QVERIFY(QFile::copy(TestEnvironment::templatePath(), env.path(QStringLiteral("vkVocabulary.tem"))));
    Registry &registry = f.registry;
    // The folder "gone" is never made, so this path cannot open on any pass of the loop.
    storePath(registry, env.path(QStringLiteral("gone/away.mdb")));
    const QString good = env.makeDatabase(QStringLiteral("good.mdb"));
    // The copy of the template does not help (the stored path is elsewhere);
    // a cancel keeps the path, so the dialog comes back until a file opens.
    env.dialogs.chooseFiles({QString(), QString(), good});
    f.load();
    frmGlobal &window = f.w();

    // The template was copied although the stored path points elsewhere, so the copy alone does
    // not end the loop.
    QVERIFY(QFile::exists(env.path(QStringLiteral("vkVocabulary.mdb"))));
    // Two cancels and one pick make three dialogs. The empty strings in the list above are the
    // cancels.
    QCOMPARE(env.dialogs.fileDialogs.size(), 3);
    QCOMPARE(window.dbVocabulary()->fileName(), good);
}

void tst_StartupLoad::pickedFileThatWillNotOpenSaysWhy_data()
{
    QTest::addColumn<bool>("readOnly"); // else a file that is no database
    QTest::addColumn<QString>("why");
    // The second column is only a part of the message, as the full prompt holds more than the
    // reason.
    QTest::addRow("read-only file") << true << "is read-only";
    QTest::addRow("not a database") << false << "file is not a database";
}

void tst_StartupLoad::pickedFileThatWillNotOpenSaysWhy()
{
    QFETCH(bool, readOnly);
    QFETCH(QString, why);
    MainWindow f(unloaded());
    TestEnvironment &env = f.env;
    QString bad = env.path(QStringLiteral("notes.mdb"));
    if (readOnly) {
        bad = env.makeDatabase(QStringLiteral("shared.mdb"));
        // A real database without any write bit: its content is fine, so the refusal can only come
        // from the permissions.
        QVERIFY(QFile::setPermissions(bad, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    } else {
        // The file object ends with this branch, which closes the file and puts the text on disk
        // before the load looks at it.
        QFile notes(bad);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("Apple = Apfel\n");
    }
    const QString good = env.makeDatabase(QStringLiteral("good.mdb"));
    // The answers are used in this order, so the bad file is met first and the good one ends the
    // loop.
    env.dialogs.chooseFiles({bad, good});
    f.make();
    frmGlobal &window = f.w();
    {
        // Root is not held back by permission bits, so the read-only row relies on this guard
        // being alive during the load. The inner block ends it before the checks.
        const PermissionBitsApply asAnyUser;
        window.Form_Load();
    }

    QCOMPARE(env.dialogs.fileDialogs.size(), 2);
    QCOMPARE(window.dbVocabulary()->fileName(), good);
    // Only the bad pick brings up a message; the good one opens without a word.
    QCOMPARE(env.dialogs.boxes.size(), 1);
    const ShownBox box = env.dialogs.last();
    QVERIFY2(box.prompt.contains(why), qPrintable(box.prompt));
    // The path is demanded only in the read-only row. For the file that is no database the second
    // half of the condition is true, and the reason alone is checked.
    QVERIFY2(box.prompt.contains(QDir::toNativeSeparators(bad)) || !readOnly, qPrintable(box.prompt));
    QCOMPARE(box.buttons, MsgBox::OKOnly);
}

void tst_StartupLoad::settingsStoreUnusable_data()
{
    QTest::addColumn<QString>("programFolder");
    // Both rows must lead to the same database path: the separator is added after "prog" and not
    // doubled after "prog/".
    QTest::addRow("folder without separator") << QStringLiteral("prog");
    QTest::addRow("folder with separator") << QStringLiteral("prog/");
}

void tst_StartupLoad::settingsStoreUnusable()
{
    QFETCH(QString, programFolder);
    MainWindow f(unloaded());
    TestEnvironment &env = f.env;
    // A file where the settings folder must be: the key cannot be opened.
    QFile blocker(QDir(env.configFolder()).filePath(QStringLiteral("velko-SOFTWARE")));
    // Opening for writing creates the file with no content. The last checks of this test expect it
    // to be still a plain file of size 0.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QDir(env.folder()).mkdir(QStringLiteral("prog"));
    // The database waits at the default name in the program folder, since no path can come from
    // the settings here.
    env.makeDatabase(QStringLiteral("prog/vkVocabulary.mdb"));

    f.make();
    frmGlobal &window = f.w();
    const QString folder = QDir::toNativeSeparators(env.path(programFolder));
    // Has to come after f.make(), which gives the window, and before Form_Load(), which looks for
    // the database.
    window.setProgramFolder(folder);
    window.Form_Load();

    QCOMPARE(env.dialogs.boxes.size(), 1);
    QCOMPARE(env.dialogs.boxes[0].prompt,
             text(29) + QStringLiteral("\n\n") +
                 text(36).arg(QDir::toNativeSeparators(env.settingsFile())));
    QCOMPARE(env.dialogs.boxes[0].icon, MsgBox::Information);
    QCOMPARE(env.dialogs.boxes[0].title, QStringLiteral("velko-VOCABULARY"));
    // Built from "prog" without its separator plus exactly one, so a doubled or dropped separator
    // fails in either row.
    const QString expected = QDir::toNativeSeparators(env.path(QStringLiteral("prog"))) + QDir::separator() +
                             QStringLiteral("vkVocabulary.mdb");
    QCOMPARE(f.control<QLineEdit>("txtDatabasePath")->text(), expected);
    QVERIFY(window.dbVocabulary());
    // The options fall back to their defaults and nothing is written.
    QCOMPARE(window.words().sortOrder(), 0);
    QCOMPARE(window.words().identicalCheck(), 0);
    QVERIFY(f.control<QCheckBox>("chkTabsStyle")->isChecked());
    QVERIFY(QFileInfo(blocker.fileName()).isFile());
    QCOMPARE(blocker.size(), 0);
}

namespace {
// Counts the attempts of the database-open loop (each shows text 5) and,
// should they go round and round, calls `letOut` once, so that a start-up
// that cannot finish fails the test instead of hanging it.
struct AttemptCounter
{
    int attempts = 0;
    bool letOut = false;
    std::function<void()> release;

    void watch(QObject *context, frmIntro &intro)
    {
        // The connection holds a pointer to this counter, so the counter must stay where it is for
        // as long as the splash can send texts.
        QObject::connect(&intro, &frmIntro::statusShown, context, [this](const QString &shown, int, int) {
            // The order of the conditions matters: other texts return before the count goes up.
            // Attempts 1 to 20 return after counting, attempt 21 goes on to the release, and later
            // ones are counted but do not release again.
            if (shown != text(5) || ++attempts <= 20 || letOut)
                return;
            letOut = true;
            // Calling an empty std::function throws, so a counter without a release only counts.
            if (release)
                release();
        });
    }
};
} // namespace

// A template that cannot be copied (something else has the database's name,
// the disk is full) is not tried again: the next step is the file dialog, and
// what stood in the way is left as it was.
void tst_StartupLoad::templateThatCannotBeCopiedAsksForAFile_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addRow("a folder by the database's name") << "folder";
    QTest::addRow("a named pipe by the database's name") << "pipe";
    QTest::addRow("a link to a missing file by the database's name") << "link";
    QTest::addRow("a full disk") << "disk";
}

void tst_StartupLoad::templateThatCannotBeCopiedAsksForAFile()
{
    QFETCH(QString, obstacle);
    MainWindow f(unloaded());
    TestEnvironment &env = f.env;
    const QString chosen = env.makeDatabase(QStringLiteral("mine.mdb"));
    // Declared before the counter, whose release refers to this pointer, so that the disk outlives
    // the lambda.
    std::unique_ptr<SmallDisk> disk;
    std::unique_ptr<PipeWatchdog> pipe;
    AttemptCounter counter;
    if (obstacle == QLatin1String("disk")) {
        disk = std::make_unique<SmallDisk>(env.path(QStringLiteral("disk")));
        // Mounting needs rights that an ordinary user may not have; the row is then skipped and
        // not failed.
        if (!disk->mounted())
            QSKIP("no right to mount a small file system here");
        // The names used from here on are relative to the current folder, so the template and the
        // database land on the small disk.
        QDir::setCurrent(env.path(QStringLiteral("disk")));
        counter.release = [&disk] { disk->empty(); };
    }
    const QString database = QDir::current().filePath(QStringLiteral("vkVocabulary.mdb"));
    // The template must be in place before the disk is filled further down, or this copy would
    // fail for want of room.
    QVERIFY(QFile::copy(TestEnvironment::templatePath(), QStringLiteral("vkVocabulary.tem")));
    if (obstacle == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(database));
        counter.release = [database] { QDir().rmdir(database); };
    } else if (obstacle == QLatin1String("pipe")) {
        // Opening a named pipe to read can block until something opens the other end. The watchdog
        // is there so that such a wait shows up in the check after the load.
        pipe = std::make_unique<PipeWatchdog>(database);
        QVERIFY(pipe->made());
        counter.release = [database] { QFile::remove(database); };
    } else if (obstacle == QLatin1String("link")) {
        // QFile::exists follows links and says no when the target is not there, so the database's
        // name looks free although it is taken.
        QVERIFY(QFile::link(env.path(QStringLiteral("gone.mdb")), database));
        // Removing a link takes away the link itself, not what it points to.
        counter.release = [database] { QFile::remove(database); };
    } else {
        QVERIFY(disk->fill());
    }
    // The listing is taken after the obstacle is in place, so the obstacle is part of it. System
    // is needed to list pipes and broken links, and Hidden would show a leftover whose name starts
    // with a dot.
    const QStringList before = QDir::current().entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                                         QDir::NoDotAndDotDot);
    env.dialogs.chooseFiles({chosen});
    // Connected before the load, as the attempts are made while f.load() runs.
    counter.watch(this, f.intro);
    f.load();
    frmGlobal &window = f.w();

    QVERIFY2(!counter.letOut, "the start-up copied the template again and again");
    // The first attempt finds no database it can open and the copy fails; the second opens the
    // file picked in the dialog. A third would mean that the template was tried again.
    QCOMPARE(counter.attempts, 2);
    QCOMPARE(env.dialogs.fileDialogs.size(), 1);
    QCOMPARE(window.dbVocabulary()->fileName(), chosen);
    if (pipe)
        QVERIFY2(!pipe->released(), "the start-up waited on the named pipe");
    // Nothing was replaced, and no piece of a copy is left.
    QCOMPARE(QDir::current().entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot), before);
    // The pipe and disk rows expect false from both checks below. The link row is no folder
    // either, because its target does not exist.
    const QFileInfo left(database);
    QCOMPARE(left.isDir(), obstacle == QLatin1String("folder"));
    QCOMPARE(left.isSymLink(), obstacle == QLatin1String("link"));
    QVERIFY(env.dialogs.boxes.isEmpty());
}

// A settings file that cannot be read does not stop the program: the user
// learns which file it is and that it was left alone, and the database picked
// in the file dialog is used even though the settings cannot keep it.
void tst_StartupLoad::unreadableSettingsStillStart_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("note"); // the text that follows text 29

    QTest::addRow("one stray line") << "stray" << 35;
    QTest::addRow("a named pipe") << "pipe" << 35;
    QTest::addRow("a link to /dev/zero") << "zero" << 35;
    QTest::addRow("a folder") << "folder" << 35;
    QTest::addRow("larger than the store reads") << "large" << 35;
    // Here the settings file has no folder to lie in, and the message uses text 36; in the other
    // rows something unreadable has the file's own name, and it is text 35.
    QTest::addRow("a file where its folder goes") << "blocked" << 36;
}

void tst_StartupLoad::unreadableSettingsStillStart()
{
    QFETCH(QString, kind);
    QFETCH(int, note);
    MainWindow f(unloaded());
    TestEnvironment &env = f.env;
    QVERIFY(QFile::copy(TestEnvironment::templatePath(), env.path(QStringLiteral("vkVocabulary.tem"))));
    // This folder becomes the program folder below and is left empty, so no database waits at the
    // default name there.
    QVERIFY(QDir(env.folder()).mkpath(QStringLiteral("program")));
    QVERIFY(QDir(env.folder()).mkpath(QStringLiteral("elsewhere")));
    const QString chosen = env.makeDatabase(QStringLiteral("elsewhere/mine.mdb"));
    const QString settings = env.settingsFile();
    const QString settingsFolder = QFileInfo(settings).path();
    std::unique_ptr<PipeWatchdog> pipe;
    if (kind == QLatin1String("blocked")) {
        QFile blocker(settingsFolder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(QDir().mkpath(settingsFolder));
    }
    QByteArray content;
    if (kind == QLatin1String("stray")) {
        // The line with Sort 1 is well formed and stands before the stray one. The sort order of 0
        // expected at the end shows that no value is taken from a file that is partly unreadable.
        content = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\velko-SOFTWARE\\velko-VOCABULARY]\n"
                  "\"Sort\"=dword:00000001\nSort=2\n";
    } else if (kind == QLatin1String("large")) {
        // The first line has 9 bytes with its line break and the closing line break is one more,
        // so the file is 10 bytes over the limit.
        content = "REGEDIT4\n" + QByteArray(int(Registry::MaximumFileSize), ';') + "\n";
    } else if (kind == QLatin1String("pipe")) {
        pipe = std::make_unique<PipeWatchdog>(settings);
        QVERIFY(pipe->made());
    } else if (kind == QLatin1String("zero")) {
        // The device never reports an end, so a reader without a limit would not come back.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), settings));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(settings));
    }
    // Content is set only for the stray and large rows. The others must not be opened here:
    // writing to the pipe, for example, would wait for a reader.
    if (!content.isEmpty()) {
        QFile file(settings);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }
    const QFileInfo before(kind == QLatin1String("blocked") ? settingsFolder : settings);
    env.dialogs.chooseFiles({chosen});

    f.make();
    frmGlobal &window = f.w();
    window.setProgramFolder(QDir::toNativeSeparators(env.path(QStringLiteral("program"))));
    // Only one file is queued for the dialog. If the start keeps asking, the exception ends it,
    // and the prompts shown so far go into the failure text.
    try {
        window.Form_Load();
    } catch (const UnscriptedDialog &) {
        QFAIL(qPrintable(QStringLiteral("the start-up never ended; it showed: ") +
                         env.dialogs.prompts().join(QLatin1String(" | "))));
    }

    QVERIFY(window.dbVocabulary());
    QCOMPARE(window.dbVocabulary()->fileName(), chosen);
    QCOMPARE(f.control<QLineEdit>("txtDatabasePath")->text(), QDir::toNativeSeparators(chosen));
    QCOMPARE(env.dialogs.fileDialogs.size(), 1);
    // Comparing the whole list also proves that the message came once, not again at each later use
    // of the settings. It names the settings file even in the row where the folder is what is
    // blocked.
    QCOMPARE(env.dialogs.prompts(),
             QStringList{text(29) + QStringLiteral("\n\n") + text(note).arg(QDir::toNativeSeparators(settings))});
    QCOMPARE(env.dialogs.last().icon, MsgBox::Information);
    if (pipe)
        QVERIFY2(!pipe->released(), "the start-up waited on the named pipe");
    // Left untouched.
    const QFileInfo after(before.filePath());
    QCOMPARE(after.isFile(), before.isFile());
    QCOMPARE(after.isDir(), before.isDir());
    QCOMPARE(after.isSymLink(), before.isSymLink());
    QCOMPARE(after.size(), before.size());
    if (!content.isEmpty()) {
        QFile file(settings);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == content);
    }
    QCOMPARE(window.words().sortOrder(), 0);
    QVERIFY(f.control<QCheckBox>("chkTabsStyle")->isChecked());
}

void tst_StartupLoad::storedOptionsRestored_data()
{
    QTest::addColumn<int>("sort");
    QTest::addColumn<int>("identical");
    QTest::addColumn<int>("tabs");
    QTest::addColumn<int>("expectSort");
    QTest::addColumn<bool>("expectIdentical");
    QTest::addColumn<bool>("expectSmallTabs");
    QTest::addRow("stored values") << 1 << 1 << 0 << 1 << true << false;
    QTest::addRow("don't sort") << 2 << 0 << 1 << 2 << false << true;
    // The three options treat -1 differently: Sort falls back to 0, Identical counts as off, and
    // TabsStyle counts as on.
    QTest::addRow("negative values") << -1 << -1 << -1 << 0 << false << true;
}

void tst_StartupLoad::storedOptionsRestored()
{
    QFETCH(int, sort);
    QFETCH(int, identical);
    QFETCH(int, tabs);
    QFETCH(int, expectSort);
    QFETCH(bool, expectIdentical);
    QFETCH(bool, expectSmallTabs);
    MainWindow f(unloaded());
    TestEnvironment &env = f.env;
    env.makeDatabase();
    Registry &registry = f.registry;
    // With a stored path that opens, the load needs no file dialog, and none is scripted.
    storePath(registry, env.path(QStringLiteral("vkVocabulary.mdb")));
    storeLong(registry, QStringLiteral("Sort"), sort);
    storeLong(registry, QStringLiteral("Identical"), identical);
    storeLong(registry, QStringLiteral("TabsStyle"), tabs);

    f.load();
    frmGlobal &window = f.w();

    QCOMPARE(window.words().sortOrder(), expectSort);
    // The button is found by the expected order, for example optSort_2 for "don't sort".
    QVERIFY(window.findChild<QAbstractButton *>(QStringLiteral("optSort_%1").arg(expectSort))->isChecked());
    QCOMPARE(f.control<QCheckBox>("chkIdentical")->isChecked(), expectIdentical);
    // The word list holds -1 for a set option, while the settings hold 1 for it.
    QCOMPARE(window.words().identicalCheck(), expectIdentical ? -1 : 0);
    QCOMPARE(f.control<QCheckBox>("chkTabsStyle")->isChecked(), expectSmallTabs);
    // A control that changed at start-up stored its value again.
    QCOMPARE(storedLong(registry, QStringLiteral("Sort")), sort < 0 ? 0 : sort);
    // An Identical of -1 leaves the box unchecked as it was, so nothing is stored and -1 stays. In
    // the same row Sort is rewritten from -1 to 0 and TabsStyle from -1 to 1.
    QCOMPARE(storedLong(registry, QStringLiteral("Identical")), expectIdentical ? 1 : identical);
    QCOMPARE(storedLong(registry, QStringLiteral("TabsStyle")), expectSmallTabs ? 1 : 0);
}

void tst_StartupLoad::unloadEndsTheProgram()
{
    MainWindow f(unloaded());
    TestEnvironment &env = f.env;
    env.makeDatabase();
    f.load();
    frmGlobal &window = f.w();
    window.show();
    QVERIFY(window.dbVocabulary()->isOpen());
    // Goes through the menu action, so the connection from the menu to the end of the program is
    // tested as well.
    f.control<QAction>("mnuCategoryExit")->trigger();
    // The environment counts the end of the program, which lets the test go on and look at the
    // database afterwards.
    QCOMPARE(env.exit.ended, 1);
    QVERIFY(!window.dbVocabulary()->isOpen());
}

void tst_StartupLoad::settingsAreReadOncePerStart_data()
{
    // Raw lines of the settings file, put after the Database line. The numbers are hexadecimal, so
    // a Zoom of 0000007d means 125.
    QTest::addColumn<QByteArray>("options");
    QTest::addRow("options as the controls start") << QByteArray(
        "\"Sort\"=dword:00000000\n\"Identical\"=dword:00000000\n\"TabsStyle\"=dword:00000001\n");
    // Each control that changes stores its value again.
    QTest::addRow("options the controls change for")
        << QByteArray("\"Sort\"=dword:00000001\n\"Identical\"=dword:00000001\n\"TabsStyle\"=dword:00000000\n"
                      "\"Direction\"=dword:00000002\n\"ResumeProgress\"=dword:00000001\n\"Zoom\"=dword:0000007d\n");
}

// A start with the settings of an earlier run: the zoom before the
// application object, then the main window's load, on one store.
void tst_StartupLoad::settingsAreReadOncePerStart()
{
    QFETCH(QByteArray, options);
    MainWindow f(unloaded());
    TestEnvironment &env = f.env;
    env.makeDatabase();
    // Written as text and not through storeLong, so that the registry object has not touched the
    // file before the start and its read count begins with the start itself.
    const QByteArray content = "REGEDIT4\n\n" + settingsSection + "\n\"Database\"=\"" +
                               env.path(QStringLiteral("vkVocabulary.mdb")).toUtf8() + "\"\n" + options;
    writeSettingsFile(env, content);
    // With an old date on the file, any rewrite during the start gives a clearly different time,
    // even where the file system keeps times coarsely.
    dateSettingsBack(env);
    const QDateTime written = QFileInfo(env.settingsFile()).lastModified();

    Registry &registry = f.registry;
    // The result is not needed. The call makes the first read of the file, and the load that
    // follows has to manage with what this registry object already holds.
    WindowZoom::storedPercent(registry);
    f.load();
    frmGlobal &window = f.w();

    QVERIFY(window.dbVocabulary() && window.dbVocabulary()->isOpen());
    QCOMPARE(registry.fileReads(), 1);
    // Equal content alone would not reveal a rewrite with the same values, as when changed
    // controls store what was just read; the unchanged time in the next check does.
    QCOMPARE(readSettings(env), content);
    QCOMPARE(QFileInfo(env.settingsFile()).lastModified(), written);
    QVERIFY(env.dialogs.boxes.isEmpty());
}

VELKO_TEST_MAIN(tst_StartupLoad)
#include "tst_startup_load.moc"
