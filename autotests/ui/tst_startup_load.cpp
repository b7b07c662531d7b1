// Start-up of the main window with its database: the open loop, the
// template copy, the file dialog, the settings restored.
#include "common/PermissionBits.h"
#include "common/TestEnvironment.h"

#include "app/Messages.h"
#include "app/frmIntro.h"
#include "app/gui_Main.h"
#include "db/Database.h"
#include "settings/Registry.h"
#include "settings/basRegistry.h"
#include "ui/frmGlobal.h"
#include "ui_frmGlobal.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {
QString text(int number)
{
    return basPrograms::messageText(number);
}

struct Shown
{
    QString text;
    int value;
    int maximum;
};

qint32 storedLong(Registry &registry, const QString &name)
{
    Registry::Key key = 0;
    quint32 disposition = 0;
    if (registry.CreateKeyEx(settingsKey(), &key, &disposition) != Reg::ERROR_SUCCESS)
        return -999;
    qint32 value = -999;
    quint32 size = sizeof value;
    quint32 type = 0;
    if (registry.QueryValueEx(key, name, &type, reinterpret_cast<char *>(&value), &size) != Reg::ERROR_SUCCESS)
        value = -999;
    registry.CloseKey(key);
    return value;
}

void storeLong(Registry &registry, const QString &name, qint32 value)
{
    Registry::Key key = 0;
    quint32 disposition = 0;
    QCOMPARE(registry.CreateKeyEx(settingsKey(), &key, &disposition), long(Reg::ERROR_SUCCESS));
    registry.SetValueEx(key, name, Reg::REG_DWORD, reinterpret_cast<const char *>(&value), sizeof value);
    registry.CloseKey(key);
}

void storePath(Registry &registry, const QString &path)
{
    Registry::Key key = 0;
    quint32 disposition = 0;
    QCOMPARE(registry.CreateKeyEx(settingsKey(), &key, &disposition), long(Reg::ERROR_SUCCESS));
    const QByteArray data = path.toUtf8();
    registry.SetValueEx(key, QStringLiteral("Database"), Reg::REG_SZ, data.constData(), quint32(data.size()));
    registry.CloseKey(key);
}
} // namespace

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
    void storedOptionsRestored_data();
    void storedOptionsRestored();
    void unloadEndsTheProgram();
};

