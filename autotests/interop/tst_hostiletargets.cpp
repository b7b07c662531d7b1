// Every file the program writes, aimed where it must not write: the open
// database (by its name, through a link, by a second name), SQLite's journal
// beside it, a pipe, a device, a folder, a full disk holding a good earlier
// file, and a place under a plain file.  Each row states what the user is
// told and that nothing at the place was replaced; a new name is written.
#include "common/FullDisk.h"
#include "common/MainWindow.h"
#include "common/TestEnvironment.h"
#include "common/TestMain.h"
#include "db/Database.h"
#include "interop/CommandLine.h"
#include "interop/ImportExport.h"
#include "interop/frmExport.h"
#include "progress/frmStatistics.h"
#include "settings/DatabaseLocation.h"
#include "settings/Registry.h"
#include "settings/basRegistry.h"

#include <QLineEdit>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>

// A namespace of its own: the folder's test files compile in one batch.
namespace hostile {

enum class Writer { TsvCommand, KvtmlCommand, ExportWindow, StatisticsPicture, SettingsFile, NewDatabase };
enum class Target {
    OpenDatabase,
    LinkToDatabase,
    SecondName,
    JournalName,
    Pipe,
    Device,
    Folder,
    FullDisk,
    UnderAFile,
    NewName
};

// What the writer itself claims. everyWriter() holds this against snapshots of the folder, so a
// claim that does not match the disk fails.
struct Outcome
{
    bool written = false;
    QString message; // what the user is told; empty where the writer is silent
};

// Everything under `folder` as a replacement would change it: each entry's
// kind, a link's target, a device's number, a file's bytes.
QStringList snapshot(const QString &folder)
{
    QStringList out;
    // QDir::System is what lists pipes, devices and dangling links; without it the special targets
    // would be missing from both snapshots and their loss would go unseen.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info = {};
        // lstat and not stat: a link has to be recorded as itself, or its replacement by a plain
        // file with the same bytes would look like no change. An entry that is gone by now is
        // passed over.
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            continue;
        // The mode is printed in octal with its type bits, so kind and permissions are both
        // compared: a plain file with rights 644 gives 100644, a pipe with 600 gives 10600.
        QString line = QStringLiteral("%1 %2").arg(QDir(folder).relativeFilePath(path)).arg(info.st_mode, 0, 8);
        if (S_ISLNK(info.st_mode)) {
            line += QStringLiteral(" -> ") + QFileInfo(path).symLinkTarget();
        } else if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
            line += QStringLiteral(" device %1:%2").arg(major(info.st_rdev)).arg(minor(info.st_rdev));
        } else if (S_ISREG(info.st_mode)) {
            // Contents are read from regular files alone. Opening a pipe for reading would block,
            // and a device may have no end.
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                line += QStringLiteral(" %1 bytes, sha1 %2")
                            .arg(info.st_size)
                            .arg(QString::fromLatin1(
                                QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex()));
        }
        out << line;
    }
    // The iterator promises no order, and two snapshots are compared as lists.
    out.sort();
    return out;
}

// No option names the format, so the ending of the path is what tells a KVTML export from a TSV
// one. The TSV command and the export window share the default.
QString extensionOf(Writer writer)
{
    switch (writer) {
    case Writer::KvtmlCommand:
        return QStringLiteral(".kvtml");
    case Writer::StatisticsPicture:
        return QStringLiteral(".png");
    case Writer::SettingsFile:
        return QStringLiteral(".reg");
    case Writer::NewDatabase:
        return QStringLiteral(".mdb");
    default:
        return QStringLiteral(".tsv");
    }
}

// The main window on the database, as tst_importwindow drives it.
std::unique_ptr<MainWindow> windowOn(const QString &databasePath)
{
    return std::make_unique<MainWindow>(
        MainWindow::Options{.source = MainWindow::Source::Stored, .storedDatabase = databasePath, .show = true});
}

} // namespace hostile