void tst_StartupLoad::firstStartCopiesTheTemplate()
{
    TestEnvironment env;
    QVERIFY(QFile::copy(TestEnvironment::templatePath(), env.path(QStringLiteral("vkVocabulary.tem"))));
    Registry registry;
    basPrograms::Windows windows;
    windows.intro = std::make_unique<frmIntro>(env.platform);
    QList<Shown> shown;
    connect(windows.intro.get(), &frmIntro::statusShown, this,
            [&](const QString &t, int v, int m) { shown.append({t, v, m}); });

    basPrograms::Main(env.platform, registry, windows);

    QVERIFY(QFile::exists(env.path(QStringLiteral("vkVocabulary.mdb"))));
    QCOMPARE(windows.global->dbVocabulary()->fileName(),
             QDir(env.folder()).filePath(QStringLiteral("vkVocabulary.mdb")));
    QCOMPARE(windows.global->form().txtDatabasePath->text(),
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
    QCOMPARE(texts, (QStringList{text(2), text(4), text(5), text(5), text(6), text(7), text(3)}));
    QCOMPARE(values, (QList<int>{0, 1, 2, 2, 3, 4, 5}));

    // The defaults and the path are in the settings.
    QCOMPARE(storedLong(registry, QStringLiteral("Sort")), 0);
    QCOMPARE(storedLong(registry, QStringLiteral("Identical")), 0);
    QCOMPARE(storedLong(registry, QStringLiteral("TabsStyle")), 1);
    QFile settings(env.settingsFile());
    QVERIFY(settings.open(QIODevice::ReadOnly));
    const QString content = QString::fromUtf8(settings.readAll());
    QVERIFY2(content.contains(QStringLiteral("vkVocabulary.mdb")), qPrintable(content));

    // Tab 0 shows, with the tree rebuilt and no words; the window is up and the splash is hidden.
    QCOMPARE(windows.global->form().tabsGlobal->currentIndex(), 0);
    QVERIFY(windows.global->isVisible());
    QVERIFY(!windows.intro->isVisible());
    QVERIFY(!windows.global->form().pnlWords->isVisible());
    QCOMPARE(windows.global->form().lblSelectCat->text(), text(27));
    QVERIFY(windows.global->form().chkTabsStyle->isChecked());
    QVERIFY(windows.global->form().optSort_0->isChecked());
}

void tst_StartupLoad::noTemplateAsksForAFile()
{
    TestEnvironment env;
    QDir(env.folder()).mkdir(QStringLiteral("elsewhere"));
    const QString chosen = env.makeDatabase(QStringLiteral("elsewhere/mine.mdb"));
    env.dialogs.chooseFiles({chosen});
    Registry registry;
    frmIntro intro(env.platform);
    frmGlobal window(env.platform, registry, intro);
    window.Form_Load();

    QCOMPARE(env.dialogs.fileDialogs.size(), 1);
    QCOMPARE(env.dialogs.fileDialogs[0].dialogTitle, text(10));
    QCOMPARE(window.dbVocabulary()->fileName(), chosen);
    QVERIFY(!QFile::exists(env.path(QStringLiteral("vkVocabulary.mdb"))));
    // Picked at start-up: no question about ending the program.
    QVERIFY(env.dialogs.boxes.isEmpty());
}

void tst_StartupLoad::missingStoredPathKeepsAsking()
{
    TestEnvironment env;
    QVERIFY(QFile::copy(TestEnvironment::templatePath(), env.path(QStringLiteral("vkVocabulary.tem"))));
    Registry registry;
    storePath(registry, env.path(QStringLiteral("gone/away.mdb")));
    const QString good = env.makeDatabase(QStringLiteral("good.mdb"));
    // The copy of the template does not help (the stored path is elsewhere);
    // a cancel keeps the path, so the dialog comes back until a file opens.
    env.dialogs.chooseFiles({QString(), QString(), good});
    frmIntro intro(env.platform);
    frmGlobal window(env.platform, registry, intro);
    window.Form_Load();

    QVERIFY(QFile::exists(env.path(QStringLiteral("vkVocabulary.mdb"))));
    QCOMPARE(env.dialogs.fileDialogs.size(), 3);
    QCOMPARE(window.dbVocabulary()->fileName(), good);
}

void tst_StartupLoad::pickedFileThatWillNotOpenSaysWhy_data()
{
    QTest::addColumn<bool>("readOnly"); // else a file that is no database
    QTest::addColumn<QString>("why");
    QTest::addRow("read-only file") << true << "is read-only";
    QTest::addRow("not a database") << false << "file is not a database";
}

void tst_StartupLoad::pickedFileThatWillNotOpenSaysWhy()
{
    QFETCH(bool, readOnly);
    QFETCH(QString, why);
    TestEnvironment env;
    QString bad = env.path(QStringLiteral("notes.mdb"));
    if (readOnly) {
        bad = env.makeDatabase(QStringLiteral("shared.mdb"));
        QVERIFY(QFile::setPermissions(bad, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    } else {
        QFile notes(bad);
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("Apple = Apfel\n");
    }
    const QString good = env.makeDatabase(QStringLiteral("good.mdb"));
    env.dialogs.chooseFiles({bad, good});
    Registry registry;
    frmIntro intro(env.platform);
    frmGlobal window(env.platform, registry, intro);
    {
        const PermissionBitsApply asAnyUser;
        window.Form_Load();
    }

    QCOMPARE(env.dialogs.fileDialogs.size(), 2);
    QCOMPARE(window.dbVocabulary()->fileName(), good);
    QCOMPARE(env.dialogs.boxes.size(), 1);
    const ShownBox box = env.dialogs.last();
    QVERIFY2(box.prompt.contains(why), qPrintable(box.prompt));
    QVERIFY2(box.prompt.contains(QDir::toNativeSeparators(bad)) || !readOnly, qPrintable(box.prompt));
    QCOMPARE(box.buttons, MsgBox::OKOnly);
}

void tst_StartupLoad::settingsStoreUnusable_data()
{
    QTest::addColumn<QString>("programFolder");
    QTest::addRow("folder without separator") << QStringLiteral("prog");
    QTest::addRow("folder with separator") << QStringLiteral("prog/");
}

void tst_StartupLoad::settingsStoreUnusable()
{
    QFETCH(QString, programFolder);
    TestEnvironment env;
    // A file where the settings folder must be: the key cannot be opened.
    QFile blocker(QDir(env.configFolder()).filePath(QStringLiteral("velko-SOFTWARE")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QDir(env.folder()).mkdir(QStringLiteral("prog"));
    env.makeDatabase(QStringLiteral("prog/vkVocabulary.mdb"));

    Registry registry;
    frmIntro intro(env.platform);
    frmGlobal window(env.platform, registry, intro);
    const QString folder = QDir::toNativeSeparators(env.path(programFolder));
    window.setProgramFolder(folder);
    window.Form_Load();

    QCOMPARE(env.dialogs.boxes.size(), 1);
    QCOMPARE(env.dialogs.boxes[0].prompt, text(29));
    QCOMPARE(env.dialogs.boxes[0].icon, MsgBox::Information);
    QCOMPARE(env.dialogs.boxes[0].title, QStringLiteral("velko-VOCABULARY"));
    const QString expected = QDir::toNativeSeparators(env.path(QStringLiteral("prog"))) + QDir::separator() +
                             QStringLiteral("vkVocabulary.mdb");
    QCOMPARE(window.form().txtDatabasePath->text(), expected);
    QVERIFY(window.dbVocabulary());
    // The options fall back to their defaults and nothing is written.
    QCOMPARE(window.SortOrder, qint16(0));
    QCOMPARE(window.CheckIdentical, qint16(0));
    QVERIFY(window.form().chkTabsStyle->isChecked());
    QVERIFY(QFileInfo(blocker.fileName()).isFile());
    QCOMPARE(blocker.size(), 0);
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
    TestEnvironment env;
    env.makeDatabase();
    Registry registry;
    storePath(registry, env.path(QStringLiteral("vkVocabulary.mdb")));
    storeLong(registry, QStringLiteral("Sort"), sort);
    storeLong(registry, QStringLiteral("Identical"), identical);
    storeLong(registry, QStringLiteral("TabsStyle"), tabs);

    frmIntro intro(env.platform);
    frmGlobal window(env.platform, registry, intro);
    window.Form_Load();

    QCOMPARE(int(window.SortOrder), expectSort);
    QVERIFY(window.findChild<QAbstractButton *>(QStringLiteral("optSort_%1").arg(expectSort))->isChecked());
    QCOMPARE(window.form().chkIdentical->isChecked(), expectIdentical);
    QCOMPARE(int(window.CheckIdentical), expectIdentical ? -1 : 0);
    QCOMPARE(window.form().chkTabsStyle->isChecked(), expectSmallTabs);
    // A control that changed at start-up stored its value again.
    QCOMPARE(storedLong(registry, QStringLiteral("Sort")), sort < 0 ? 0 : sort);
    QCOMPARE(storedLong(registry, QStringLiteral("Identical")), expectIdentical ? 1 : identical);
    QCOMPARE(storedLong(registry, QStringLiteral("TabsStyle")), expectSmallTabs ? 1 : 0);
}

void tst_StartupLoad::unloadEndsTheProgram()
{
    TestEnvironment env;
    env.makeDatabase();
    Registry registry;
    frmIntro intro(env.platform);
    frmGlobal window(env.platform, registry, intro);
    window.Form_Load();
    window.show();
    QVERIFY(window.dbVocabulary()->isOpen());
    window.form().mnuCategoryExit->trigger();
    QCOMPARE(env.exit.ended, 1);
    QVERIFY(!window.dbVocabulary()->isOpen());
}

QTEST_MAIN(tst_StartupLoad)
#include "tst_startup_load.moc"