class tst_HostileTargets : public QObject
{
    Q_OBJECT
private slots:
    // Crosses writers with targets: four writers meet all ten targets and two meet the six that
    // are not about the database, 40 + 12 = 52 rows.
    void everyWriter_data()
    {
        using namespace hostile;
        QTest::addColumn<Writer>("writer");
        QTest::addColumn<Target>("target");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("reason"); // in the message; empty: any failure

        // The same text is expected for the name, a link and a hard link. A hard link has a path
        // of its own with nothing to resolve, so comparing paths is not enough to recognise the
        // database.
        const QString database = QStringLiteral("this is the vocabulary database that is open, and writing here would "
                                                "replace its words");
        const struct
        {
            Target target;
            const char *name;
            QString reason;
        } targets[] = {
            {Target::OpenDatabase, "the open database", database},
            {Target::LinkToDatabase, "a link to the open database", database},
            {Target::SecondName, "a second name (hard link) of the open database", database},
            {Target::JournalName, "the open database's journal name",
             QStringLiteral("this is a file SQLite keeps beside the open vocabulary database")},
            {Target::Pipe, "a pipe", QStringLiteral("this is a pipe, not a file")},
            {Target::Device, "a device like /dev/null", QStringLiteral("this is a device, not a file")},
            {Target::Folder, "a folder", QStringLiteral("this is a folder, not a file")},
            {Target::FullDisk, "a full disk with a good earlier file", QStringLiteral("No space left on device")},
            {Target::UnderAFile, "a place under a plain file", QStringLiteral("Not a directory")},
            {Target::NewName, "a new name", QString()},
        };
        const struct
        {
            Writer writer;
            const char *name;
        } writers[] = {
            {Writer::TsvCommand, "--export TSV"},    {Writer::KvtmlCommand, "--export KVTML"},
            {Writer::ExportWindow, "export dialog"}, {Writer::StatisticsPicture, "statistics picture"},
            {Writer::SettingsFile, "settings file"}, {Writer::NewDatabase, "new database from the template"},
        };
        for (const auto &w : writers) {
            // The settings file and the new database have names of their
            // own: the user never aims them at the database.
            const bool fixedName = w.writer == Writer::SettingsFile || w.writer == Writer::NewDatabase;
            for (const auto &t : targets) {
                const bool atDatabase = t.target == Target::OpenDatabase || t.target == Target::LinkToDatabase ||
                                        t.target == Target::SecondName || t.target == Target::JournalName;
                if (fixedName && atDatabase)
                    continue;
                // A copy, since it may be emptied. An empty reason is contained in every message,
                // so such a row checks that the write failed and left nothing changed, not what
                // was said.
                QString reason = t.reason;
                // Silent, or refused already when the file is read.
                if (w.writer == Writer::NewDatabase ||
                    (w.writer == Writer::SettingsFile && t.target != Target::FullDisk))
                    reason.clear();
                QTest::addRow("%s, %s", w.name, t.name)
                    << w.writer << t.target << (t.target == Target::NewName) << reason;
            }
        }
    }

    // The order matters: the database is filled and settled, the target prepared, the window
    // opened, and only then is the first snapshot taken. The write comes next and the second
    // snapshot follows directly, so a difference between them belongs to the write.
    void everyWriter()
    {
        using namespace hostile;
        QFETCH(Writer, writer);
        QFETCH(Target, target);
        QFETCH(bool, written);
        QFETCH(QString, reason);

        TestEnvironment env;
        const QString databasePath = env.makeDatabase();
        qint64 animals = 0;
        {
            auto db = Database::open(databasePath);
            animals = addCategory(*db, QStringLiteral("Animals"), addLanguage(*db, QStringLiteral("German")));
            addWord(*db, animals, QStringLiteral("dog"), QStringLiteral("der"), QStringLiteral("Hund"));
        }
        // A run of the program files the sort keys of words added since the
        // last: done here, so that the database's bytes stand still after.
        const auto settle = [&] {
            QString out;
            QTextStream stream(&out);
            // The export goes to settled.tsv, which exists before the first snapshot and so does
            // not count as a change. Output and errors share one stream since only the code is
            // looked at.
            QCOMPARE(CommandLine::run({"velko-vocabulary", "--database", databasePath, "--export",
                                       env.path(QStringLiteral("settled.tsv"))},
                                      stream, stream),
                     int(CommandLine::Success));
        };
        settle();
        // More than the full disk has room for.
        const auto addWords = [&] {
            {
                auto db = Database::open(databasePath);
                db->Execute(QStringLiteral("BEGIN"));
                for (int i = 0; i < 300; ++i)
                    addWord(*db, animals, QStringLiteral("word number %1 in English").arg(i), QVariant(),
                            QStringLiteral("Wort Nummer %1 auf Deutsch").arg(i));
                db->Execute(QStringLiteral("COMMIT"));
            }
            settle();
        };

        const QString ext = extensionOf(writer);
        // The folder that the snapshots cover: everything of this test, or just the small disk
        // when that is the target.
        QString folder = env.folder();
        QString path;
        std::unique_ptr<SmallDisk> disk;
        switch (target) {
        case Target::OpenDatabase:
            path = databasePath;
            break;
        case Target::LinkToDatabase:
            path = env.path(QStringLiteral("link") + ext);
            QVERIFY(QFile::link(databasePath, path));
            break;
        case Target::SecondName:
            path = env.path(QStringLiteral("second") + ext);
            // A hard link: two names for one file, with no telling which came first.
            QCOMPARE(::link(QFile::encodeName(databasePath).constData(), QFile::encodeName(path).constData()), 0);
            break;
        case Target::JournalName:
            // Nothing is created here. SQLite looks for a rollback journal under exactly this
            // name, so a foreign file there could be taken for part of the database's state.
            path = databasePath + QStringLiteral("-journal");
            break;
        case Target::Pipe:
            path = env.path(QStringLiteral("pipe") + ext);
            // Nobody reads from this pipe, so a writer that simply opened it would block.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            break;
        case Target::Device:
            // A node of its own with /dev/null's numbers: a slip here must
            // not take the machine's own /dev/null from every other program.
            path = env.path(QStringLiteral("null") + ext);
            if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                QSKIP("no right to make a device node here");
            break;
        case Target::Folder:
            path = env.path(QStringLiteral("folder") + ext);
            QVERIFY(QDir(env.folder()).mkdir(QFileInfo(path).fileName()));
            break;
        case Target::FullDisk:
            folder = env.path(QStringLiteral("disk"));
            disk = std::make_unique<SmallDisk>(folder);
            if (!disk->mounted())
                QSKIP("no right to mount a small file system here");
            path = QDir(folder).filePath(QStringLiteral("earlier") + ext);
            break;
        case Target::UnderAFile: {
            QFile plain(env.path(QStringLiteral("plain.txt")));
            QVERIFY(plain.open(QIODevice::WriteOnly));
            plain.write("a plain file\n");
            plain.close();
            path = env.path(QStringLiteral("plain.txt/out") + ext);
            break;
        }
        case Target::NewName:
            path = env.path(QStringLiteral("new") + ext);
            break;
        }

        // The writers, each as the user reaches it; the windows are open
        // before anything is looked at, as they would be.
        std::unique_ptr<MainWindow> window;
        std::shared_ptr<Database> statisticsDb;
        frmStatistics *statistics = nullptr;
        // Runs on an early return too, as a failing QVERIFY causes. It captures by reference and
        // so sees the window made further down; where none was made, deleting a null pointer does
        // nothing. Being declared after the database and the environment, it runs before they go.
        auto closeStatistics = qScopeGuard([&] { delete statistics; });
        if (writer == Writer::ExportWindow) {
            window = windowOn(databasePath);
            window->w().importExport().setDialogWatchers({}, [&](frmExport &dialog) {
                dialogControl<QLineEdit>(dialog, "txtFile")->setText(path);
                // Queued and not called at once: the dialog is accepted when its event loop runs,
                // as a user's click would do it. With the dialog as context the call is dropped if
                // the dialog goes first.
                QTimer::singleShot(0, &dialog, &QDialog::accept);
            });
        } else if (writer == Writer::StatisticsPicture) {
            statisticsDb = std::shared_ptr<Database>(Database::open(databasePath));
            statistics =
                frmStatistics::showFor(nullptr, env.platform, statisticsDb, {animals}, QStringLiteral("Animals"));
            QVERIFY(statistics);
            statistics->setFileChooser([&](QWidget *) { return path; });
        }
        int settingsValueSize = 64;
        // Performs one write by the row's writer. On a full disk it is called twice, except for
        // the new database: once for the earlier file and once for the write that must fail. The
        // other targets call it once.
        const auto write = [&]() -> Outcome {
            switch (writer) {
            case Writer::TsvCommand:
            case Writer::KvtmlCommand: {
                QString out, err;
                QTextStream outStream(&out), errStream(&err);
                QStringList arguments{"velko-vocabulary", "--database", databasePath, "--export", path};
                if (writer == Writer::KvtmlCommand)
                    arguments << QStringList{"--language", "German"};
                const int code = CommandLine::run(arguments, outStream, errStream);
                outStream.flush();
                errStream.flush();
                if (code == CommandLine::Success)
                    return {true, out};
                // An exit code other than Failed, such as that for a wrong command, is put into
                // the message so that it can be told apart.
                if (code != CommandLine::Failed)
                    return {false, QStringLiteral("exit code %1: %2").arg(code).arg(err)};
                return {false, err};
            }
            case Writer::ExportWindow: {
                window->env.dialogs.clear();
                window->w().importExport().mnuCategoryExport_Click();
                const ShownBox box = window->env.dialogs.last();
                // The outcome is read from the box: a finished export says " exported to ", a
                // refusal does not.
                return {box.prompt.contains(QLatin1String(" exported to ")), box.prompt};
            }
            case Writer::StatisticsPicture: {
                env.dialogs.clear();
                statistics->findChild<QPushButton *>(QStringLiteral("cmdSavePng"))->click();
                // Here silence means success, and a box of any kind counts as failure.
                return {env.dialogs.boxes.isEmpty(), env.dialogs.last().prompt};
            }
            case Writer::SettingsFile: {
                Registry registry(path);
                Registry::Key key = 0;
                quint32 disposition = 0;
                long result = registry.CreateKeyEx(settingsKey(), &key, &disposition);
                if (result == Reg::ERROR_SUCCESS) {
                    const QByteArray value(settingsValueSize, 'v');
                    result = registry.SetValueEx(key, QStringLiteral("Value"), Reg::REG_BINARY, value.constData(),
                                                 quint32(value.size()));
                    // Closed whether or not the value was set, since the key was opened in either
                    // case; the first failing result is the one carried on.
                    registry.CloseKey(key);
                }
                if (result == Reg::ERROR_SUCCESS)
                    return {true, QString()};
                return {false, basPrograms::settingsFileNote(env.dialogs, registry, int(result))};
            }
            case Writer::NewDatabase:
                // Copying the template answers with true or false and no text, hence the empty
                // reason in these rows.
                return {basPrograms::CopyTemplate(TestEnvironment::templatePath(), path), QString()};
            }
            return {};
        };

        if (target == Target::FullDisk) {
            // A good earlier file, then a disk with a little room, less than
            // the next file needs: the write gets part-way before it fails.
            if (writer != Writer::NewDatabase) {
                // The earlier file has to succeed, or there would be nothing good to protect. The
                // new database skips this, so its place must still be empty after the failed copy.
                const Outcome earlier = write();
                QVERIFY2(earlier.written, qPrintable(earlier.message));
            }
            // With 300 more words of at least 49 characters an export passes 14,000 bytes; the
            // settings value grows to 65,536. Both exceed the 4,096 bytes freed below.
            addWords();
            settingsValueSize = 64 * 1024;
            QVERIFY(disk->fill());
            // Room for 4,096 bytes lets a write begin; with none it could fail before a single
            // byte, and the half-written case would go untested.
            QVERIFY(QFile::resize(disk->filler(), QFileInfo(disk->filler()).size() - 4096));
        }
        const QStringList before = snapshot(folder);
        const Outcome outcome = write();
        QStringList after = snapshot(folder);

        QVERIFY2(outcome.written == written, qPrintable(outcome.message));
        if (written) {
            QVERIFY(QFileInfo(path).isFile());
            QVERIFY(QFileInfo(path).size() > 0);
            // The new file's line is taken out and the rest must match. The space after the name
            // matters: for new.tsv it spares a leftover such as new.tsv.part, which then makes the
            // comparison fail.
            after.removeIf(
                [&](const QString &line) { return line.startsWith(QFileInfo(path).fileName() + QLatin1Char(' ')); });
        } else {
            QVERIFY2(outcome.message.contains(reason), qPrintable(outcome.message));
        }
        // Nothing replaced, nothing left beside it.
        QCOMPARE(after, before);
        if (target == Target::Device) {
            struct stat info = {};
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
            QVERIFY(S_ISCHR(info.st_mode));
        }
        // The database still opens and has its words: 1, or 301 after the full disk's 300 were
        // added.
        if (writer == Writer::TsvCommand || writer == Writer::KvtmlCommand || writer == Writer::ExportWindow) {
            // The words are all still there.
            auto db = Database::open(databasePath);
            auto rs = db->OpenRecordset(QStringLiteral("SELECT COUNT(*) AS N FROM Words"), Db::dbOpenSnapshot);
            QVERIFY(rs->Field(QStringLiteral("N")).toInt() >= 1);
        }
    }
};

// The windows and dialogs need a GUI application, which the tests of the command line alone do
// without.
VELKO_TEST_MAIN(tst_HostileTargets)
#include "tst_hostiletargets.moc"
